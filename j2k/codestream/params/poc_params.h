// Progression order changes (POC, A.6.6). A tile has an instance for each tile-part that brings
// some.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "j2k/codestream/params/cod_params.h"

namespace j2k {

// The packets of some resolutions and components, up to a layer, in one order. Ends are exclusive.
struct Progression {
    int FirstResolution = 0;
    int FirstComponent = 0;
    int LayerEnd = 0;
    int ResolutionEnd = 0;
    int ComponentEnd = 0;
    int Order = kLRCP;

    bool operator==(const Progression&) const = default;
};

// A view of an object's progressions, for going through many without asking the store for each.
class ProgressionList {
public:
    ProgressionList() = default;
    explicit ProgressionList(const ParamAttribute* records) : records_(records) {}
    explicit ProgressionList(std::span<const Progression> listed) : listed_(listed) {}

    std::optional<Progression> Get(int record) const;

    // Those that could order a packet of some tile, each of which has at most `components`
    // components and kMaxLevels levels: a progression orders none unless it reaches a layer of some
    // resolution that those before it have not. The first stays, as does any that `mustStay` picks.
    std::vector<Progression> ListThoseThatOrderPackets(
        int components, const std::function<bool(const Progression&)>& mustStay) const;

private:
    const ParamAttribute* records_ = nullptr;
    std::span<const Progression> listed_;
};

class PocParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::POC;

    PocParams() : ParamObject(kClass, {&param::ZPOC_O}) {}

    ProgressionList GetProgressions(ParamLookup lookup = {}) const {
        return ProgressionList(FindValues(param::ZPOC_O, lookup));
    }
    std::optional<Progression> GetProgression(int record, ParamLookup lookup = {}) const {
        return GetProgressions(lookup).Get(record);
    }
    void SetProgression(int record, const Progression& progression);

    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;

private:
    bool Repeats(const PocParams& reference) const;
};

}  // namespace j2k
