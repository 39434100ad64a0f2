// The operations on the store as a whole.
#include <algorithm>

#include "j2k/codestream/params/param_object.h"
#include "j2k/codestream/params/poc_params.h"
#include "j2k/codestream/params/qcd_params.h"
#include "j2k/codestream/params/rgn_params.h"

namespace j2k {
namespace {

// SIZ is left out because the root is not among objects_; WriteMarkerSegments and FinalizeAll deal
// with it separately.
constexpr ParamClass kClasses[] = {ParamClass::COD, ParamClass::QCD, ParamClass::RGN,
                                   ParamClass::POC, ParamClass::ORG, ParamClass::CRG,
                                   ParamClass::TLM};

struct SegmentKind {
    MarkerCode Code;
    ParamClass Class;
    // The body then starts with a component index, which ReadMarkerSegment takes off before the
    // object sees the rest.
    bool ForOneComponent;
};

// ORG and TLM have no entry, so ReadMarkerSegment declines a TLM segment. COD with COC, and QCD
// with QCC, share a class and differ in the component of the key.
constexpr SegmentKind kSegmentKinds[] = {
    {kSIZ, ParamClass::SIZ, false}, {kCOD, ParamClass::COD, false}, {kCOC, ParamClass::COD, true},
    {kQCD, ParamClass::QCD, false}, {kQCC, ParamClass::QCD, true},  {kRGN, ParamClass::RGN, true},
    {kPOC, ParamClass::POC, false}, {kCRG, ParamClass::CRG, false},
};

// Only progression changes may stand in a tile's later tile-parts (Table A.3).
bool MayStandIn(ParamClass paramClass, int tilePart) {
    return tilePart == 0 || paramClass == ParamClass::POC;
}

// Those that a tile's segments can fill: these, which have an object per component, and POC.
constexpr ParamClass kComponentClasses[] = {ParamClass::COD, ParamClass::QCD, ParamClass::RGN};

std::unique_ptr<ParamObject> MakeTileObject(ParamClass paramClass) {
    switch (paramClass) {
    case ParamClass::COD: return std::make_unique<CodParams>();
    case ParamClass::QCD: return std::make_unique<QcdParams>();
    case ParamClass::RGN: return std::make_unique<RgnParams>();
    // ProvideTileObject lets through no class but the three above and POC; any other would get a
    // PocParams here.
    default: return std::make_unique<PocParams>();
    }
}

}  // namespace

// Takes ownership and gives the object its key and root. The reference returned stays good until
// the object is erased, since a map does not move its elements.
ParamObject& ParamObject::Attach(std::unique_ptr<ParamObject> object, int tile, int component) {
    ParamKey key{object->key_.Class, tile, component};
    // The first key past every instance in this place. If the place is taken, the key before it is
    // the last instance: after instances 0 and 1 the new one becomes 2.
    const auto next = root_->objects_.lower_bound({key.Class, tile, component + 1});
    if (Find(key)) key.Instance = std::prev(next)->first.Instance + 1;
    object->key_ = key;
    object->root_ = root_;
    ParamObject& attached = *root_->objects_.emplace_hint(next, key, std::move(object))->second;

    if (tile == kMainHeader && key.Instance == 0) {
        root_->mainObjects_.resize(kParamClassCount);
        auto& main = root_->mainObjects_[static_cast<int>(key.Class)];
        // Slot 0 is for all components and component c has slot c + 1, so component 2 needs a
        // vector of at least 4.
        if (component + 1 >= std::ssize(main)) main.resize(component + 2);
        main[component + 1] = &attached;
        // A new object may come between a tile's object and the main header's general one, so it
        // counts as a change of the main header.
        ++root_->mainRevision_;
    } else if (tile != kMainHeader) {
        auto& counts = root_->tileObjectCounts_;
        if (tile >= std::ssize(counts)) counts.resize(tile + 1);
        ++counts[tile];
    }
    return attached;
}

ParamObject* ParamObject::AddInstance() {
    // The main header gets no further instance, so it holds a single progression object. The new
    // object is a PocParams whatever the class of this one.
    return key_.Tile == kMainHeader ? nullptr : &Attach<PocParams>(key_.Tile, key_.Component);
}

// Pointers and references to the tile's objects are invalid afterwards. Keys sort by class before
// tile, so the tile has a separate range in each class.
void ParamObject::RemoveTile(int tile) {
    if (!HasTile(tile)) return;
    for (const ParamClass paramClass : kClasses) {
        const auto [first, last] = ObjectsOf(paramClass, tile);
        root_->objects_.erase(first, last);
    }
    root_->tileObjectCounts_[tile] = 0;
}

bool ParamObject::HasTile(int tile) const {
    const auto& counts = root_->tileObjectCounts_;
    // Refuses -1 as well, which keeps RemoveTile from erasing main header objects that
    // mainObjects_ still points to.
    return tile >= 0 && tile < std::ssize(counts) && counts[tile] > 0;
}

// Lookups run for every inherited value, so the common cases avoid the map: main header objects
// come from a table, and a tile without objects is ruled out by its count.
ParamObject* ParamObject::Find(const ParamKey& key) const {
    if (key == root_->key_) return root_;
    if (key.Tile == kMainHeader && key.Instance == 0) {
        const auto& byClass = root_->mainObjects_;
        const auto paramClass = static_cast<std::size_t>(key.Class);
        // A negative class index becomes a huge unsigned number and is turned away here too, as
        // GetClassByIndex needs.
        if (paramClass >= byClass.size()) return nullptr;
        const int index = key.Component + 1;
        return index >= 0 && index < std::ssize(byClass[paramClass]) ? byClass[paramClass][index]
                                                                     : nullptr;
    }
    if (key.Tile != kMainHeader && !HasTile(key.Tile)) return nullptr;
    const auto found = root_->objects_.find(key);
    return found == root_->objects_.end() ? nullptr : found->second.get();
}

// An object of a tile for all components comes with one for each component, which stands before
// the main header's for that component (A.6).
ParamObject* ParamObject::ProvideTileObject(const ParamKey& key) {
    const bool byComponent =
        std::ranges::find(kComponentClasses, key.Class) != std::end(kComponentClasses);
    if ((!byComponent && key.Class != ParamClass::POC) || key.Component >= GetComponentCount()) {
        return nullptr;
    }
    const auto attach = [&](int component) {
        // Objects that exist already are kept. If a COC came first for component 1 of 3, a COD for
        // the tile adds the general object and those for components 0 and 2.
        if (!Find({key.Class, key.Tile, component})) {
            Attach(MakeTileObject(key.Class), key.Tile, component);
        }
    };
    attach(key.Component);
    if (key.Component == kAllComponents && byComponent) {
        for (int c = 0; c < GetComponentCount(); ++c) attach(c);
    }
    return Find(key);
}

void ParamObject::RemoveRepeatsOfMainHeader(int tile) {
    if (!HasTile(tile)) return;
    for (const ParamClass paramClass : kComponentClasses) {
        const auto [first, last] = ObjectsOf(paramClass, tile);
        // A class goes as a whole or not at all: a single object that changes something keeps all
        // of the tile's objects of that class.
        if (first == last || !std::all_of(first, last, [](const auto& entry) {
                return entry.second->ChangesNothingInForce(false);
            })) {
            continue;
        }
        // The count is lowered before the erase, while the range can still be measured. At 0 the
        // tile counts as having no objects.
        root_->tileObjectCounts_[tile] -= static_cast<int>(std::distance(first, last));
        root_->objects_.erase(first, last);
    }
}

bool ParamObject::RepeatsMainHeader(int tile, int component) const {
    if (!HasTile(tile)) return true;
    return std::ranges::all_of(kComponentClasses, [&](ParamClass paramClass) {
        const ParamObject* object = Find({paramClass, tile, component});
        // With componentValuesOnly, kWholeTile attributes such as the layer count may differ. A
        // missing object counts as a repeat.
        return !object || object->ChangesNothingInForce(true);
    });
}

// Whether every lookup that inherits finds the same values through this tile's object as through
// the main header's object for the same component. Only where this object, or the tile's object
// for all components, has values of its own can they differ.
bool ParamObject::ChangesNothingInForce(bool componentValuesOnly) const {
    const ParamObject* main = Find({key_.Class, kMainHeader, key_.Component});
    // Without a main header object in the same place there is nothing to compare with, so the
    // answer is the cautious one.
    if (!main) return false;
    const ParamObject* wholeTile =
        key_.Component == kAllComponents ? nullptr : Find({key_.Class, key_.Tile});
    const auto derived = [](const ParamAttribute* values) { return values && values->Derived; };
    for (const ParamAttribute& attribute : attributes_) {
        const ParamName& name = attribute.GetName();
        if (componentValuesOnly && (name.Flags & kWholeTile)) continue;
        // Where neither holds a value, the lookup ends at the same main header objects from both
        // sides.
        if (attribute.IsEmpty() && !(wholeTile && wholeTile->FindValues(name, kOwnValue))) continue;
        // A derived value can hide a given one further up. If either side found a derived value, a
        // second pass with kGivenValue compares what lies behind it.
        for (ParamLookup lookup;; lookup = kGivenValue) {
            const ParamAttribute* ours = FindValues(name, lookup);
            const ParamAttribute* theirs = main->FindValues(name, lookup);
            if (ours != theirs && (!ours || !theirs || !ours->HasSameValues(*theirs))) return false;
            // Leaving derived values out changes nothing where none was found.
            if (!lookup.AllowDerived || !(derived(ours) || derived(theirs))) break;
        }
    }
    return true;
}

// The range from the first key of the tile to the first of the next. Component -1 sorts lowest, so
// the object for all components leads, followed by components 0, 1 and so on.
auto ParamObject::ObjectsOf(ParamClass paramClass, int tile) const
    -> std::pair<Objects::iterator, Objects::iterator> {
    return {root_->objects_.lower_bound({paramClass, tile}),
            root_->objects_.lower_bound({paramClass, tile + 1})};
}

bool ParamObject::Heads(const ParamKey& other) const {
    if (key_.Class != other.Class) return false;
    // A further instance neither inherits nor passes anything on, so it heads just itself.
    if (key_.Instance != 0) return key_ == other;
    if (key_.Component != kAllComponents) {
        return key_.Tile == other.Tile && key_.Component == other.Component;
    }
    return key_.Tile == kMainHeader || key_.Tile == other.Tile;
}

// Also forgets which objects were read or written: each can then take a segment again, and
// FindReference finds nothing until segments are written anew.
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
    // Main header objects must have been attached beforehand, while a tile's are made on demand.
    ParamObject* object = tile == kMainHeader ? Find(key) : ProvideTileObject(key);
    // A tile's next POC segment goes to the spare instance at the end.
    if (object && key.Class == ParamClass::POC) {
        // The range cannot be empty here, since an object of this class and tile was just found.
        object = std::prev(ObjectsOf(key.Class, tile).second)->second.get();
    }
    // An object takes one segment, so a second COD for the same tile is declined.
    if (!object || object->readOrWritten_) return false;
    // Bytes left over also decline the segment. Values that ReadSegment has set by then are not
    // taken back.
    if (!object->ReadSegment(body) || body.IsExhausted() || !body.AtEnd()) return false;

