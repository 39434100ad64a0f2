/*
 * Sizes and writes a precinct's next packet in the same two steps: ChoosePasses settles what each
 * block gives to the layer, then WriteHeader codes it. A simulation sends the header to a sink of
 * its own just to count it, and adds the size of the body. Coding a header moves tag and block
 * state on, so what a simulation starts from and leaves behind matters to the calls that follow.
 */
#include "j2k/codestream/codestream.h"
#include "j2k/codestream/packets/block_writer.h"
#include "j2k/codestream/packets/packet.h"

namespace j2k {

PacketSize Packet::Simulate(int layer, int threshold, const SimulationOptions& options) {
    // Layers not simulated yet are entered at the size of an empty packet.
    if (layer == 0) precinct_.PacketSizes.assign(tile_.GetLayers(), tile_.GetEmptyPacketBytes());
    // This 0 stays if the simulation gives up early at the limit.
    precinct_.PacketSizes[layer] = 0;
    if (options.TrimFirst) {
        for (EncodedBlock& block : precinct_.GetEncodedBlocks()) {
            TrimCodeBlock(block, threshold, codestream_.GetCodeBuffers());
        }
    }

    PacketSize size;
    do {
        // The last round or trial has changed the state. Layer 0 needs no saved state, as
        // ChoosePasses resets the headers.
        if (layer > 0) precinct_.RestoreHeaders();
        const std::int64_t body = ChoosePasses(layer, threshold);
        // The body alone breaks the limit, so the header is not coded and the total returned lacks
        // it.
        if (body > options.ByteLimit && !options.TrimAllowed) return {body, 0};
        ByteSink counter;
        WriteHeader(counter, layer);
        // At 1040 bytes with a limit of 1000, trimming is asked for 40, and the next round
        // recounts header and body.
        size = {counter.GetCount() + body, counter.GetCount()};
    } while (size.Total > options.ByteLimit && options.TrimAllowed &&
             TrimFromEnd(size.Total - options.ByteLimit, threshold + 1));

    // A trimmed layer is settled and becomes the start of the next one. A plain trial leaves the
    // saved state alone.
    if (options.TrimAllowed) precinct_.SaveHeaders();
    precinct_.PacketSizes[layer] = size.Total;
    return size;
}

// Trims blocks, last first, until that may have saved `excess` bytes. False if none had anything
// left to give.
bool Packet::TrimFromEnd(std::int64_t excess, int threshold) {
    std::int64_t freed = 0;
    const auto blocks = precinct_.GetEncodedBlocks();
    for (auto block = blocks.rbegin(); block != blocks.rend() && freed < excess; ++block) {
        freed += TrimCodeBlock(*block, threshold, codestream_.GetCodeBuffers());
    }
    return freed > 0;
}

// Returns the size of the packet's body.
std::int64_t Packet::ChoosePasses(int layer, int threshold) {
    if (layer == 0) precinct_.ResetHeaders();
    std::int64_t bytes = 0;
    precinct_.ForEachEncodedLeaf([&](TagNode& leaf, EncodedBlock& block) {
        bytes += GetLayerContribution(block, leaf, layer, threshold);
    });
    return bytes;
}

void Packet::WriteHeader(ByteSink& sink, int layer) {
    if (tile_.UsesSop()) {
        BeginSegment(sink, kSOP, 2);
        // The counter has 16 bits, so packet 65536 is numbered 0 again.
        sink.PutWord(static_cast<std::uint16_t>(tile_.GetPacketCount()));
    }
    HeaderBitWriter bits(sink);
    bits.PutBit(1);
    precinct_.ForEachEncodedLeaf([&](TagNode& leaf, EncodedBlock& block) {
        EncodeCodeBlockHeader(block, leaf, bits, layer);
    });
    bits.Finish();
    if (tile_.UsesEph()) sink.PutWord(kEPH);
}

std::int64_t Packet::Write(std::optional<int> threshold) {
    ByteSink& sink = codestream_.GetSink();
    const std::int64_t start = sink.GetCount();
    if (threshold) {
        // Nothing is restored here: layer 0 resets the headers and later layers go on from the
        // previous Write. A precinct's packets must thus be written in layer order, without
        // simulating it in between.
        ChoosePasses(precinct_.GetLayerCount(), *threshold);
        WriteHeader(sink, precinct_.GetLayerCount());
        for (const EncodedBlock& block : precinct_.GetEncodedBlocks())
            WriteCodeBlockBody(block, sink);
    } else {
        // A first bit of 0 says that the packet is empty. Tag and block state stay as they were.
        sink.PutByte(0);
        if (tile_.UsesEph()) sink.PutWord(kEPH);
    }

    precinct_.CountPacket();
    if (precinct_.GetLayerCount() == tile_.GetLayers()) {
        precinct_.GetResolution().GetLevelList().Remove(precinct_);
    }
    return sink.GetCount() - start;
}

}  // namespace j2k
