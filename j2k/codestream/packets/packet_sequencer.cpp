#include "j2k/codestream/packets/packet_sequencer.h"

#include <algorithm>

#include "j2k/codestream/codestream.h"

namespace j2k {

void PacketSequencer::Start() {
    state_ = {};
    totalPackets_ = 0;
    componentRuns_.clear();
    for (TileComponent& component : tile_.GetAllComponents()) {
        const std::span<Resolution> resolutions = component.GetResolutions();
        componentRuns_.push_back({static_cast<int>(state_.Runs.size()),
                                  static_cast<int>(resolutions.size()), component.GetLevels()});
        for (Resolution& resolution : resolutions) {
            state_.Runs.push_back({&resolution});
            totalPackets_ += resolution.GetPrecinctRange().Area() * tile_.GetLayers();
        }
    }
}

std::optional<PacketId> PacketSequencer::NextPacket() {
    while (state_.Cursors.empty()) {
        if (state_.Packets == totalPackets_ || !LoadProgression()) return std::nullopt;
    }
    return state_.Cursors.front().Packet;
}

void PacketSequencer::Advance() {
    std::vector<Cursor>& cursors = state_.Cursors;
    ++state_.Packets;
    std::pop_heap(cursors.begin(), cursors.end());
    if (!Step(cursors.back())) return cursors.pop_back();
    cursors.back().Key = KeyOf(cursors.back().Packet);
    std::push_heap(cursors.begin(), cursors.end());
}

// Moves on to the resolution's next packet in this progression, if it has one.
bool PacketSequencer::Step(Cursor& cursor) const {
    const Rect range = cursor.Packet.Owner->GetPrecinctRange();
    const auto count = [](int& index, int first, std::int64_t end) {
        if (++index < end) return true;
        index = first;
        return false;
    };
    const auto nextLayer = [&] {
        return count(cursor.Packet.Layer, cursor.FirstLayer, state_.Current.LayerEnd);
    };
    const auto nextPrecinct = [&] {
        Point& index = cursor.Packet.Precinct;
        return count(index.X, range.X, range.Right()) || count(index.Y, range.Y, range.Bottom());
    };
    const bool byLayer = state_.Current.Order == kLRCP || state_.Current.Order == kRLCP;
    return byLayer ? nextPrecinct() || nextLayer() : nextLayer() || nextPrecinct();
}

PacketSequencer::SortKey PacketSequencer::KeyOf(const PacketId& packet) const {
    const int l = packet.Layer;
    const int r = packet.Owner->GetLevel();
    const int c = packet.Owner->GetTileComponent().GetIndex();
    const auto [y, x] = packet.Owner->GetCanvasPosition(packet.Precinct);
    switch (state_.Current.Order) {
    case kLRCP: return {l, r, c};
    case kRLCP: return {r, l, c};
    case kRPCL: return {r, y, x, c};
    case kPCRL: return {y, x, c, r};
    default: return {c, y, x, r};
    }
}

bool PacketSequencer::LoadProgression() {
    const std::optional<Progression> next = FetchProgression();
    if (!next) return false;
    Require(next->Order >= kLRCP && next->Order <= kCPRL, J2kStatus::InvalidParameters);
    Require(tile_.GetCodestream().AllowsOrder(next->Order), J2kStatus::CorruptStream);
    Progression& current = state_.Current = *next;
    current.LayerEnd = std::min(current.LayerEnd, tile_.GetLayers());

    // Only the runs that the progression covers are looked at, as records can be many.
    const int componentEnd =
        std::min(current.ComponentEnd, static_cast<int>(componentRuns_.size()));
    for (int c = std::max(current.FirstComponent, 0); c < componentEnd; ++c) {
        const auto [first, count, levels] = componentRuns_[c];
        const int highest = std::min(count, levels - current.FirstResolution + 1);
        for (int i = std::max(levels - current.ResolutionEnd + 1, 0); i < highest; ++i) {
            Run& run = state_.Runs[first + i];
            if (run.LayersDone >= current.LayerEnd) continue;
            const PacketId start{run.Owner, run.Owner->GetPrecinctRange().Origin(), run.LayersDone};
            state_.Cursors.push_back({KeyOf(start), start, run.LayersDone});
            run.LayersDone = current.LayerEnd;
        }
    }
    std::make_heap(state_.Cursors.begin(), state_.Cursors.end());
    return true;
}

// A tile may go through thousands of records, so each must be cheap.
std::optional<Progression> PacketSequencer::FetchProgression() {
    if (state_.PocRecord == 0) return FetchFirstProgression();
    do {
        if (const auto progression = state_.Changes.Get(state_.PocRecord)) {
            ++state_.PocRecord;
            return progression;
        }
    } while (EnterNextInstance());
    return std::nullopt;
}

// Without a POC segment, there is one progression that covers everything.
Progression PacketSequencer::FetchFirstProgression() {
    Codestream& codestream = tile_.GetCodestream();
    TakeFirstChanges();
    state_.PocRecord = 1;

    const auto order =
        codestream.GetParams().InForce<CodParams>(tile_.GetIndex()).GetInt(param::SGcod_Porder);
    const Progression first = state_.Changes.Get(0).value_or(
        Progression{0, 0, kMaxLayers, kMaxLevels + 1, kMaxComponents, order.value_or(-1)});
    if (first.FirstResolution || first.FirstComponent) codestream.RuleOutProfile(kProfile0);
    return first;
}

// A tile's own records replace the main header's if its first tile-part brings some. Those that
// come only later follow the main header's, or order the tile from its first packet if the main
// header has none (A.6.6). A decoder numbers a tile's POC segments as they come, an encoder by the
// tile-part that writes them, so only an encoder's instances can be empty before one that is not.
void PacketSequencer::TakeFirstChanges() {
    Codestream& codestream = tile_.GetCodestream();
    const ParamObject& store = codestream.GetParams();
    const bool decoding = codestream.IsDecoding();
    const auto own = [&](int instance) {
        const auto* poc = store.Find<PocParams>(tile_.GetIndex(), kAllComponents, instance);
        return poc && poc->GetProgression(0, kOwnValue) ? poc : nullptr;
    };
    const ProgressionList main = decoding ? codestream.GetMainProgressions()
                                          : store.FindClass<PocParams>()->GetProgressions();
    const bool ownFromStart = decoding ? tile_.HasOwnFirstProgressions() : own(0) != nullptr;
    if (!ownFromStart && main.Get(0)) {
        state_.Changes = main;
        state_.PocInstance = decoding ? -1 : 0;
        return;
    }
    if (decoding && !own(0)) tile_.ReadProgressionsAhead();
    int instance = 0;
    while (!own(instance) &&
           store.Find<PocParams>(tile_.GetIndex(), kAllComponents, instance + 1)) {
        ++instance;
    }
    if (const PocParams* poc = own(instance)) {
        state_.Changes = poc->GetProgressions();
        state_.PocInstance = state_.FirstInstance = instance;
    }
}

// False if its progressions are not there yet. An encoder writes instance k into tile-part k. A
// decoder reads ahead for the next, and keeps those that it has read if it reads the tile again.
bool PacketSequencer::EnterNextInstance() {
    Codestream& codestream = tile_.GetCodestream();
    const int instance = state_.PocInstance + 1;
    const auto given = [&] {
        const auto* poc =
            codestream.GetParams().Find<PocParams>(tile_.GetIndex(), kAllComponents, instance);
        return poc && poc->GetProgression(0) ? poc : nullptr;
    };
    const PocParams* poc = given();
    if (!poc && codestream.IsDecoding() && tile_.ReadProgressionsAhead()) poc = given();
    Require(poc || codestream.IsDecoding(), J2kStatus::CorruptStream);
    if (!poc || (!codestream.IsDecoding() && instance >= tile_.GetTilePartCount())) return false;

    state_.Changes = poc->GetProgressions();
    state_.PocInstance = instance;
    state_.PocRecord = 0;
    return true;
}

}  // namespace j2k