    object->readOrWritten_ = true;
    // The first POC segment of a tile fills instance 0 and adds 1, the second fills 1 and adds 2.
    // In the main header nothing is added, so a second POC segment is declined there.
    if (key.Class == ParamClass::POC) object->AddInstance();
    return true;
}

// The written object whose values a decoder would apply here if this one wrote nothing.
const ParamObject* ParamObject::FindReference() const {
    // Having values is not enough: a decoder knows just what was written. The object itself is
    // passed over, so the main header's general object ends up without a reference and is written
    // in full.
    const auto written = [&](ParamKey key) -> const ParamObject* {
        const ParamObject* object = Find(key);
        return object && object != this && object->readOrWritten_ ? object : nullptr;
    };
    // Further instances stand by themselves and have nothing to be compared with.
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
        // Key order puts the object for all components before those for single ones, so that it is
        // already marked as written when they look for their reference.
        for (auto [entry, last] = ObjectsOf(paramClass, tile); entry != last; ++entry) {
            ParamObject& object = *entry->second;
            const std::int64_t before = sink.GetCount();
            object.WriteSegment(sink, object.FindReference(), tilePart);
            // Growth of the sink is the sign that a segment was written. A flag set earlier stays
            // set.
            object.readOrWritten_ |= sink.GetCount() > before;
        }
    }
    return sink.GetCount() - start;
}

// In the order of the keys, every object comes after those that it inherits from.
void ParamObject::FinalizeAll() {
    // The root goes first because the others take the component count from it.
    root_->Finalize();
    for (const auto& [key, object] : root_->objects_) object->Finalize();
}

// Fills objects that this store already has and creates none, so a caller must attach the objects
// it wants filled.
void ParamObject::CopyObjects(const ParamObject& source, const CopyOptions& options,
                              bool withTiles) {
    const auto copyInto = [&](ParamObject& object) {
        ParamKey key = object.key_;
        // With SkipComponents 1, component 0 here takes its values from component 1 of the source.
        // Objects for all components keep their key.
        if (key.Component != kAllComponents) key.Component += options.SkipComponents;
        const ParamObject* original = source.Find(key);
        // One value set beforehand is enough to keep the whole object from being filled.
        if (original && object.defaultsOnly_) object.CopyFrom(*original, options);
    };
    copyInto(*root_);
    for (const auto& [key, object] : root_->objects_) {
        if (withTiles || key.Tile == kMainHeader) copyInto(*object);
    }
}

}  // namespace j2k
