// Finds for each quality layer the slope threshold at which the codestream meets its byte target.
#include <cmath>

#include "j2k/codestream/codestream.h"
#include "j2k/codestream/packets/block_writer.h"

namespace j2k {
namespace {

constexpr int kThresholdEnd = UINT16_MAX + 1;

std::int64_t Scaled(std::int64_t bytes, double factor) {
    return static_cast<std::int64_t>(bytes * factor);
}

// With a carry, the packet gets what it would at the next higher threshold, and of the passes in
// between as many as the carry pays for. A packet listed in PLT costs its length as well.
PacketSize MeasurePacket(Precinct& precinct, const LayerTrial& trial, std::int64_t limit,
                         std::int64_t* carry) {
    Packet packet(precinct);
    const bool listed = precinct.GetResolution().GetTile().WritesPlt();
    const auto withLength = [&](PacketSize size) {
        const int length = listed ? PacketLengthBytes(size.Total) : 0;
        return PacketSize{size.Total + length, size.Header + length};
    };
    if (!carry) {
        return withLength(
            packet.Simulate(trial.Layer, trial.Threshold, {limit, trial.TrimAllowed}));
    }
    const std::int64_t available =
        withLength(packet.Simulate(trial.Layer, trial.Threshold + 1)).Total + *carry;
    // The length takes no more bytes than that of all that is available.
    const std::int64_t room = available - (listed ? PacketLengthBytes(available) : 0);
    const PacketSize size =
        withLength(packet.Simulate(trial.Layer, trial.Threshold, {room, true, true}));
    *carry = available - size.Total;
    return size;
}

// The size of a list's packets, scaled up to stand for the precincts not yet coded as well.
PacketSize MeasureList(const LevelPrecinctList& list, const LayerTrial& trial, std::int64_t limit) {
    const double ratio = list.GetRatio();
    const std::int64_t budget = Scaled(limit, ratio);
    const std::int64_t carryIn = trial.Carry ? Scaled(*trial.Carry, ratio) : 0;
    std::int64_t carry = carryIn;
    PacketSize sum;
    for (Precinct* precinct = list.GetFirst(); precinct && sum.Total <= budget;
         precinct = PrecinctList::GetNext(*precinct)) {
        const bool hasLayer = trial.Layer < precinct->GetResolution().GetTile().GetLayers();
        if (!hasLayer || precinct->GetLayerCount() > 0) continue;
        const PacketSize size =
            MeasurePacket(*precinct, trial, budget - sum.Total, trial.Carry ? &carry : nullptr);
        sum = {sum.Total + size.Total, sum.Header + size.Header};
    }
    if (trial.Carry) *trial.Carry += Scaled(carry - carryIn, 1 / ratio);
    if (list.IsComplete()) return sum;
    return {Scaled(sum.Total, 1 / ratio) + 1, Scaled(sum.Header, 1 / ratio) + 1};
}

}  // namespace

// The main header and the headers of the tile-parts, as far as they are yet to be written.
std::int64_t Codestream::MeasureHeaders() {
    ByteSink counter;
    if (!mainHeaderWritten_) WriteMainHeader(counter);
    std::int64_t bytes = counter.GetCount();
    for (int t = 0; t < GetTileCount(); ++t) {
        const TileEntry& entry = tiles_[t];
        if (entry.Live) {
            bytes += entry.Live->MeasureTilePartHeaders();
        } else if (!entry.Retired) {
            // Until it is built, a tile is taken to need one tile-part.
            const bool plt = params_.InForce<OrgParams>(t).IsOn(param::Zzwlt);
            bytes += kTilePartBytes + params_.WriteMarkerSegments(counter, t, 0) +
                     (plt ? kPltFixedBytes : 0);
        }
    }
    return bytes;
}

// What the packets of all layers after `layer` take at the least.
std::int64_t Codestream::MeasureEmptyLayers(int layer) const {
    std::int64_t bytes = 0;
    for (const TileEntry& entry : tiles_) {
        const Tile* tile = entry.Live.get();
        if (!tile || tile->GetLayers() <= layer + 1) continue;
        const std::int64_t perLayer = tile->GetTotalPackets() / tile->GetLayers();
        const int listed = tile->WritesPlt() ? PacketLengthBytes(tile->GetEmptyPacketBytes()) : 0;
        bytes +=
            (tile->GetLayers() - layer - 1) * perLayer * (tile->GetEmptyPacketBytes() + listed);
    }
    return bytes;
}

PacketSize Codestream::MeasureLayer(const LayerTrial& trial) {
    const std::int64_t fixed = (trial.Layer == 0 ? MeasureHeaders() : 0) +
                               (trial.ReserveLaterLayers ? MeasureEmptyLayers(trial.Layer) : 0);
    PacketSize total{fixed, fixed};
    for (const LevelPrecinctList& list : levelLists_) {
        if (total.Total > trial.ByteLimit) break;
        if (!list.GetFirst()) continue;
        const PacketSize size = MeasureList(list, trial, trial.ByteLimit - total.Total);
        total = {total.Total + size.Total, total.Header + size.Header};
    }
    return total;
}

void Codestream::EstimateOverhead() {
    if (headerBytes_ > 0) return;
    headerBytes_ = MeasureHeaders();
    std::int64_t area = 0;
    std::int64_t bytes = 0;
    for (const TileEntry& entry : tiles_) {
        if (const Tile* tile = entry.Live.get()) {
            area += tile->GetRect().Area();
            bytes += tile->GetTotalPackets() / tile->GetLayers() *
                     (tile->GetEmptyPacketBytes() + (tile->UsesSop() ? kSopBytes : 0));
        }
    }
    if (area > 0) layerOverhead_ = Scaled(bytes, static_cast<double>(image_.Area()) / area);
}

bool Codestream::IsFirstComponentReversible() const {
    return params_.InForce<CodParams>(0, 0).IsOn(param::Srev);
}

// Gives the layers without a target, other than the last, sizes in geometric steps between those of
// their neighbours; or if they come first, each half that of the next.
void Codestream::FillMissingTargets() {
    const int last = static_cast<int>(layers_.size()) - 1;
    const auto overheadTo = [&](int layer) { return headerBytes_ + (layer + 1) * layerOverhead_; };
    int first = 0;
    while (first < last && layers_[first].Target != 0) ++first;
    if (first == last) return;
    for (int layer = 0; layer < first; ++layer) layers_[layer].Target += overheadTo(layer);

    const std::int64_t full =
        layers_[last].Target != 0 ? layers_[last].Target : MeasureLayer({}).Total;
    const auto logPayload = [&](int layer) {
        const std::int64_t target = layer == last ? full : layers_[layer].Target;
        return std::log(std::max<double>(target - overheadTo(layer), 1));
    };
    for (int end = first; first < last; first = end + 1) {
        for (end = first; end < last && layers_[end].Target == 0;) ++end;
        const int steps = end - first + 1;
        const double high = logPayload(end);
        const double low = first > 0 ? logPayload(first - 1) : high - steps * std::log(2.0);
        for (int layer = first; layer < end; ++layer) {
            const double payload = std::exp(std::lerp(low, high, (layer + 1.0 - first) / steps));
            layers_[layer].Target = static_cast<std::int64_t>(payload) + overheadTo(layer);
        }
    }
}

// The lowest threshold below `end` at which the layer takes no more than `limit`, or any at which
// it takes `enough`. If none fits, the highest.
int Codestream::FindThreshold(int layer, int end, std::int64_t limit, std::int64_t enough) {
    const auto sizeAt = [&](int threshold) {
        return MeasureLayer({.Layer = layer,
                             .Threshold = threshold,
                             .ReserveLaterLayers = true,
                             .ByteLimit = limit})
            .Total;
    };
    if (sizeAt(0) <= limit) return 0;
    int best = end - 1;
    for (int low = 1; low < end;) {
        const int middle = (low + end) / 2;
        const std::int64_t size = sizeAt(middle);
        if (size > limit) {
            low = middle + 1;
        } else {
            best = end = middle;
            if (size >= enough) break;
        }
    }
    return best;
}

// How many of its `room` bytes a layer may leave unused, to shorten the search.
std::int64_t Codestream::GetSpareBytes(int layer, std::int64_t room, std::int64_t written,
                                       float slack) const {
    const std::int64_t target = layers_[layer].Target - kMarkerBytes;
    std::int64_t overhead = layerOverhead_ + (layer == 0 ? headerBytes_ : 0);
    if (written > 0 && written < target) {
        overhead -= Scaled(overhead, static_cast<double>(written) / target);
    }
    return Scaled(std::max<std::int64_t>(room - overhead, 0), std::clamp(slack, 0.0f, 0.5f));
}

void Codestream::AllocateLayers(bool complete, float slack) {
    EstimateOverhead();
    FillMissingTargets();
    // A reversible stream keeps every pass, whatever its target.
    int thresholdEnd = IsFirstComponentReversible() ? 1 : kThresholdEnd;
    std::int64_t written = 0;
    std::int64_t settled = 0;
    for (int index = 0; index < std::ssize(layers_); ++index) {
        Layer& layer = layers_[index];
        written += layer.Bytes;
        const std::int64_t room = layer.Target - kMarkerBytes - written - settled;
        LayerTrial trial{.Layer = index};
        if (layer.Target != 0 && thresholdEnd > 1) {
            trial.Threshold = FindThreshold(index, thresholdEnd, room,
                                            room - GetSpareBytes(index, room, written, slack));
        }

        // The bytes left over at the end admit some passes of the next lower threshold.
        std::int64_t carry = 0;
        if (complete && trial.Threshold > 0 && &layer == &layers_.back()) {
            carry = room - MeasureLayer(trial).Total - MeasureEmptyLayers(index);
        }
        if (carry > 0) {
            --trial.Threshold;
            trial.Carry = &carry;
        }
        trial.TrimAllowed = true;
        settled += MeasureLayer(trial).Total;
        layer.Threshold = trial.Threshold;
        thresholdEnd = trial.Threshold + 1;
        if (layer.Target == 0) layer.Target = written + settled + kMarkerBytes;
    }
}

void Codestream::AttachSlopeHistogram(std::int64_t targetBytes) {
    std::int64_t samples = 0;
    for (const ImageComponent& component : components_) {
        samples += image_.Reduce(component.Subsampling).Area();
    }
    histogram_ = std::make_unique<SlopeHistogram>(samples, targetBytes);
}

int Codestream::GetSlopeThreshold() const {
    return std::max(minimumSlope_, histogram_ ? histogram_->FindThreshold(false) : 1);
}

void Codestream::NoteCodedBlock(const CodeBlockBuffer& block) {
    if (histogram_ && histogram_->AddCodeBlock(block) && !mainHeaderWritten_) TrimAllCodeBlocks();
}

void Codestream::TrimAllCodeBlocks() {
    const int threshold = histogram_ ? histogram_->FindThreshold(true) : 1;
    if (threshold <= 1) return;
    for (const LevelPrecinctList& list : levelLists_) {
        for (Precinct* precinct = list.GetFirst(); precinct;
             precinct = PrecinctList::GetNext(*precinct)) {
            for (EncodedBlock& block : precinct->GetEncodedBlocks()) {
                TrimCodeBlock(block, threshold, codeBuffers_);
            }
        }
    }
}

}  // namespace j2k
