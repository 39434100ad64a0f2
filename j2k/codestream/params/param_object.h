// The parameter store: every coding parameter of one codestream, keyed as its marker segments are.
//
// There is an object for each class of segment, tile, component and instance. The SIZ object is the
// root and owns the others. An object without a value of its own inherits one, in the order of
// precedence of A.6: its tile's, its component's in the main header, the main header's.
#pragma once

#include <compare>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "j2k/codestream/geometry.h"
#include "j2k/codestream/markers/marker_segment.h"
#include "j2k/codestream/params/param_names.h"

namespace j2k {

// In the order in which their segments are written.
enum class ParamClass { SIZ, COD, QCD, RGN, POC, ORG, CRG, TLM };
inline constexpr int kParamClassCount = static_cast<int>(ParamClass::TLM) + 1;

inline constexpr int kMainHeader = -1;
inline constexpr int kAllComponents = -1;

struct ParamKey {
    ParamClass Class = ParamClass::SIZ;
    int Tile = kMainHeader;
    int Component = kAllComponents;
    int Instance = 0;

    auto operator<=>(const ParamKey&) const = default;
};

// Where a getter may take a value from.
struct ParamLookup {
    bool Inherit = true;
    bool Extend = true;
    bool AllowDerived = true;
};

inline constexpr ParamLookup kOwnValue{.Inherit = false};
inline constexpr ParamLookup kGivenValue{.AllowDerived = false};

// An altered view of the image, for copies of its parameters.
struct CopyOptions {
    int SkipComponents = 0;
    int DiscardLevels = 0;
    bool Transpose = false;
    bool VerticalFlip = false;
    bool HorizontalFlip = false;
};

class ParamObject {
public:
    ParamObject(const ParamObject&) = delete;
    ParamObject& operator=(const ParamObject&) = delete;
    virtual ~ParamObject() = default;

    int GetTile() const { return key_.Tile; }
    int GetComponent() const { return key_.Component; }
    int GetInstance() const { return key_.Instance; }
    int GetComponentCount() const { return root_->GetInt(param::Csiz).value_or(0); }

    // Any object of the store answers for the whole of it.

    // Adds an object of class T, as a further instance if there is one in that place already.
    template <class T>
    T& Attach(int tile = kMainHeader, int component = kAllComponents) {
        return static_cast<T&>(Attach(std::make_unique<T>(), tile, component));
    }
    ParamObject* AddInstance();
    void RemoveTile(int tile);
    bool HasTile(int tile) const;
    // Removes, class by class, the objects of a tile that change no value that the main header puts
    // in force, so that the tile shares the main header's.
    void RemoveRepeatsOfMainHeader(int tile);
    // Whether a tile's objects give one component the main header's values, but for those of the
    // whole tile.
    bool RepeatsMainHeader(int tile, int component) const;

    template <class T>
    T* Find(int tile, int component = kAllComponents, int instance = 0) const {
        return static_cast<T*>(Find({T::kClass, tile, component, instance}));
    }
    template <class T>
    T* FindClass() const {
        return Find<T>(kMainHeader);
    }
    ParamObject* GetClassByIndex(int index) const { return Find({static_cast<ParamClass>(index)}); }

    // The object that speaks for a tile: its own, or the main header's if the tile has none.
    template <class T>
    const T& InForce(int tile, int component = kAllComponents) const {
        const T* own = Find<T>(tile, component);
        return own ? *own : *Find<T>(kMainHeader, component);
    }

    bool IsTreeChanged() const { return root_->changed_; }
    // Goes up whenever a value of the main header changes.
    std::uint64_t GetMainHeaderRevision() const { return root_->mainRevision_; }
    void ClearChangedFlags();

    // Hands a segment to the object that it is for, which a tile gets when its first segment comes.
    // False if none takes it.
    bool ReadMarkerSegment(const MarkerSegment& segment, int tile, int tilePart);
    // Writes the segments of the main header or of one tile-part header, and returns their size.
    std::int64_t WriteMarkerSegments(ByteSink& sink, int tile, int tilePart);
    // Completes every object with its defaults and derived values.
    void FinalizeAll();

    // Copy into those of this store's objects that hold no value yet: the main header's alone, or
    // all of them as they would be for an altered view.
    void CopyTree(const ParamObject& source) { CopyObjects(source, {}, false); }
    void CopyTreeTransformed(const ParamObject& source, const CopyOptions& options) {
        CopyObjects(source, options, true);
    }

    // The values of this object.

    std::optional<int> GetInt(const ParamName& name, int record = 0, int field = 0,
                              ParamLookup lookup = {}) const;
    std::optional<bool> GetBool(const ParamName& name, int record = 0, int field = 0,
                                ParamLookup lookup = {}) const;
    std::optional<float> GetFloat(const ParamName& name, int record = 0, int field = 0,
                                  ParamLookup lookup = {}) const;

    // Pair is Point or Size.
    template <class Pair>
    std::optional<Pair> GetPair(const ParamName& name, int record = 0,
                                ParamLookup lookup = {}) const {
        const auto vertical = GetInt(name, record, 0, lookup);
        const auto horizontal = GetInt(name, record, 1, lookup);
        return vertical && horizontal ? std::optional(Pair{*vertical, *horizontal}) : std::nullopt;
    }

