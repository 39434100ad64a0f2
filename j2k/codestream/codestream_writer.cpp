// Writing a codestream, all at once or as its parts become ready.
#include <algorithm>

#include "j2k/codestream/codestream.h"

namespace j2k {

bool Codestream::ReadyForFlush() {
    return !decoding_ && std::ranges::any_of(tiles_, [](const TileEntry& entry) {
        return entry.Live && entry.Live->IsNextPacketReady();
    });
}

void Codestream::Flush(std::span<std::int64_t> layerBytes, std::span<std::uint16_t> thresholds,
                       float slack) {
    Require(!decoding_, J2kStatus::InvalidParameters);
    SetUpLayers(layerBytes, thresholds);
    const bool complete = std::ranges::all_of(levelLists_, &LevelPrecinctList::IsComplete);
    // A precinct's later layers depend on the earlier ones, which must not change once written.
    if (!complete && layers_.size() > 1) return;

    if (layers_[0].GivenThreshold != 0) {
        for (int layer = 0; layer < std::ssize(layers_); ++layer) {
            MeasureLayer(
                {.Layer = layer, .Threshold = layers_[layer].Threshold, .TrimAllowed = true});
        }
    } else if (!ended_) {
        AllocateLayers(complete, slack);
    }
    Write();

    std::int64_t total = 0;
    for (std::size_t index = 0; index < layers_.size(); ++index) {
        Layer& layer = layers_[index];
        total += layer.Bytes;
        layer.ReportedBytes = total;
        layer.ReportedThreshold = layer.Threshold;
        if (!layerBytes.empty()) layerBytes[index] = total;
        if (!thresholds.empty()) thresholds[index] = static_cast<std::uint16_t>(layer.Threshold);
    }
}

void Codestream::SetUpLayers(std::span<const std::int64_t> targets,
                             std::span<const std::uint16_t> thresholds) {
    if (layers_.empty()) {
        layers_.resize(std::max({targets.size(), thresholds.size(), std::size_t{1}}));
    }
    for (const std::size_t count : {targets.size(), thresholds.size()}) {
        Require(count == 0 || count == layers_.size(), J2kStatus::InvalidParameters);
    }
    for (std::size_t index = 0; index < layers_.size(); ++index) {
        Layer& layer = layers_[index];
        // The caller may hand back what the last flush reported, which asks for nothing new. A new
        // target is searched for, unless a new threshold comes with it.
        if (!targets.empty() && targets[index] != layer.ReportedBytes) {
            layer.RequestedTarget = targets[index];
            if (layer.RequestedTarget != 0) layer.GivenThreshold = 0;
        }
        if (!thresholds.empty() && thresholds[index] != layer.ReportedThreshold) {
            layer.GivenThreshold = thresholds[index];
        }
        if (layers_[0].GivenThreshold != 0) layer.Threshold = layer.GivenThreshold;
        layer.Target = layer.RequestedTarget;
    }
}

void Codestream::WriteMainHeader(ByteSink& sink) {
    sink.PutWord(kSOC);
    params_.WriteMarkerSegments(sink, kMainHeader, 0);
    for (CommentSegment& comment : comments_) comment.Write(sink);
}

void Codestream::Write() {
    // What no segment can hold is refused before any of it is written.
    ByteSink counter;
    if (!mainHeaderWritten_) WriteMainHeader(counter);
    for (const TileEntry& entry : tiles_) {
        if (entry.Live) entry.Live->CheckTilePartsToWrite();
    }

    if (!mainHeaderWritten_) {
        WriteMainHeader(sink_);
        NoteBytesWritten(0, sink_.GetCount());
        mainHeaderWritten_ = true;
    }
    while (WriteTileParts()) continue;

    const auto isWritten = [](const TileEntry& entry) {
        return entry.Live ? entry.Live->IsWritten() : entry.Retired;
    };
    if (!ended_ && std::ranges::all_of(tiles_, isWritten)) {
        sink_.PutWord(kEOC);
        NoteBytesWritten(0, kMarkerBytes);
        ended_ = true;
    }
}

// One tile-part of each tile that has one ready. False if none had.
bool Codestream::WriteTileParts() {
    bool wrote = false;
    for (int index = 0; index < GetTileCount(); ++index) {
        Tile* tile = tiles_[index].Live.get();
        if (!tile || tile->WriteTilePart() == 0) continue;
        wrote = true;
        if (tile->IsClosed() && tile->IsWritten()) RetireTile(index);
    }
    return wrote;
}

LevelPrecinctList& Codestream::GetLevelList(int reduction, int component) {
    return levelLists_[(kMaxLevels - reduction) * components_.size() + component];
}

std::optional<int> Codestream::GetLayerThreshold(int layer) const {
    return layer < std::ssize(layers_) ? std::optional(layers_[layer].Threshold) : std::nullopt;
}

void Codestream::NoteBytesWritten(int layer, std::int64_t bytes) {
    layers_[std::min<std::size_t>(layer, layers_.size() - 1)].Bytes += bytes;
}

}  // namespace j2k
