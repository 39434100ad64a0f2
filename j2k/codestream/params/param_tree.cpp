// The operations on the store as a whole.
#include <algorithm>

#include "j2k/codestream/params/param_object.h"
#include "j2k/codestream/params/poc_params.h"

namespace j2k {
namespace {

constexpr ParamClass kClasses[] = {ParamClass::COD, ParamClass::QCD, ParamClass::RGN,
                                   ParamClass::POC, ParamClass::ORG, ParamClass::CRG,
                                   ParamClass::TLM};

struct SegmentKind {
    MarkerCode Code;
    ParamClass Class;
    bool ForOneComponent;
};

constexpr SegmentKind kSegmentKinds[] = {
    {kSIZ, ParamClass::SIZ, false}, {kCOD, ParamClass::COD, false}, {kCOC, ParamClass::COD, true},
    {kQCD, ParamClass::QCD, false}, {kQCC, ParamClass::QCD, true},  {kRGN, ParamClass::RGN, true},
    {kPOC, ParamClass::POC, false}, {kCRG, ParamClass::CRG, false},
};

// Only progression changes may stand in a tile's later tile-parts (Table A.3).
bool MayStandIn(ParamClass paramClass, int tilePart) {
    return tilePart == 0 || paramClass == ParamClass::POC;
}

}  // namespace

ParamObject& ParamObject::Attach(std::unique_ptr<ParamObject> object, int tile, int component) {
    ParamKey key{object->key_.Class, tile, component};
    const auto next = root_->objects_.lower_bound({key.Class, tile, component + 1});
    if (Find(key)) key.Instance = std::prev(next)->first.Instance + 1;
    object->key_ = key;
    object->root_ = root_;
    return *root_->objects_.emplace_hint(next, key, std::move(object))->second;
}

ParamObject* ParamObject::AddInstance() {
    return key_.Tile == kMainHeader ? nullptr : &Attach<PocParams>(key_.Tile, key_.Component);
}

void ParamObject::RemoveTile(int tile) {
    for (const ParamClass paramClass : kClasses) {
        const auto [first, last] = ObjectsOf(paramClass, tile);
        root_->objects_.erase(first, last);
    }
}

ParamObject* ParamObject::Find(const ParamKey& key) const {
    if (key == root_->key_) return root_;
    const auto found = root_->objects_.find(key);
    return found == root_->objects_.end() ? nullptr : found->second.get();
}

auto ParamObject::ObjectsOf(ParamClass paramClass, int tile) const
    -> std::pair<Objects::iterator, Objects::iterator> {
    return {root_->objects_.lower_bound({paramClass, tile}),
            root_->objects_.lower_bound({paramClass, tile + 1})};
}

bool ParamObject::Heads(const ParamKey& other) const {
    if (key_.Class != other.Class) return false;
    if (key_.Instance != 0) return key_ == other;
    if (key_.Component != kAllComponents) {
        return key_.Tile == other.Tile && key_.Component == other.Component;
    }
    return key_.Tile == kMainHeader || key_.Tile == other.Tile;
}

void ParamObject::ClearChangedFlags() {
    root_->changed_ = root_->readOrWritten_ = false;
    for (const auto& [key, object] : root_->objects_) object->readOrWritten_ = false;
}

bool ParamObject::ReadMarkerSegment(const MarkerSegment& segment, int tile, int tilePart) {
    const auto* kind = std::ranges::find(kSegmentKinds, segment.GetCode(), &SegmentKind::Code);
    if (kind == std::end(kSegmentKinds) || !MayStandIn(kind->Class, tilePart)) return false;

    ByteSource body(segment.GetData());
    ParamKey key{kind->Class, tile};
    if (kind->ForOneComponent) {
        key.Component = static_cast<int>(body.ReadField(ComponentIndexBytes()));
    }
    ParamObject* object = Find(key);
    // A tile's next POC segment goes to the spare instance at the end.
    if (object && key.Class == ParamClass::POC) {
        object = std::prev(ObjectsOf(key.Class, tile).second)->second.get();
    }
    if (!object || object->readOrWritten_) return false;
    if (!object->ReadSegment(body) || body.IsExhausted() || !body.AtEnd()) return false;

    object->readOrWritten_ = true;
    if (key.Class == ParamClass::POC) object->AddInstance();
    return true;
}

// The written object whose values a decoder would apply here if this one wrote nothing.
const ParamObject* ParamObject::FindReference() const {
    const auto written = [&](ParamKey key) -> const ParamObject* {
        const ParamObject* object = Find(key);
        return object && object != this && object->readOrWritten_ ? object : nullptr;
    };
    if (key_.Instance > 0) return nullptr;
    const ParamObject* reference = written({key_.Class, key_.Tile});
    if (!reference) reference = written({key_.Class, kMainHeader, key_.Component});
    return reference ? reference : written({key_.Class});
}

std::int64_t ParamObject::WriteMarkerSegments(ByteSink& sink, int tile, int tilePart) {
    const std::int64_t start = sink.GetCount();
    if (tile == kMainHeader) root_->WriteSegment(sink, nullptr, tilePart);
    for (const ParamClass paramClass : kClasses) {
        if (!MayStandIn(paramClass, tilePart)) continue;
        for (auto [entry, last] = ObjectsOf(paramClass, tile); entry != last; ++entry) {
            ParamObject& object = *entry->second;
            const std::int64_t before = sink.GetCount();
            object.WriteSegment(sink, object.FindReference(), tilePart);
            object.readOrWritten_ |= sink.GetCount() > before;
        }
    }
    return sink.GetCount() - start;
}

// In the order of the keys, every object comes after those that it inherits from.
void ParamObject::FinalizeAll() {
    root_->Finalize();
    for (const auto& [key, object] : root_->objects_) object->Finalize();
}

void ParamObject::CopyObjects(const ParamObject& source, const CopyOptions& options,
                              bool withTiles) {
    const auto copyInto = [&](ParamObject& object) {
        ParamKey key = object.key_;
        if (key.Component != kAllComponents) key.Component += options.SkipComponents;
        const ParamObject* original = source.Find(key);
        if (original && object.defaultsOnly_) object.CopyFrom(*original, options);
    };
    copyInto(*root_);
    for (const auto& [key, object] : root_->objects_) {
        if (withTiles || key.Tile == kMainHeader) copyInto(*object);
    }
}

}  // namespace j2k