    // How many records, from the first on, have a value.
    int CountRecords(const ParamName& name, ParamLookup lookup = {}) const;

    bool IntEquals(const ParamName& name, int record, int field, int value) const {
        return GetInt(name, record, field) == value;
    }
    bool BoolEquals(const ParamName& name, int field, bool value) const {
        return GetBool(name, 0, field) == value;
    }
    bool IsOn(const ParamName& name) const { return BoolEquals(name, 0, true); }

    void SetInt(const ParamName& name, int value, int record = 0, int field = 0);
    void SetBool(const ParamName& name, bool value, int record = 0, int field = 0);
    void SetFloat(const ParamName& name, float value, int record = 0, int field = 0);

    template <class Pair>
    void SetPair(const ParamName& name, Pair pair, int record = 0) {
        const auto [vertical, horizontal] = pair;
        SetInt(name, vertical, record, 0);
        SetInt(name, horizontal, record, 1);
    }

    void MarkDerived(const ParamName& name) { Attribute(name).Derived = true; }

    // What each class does for one object.

    virtual void Finalize() {}
    virtual void CopyFrom(const ParamObject& /*source*/, const CopyOptions&) {}
    // `body` stands past the component index, if the segment has one. False declines it.
    virtual bool ReadSegment(ByteSource& /*body*/) { return false; }
    // Writes nothing if `reference`, which may be null, already puts the same values in force.
    virtual void WriteSegment(ByteSink&, const ParamObject* /*reference*/, int /*tilePart*/) {}

protected:
    ParamObject(ParamClass paramClass, std::initializer_list<const ParamName*> names);

    const ParamObject& Root() const { return *root_; }

    // The attribute that supplies this object's values for `name`, or null.
    const ParamAttribute* FindValues(const ParamName& name, ParamLookup lookup) const;
    // The nearest object in the order of precedence, this one first, that `holds` is true of; null
    // if none is.
    template <class Holds>
    const ParamObject* FindNearest(Holds holds, bool inherit = true) const {
        if (holds(*this)) return this;
        if (!inherit || key_.Instance != 0) return nullptr;
        if (key_.Tile != kMainHeader && key_.Component != kAllComponents) {
            const ParamObject* tile = Find({key_.Class, key_.Tile});
            if (tile && holds(*tile)) return tile;
            const ParamObject* component = Find({key_.Class, kMainHeader, key_.Component});
            if (component && holds(*component)) return component;
        }
        const ParamKey mainKey{key_.Class};
        if (key_ == mainKey) return nullptr;
        const ParamObject* main = Find(mainKey);
        return main && holds(*main) ? main : nullptr;
    }
    void ClearValues(const ParamName& name);
    void SetDefault(const ParamName& name, int value, int field = 0);
    void CopyValue(const ParamObject& source, const ParamName& name);
    bool HasSameRecord(const ParamObject& other, const ParamName& name, int record = 0) const;
    void NoteChange();

    // Calls `visit` for this object and for each one that inherits from it or is its instance.
    template <class Visit>
    void ForEachHeaded(Visit visit) {
        for (const auto& [key, object] : root_->objects_) {
            if (Heads(key)) visit(*object);
        }
    }

    // Component indices take two bytes in an image of more than 256 components.
    int ComponentIndexBytes() const { return GetComponentCount() > 256 ? 2 : 1; }
    // Begins this object's segment: `forAll`, or `forOne` with the component's index.
    void BeginOwnSegment(ByteSink& sink, MarkerCode forAll, MarkerCode forOne, int bodyBytes) const;

private:
    using Objects = std::map<ParamKey, std::unique_ptr<ParamObject>>;

    void AddAttribute(const ParamName& name) { attributes_.emplace_back(name); }
    ParamAttribute& Attribute(const ParamName& name);
    ParamObject& Attach(std::unique_ptr<ParamObject> object, int tile, int component);
    ParamObject* Find(const ParamKey& key) const;
    ParamObject* ProvideTileObject(const ParamKey& key);
    bool ChangesNothingInForce(bool componentValuesOnly) const;
    std::pair<Objects::iterator, Objects::iterator> ObjectsOf(ParamClass paramClass,
                                                              int tile) const;
    bool Heads(const ParamKey& other) const;
    const ParamObject* FindReference() const;
    void CopyObjects(const ParamObject& source, const CopyOptions& options, bool withTiles);

    ParamKey key_;
    ParamObject* root_ = this;
    // In the root: all others; for each class, the main header's by component, from -1 on; and the
    // number that each tile has. A few bytes can claim thousands of tiles, which must cost little.
    Objects objects_;
    std::vector<std::vector<ParamObject*>> mainObjects_;
    std::vector<int> tileObjectCounts_;
    std::vector<ParamAttribute> attributes_;
    bool defaultsOnly_ = true;
    bool readOrWritten_ = false;
    bool changed_ = false;            // In the root: some object has got a new value.
    std::uint64_t mainRevision_ = 0;  // In the root.
};

// `value`, for a field of a segment that holds `low` to `high`. Any other would be read as another
// value, and is refused as invalid parameters: before a byte is written, since the codestream is
// measured first.
int Writable(int value, int low, int high);

}  // namespace j2k
