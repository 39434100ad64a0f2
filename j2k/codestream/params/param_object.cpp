// The values of one object, with their inheritance.
#include "j2k/codestream/params/param_object.h"

#include <bit>

#include "j2k/codestream/error.h"

namespace j2k {

ParamObject::ParamObject(ParamClass paramClass, std::initializer_list<const ParamName*> names)
    : key_{paramClass} {
    attributes_.reserve(names.size());
    for (const ParamName* name : names) AddAttribute(*name);
}

// Setters and ClearValues come through here, so a name that the constructor did not list is
// refused. The getters use FindValues instead, where such a name merely has no value.
ParamAttribute& ParamObject::Attribute(const ParamName& name) {
    ParamAttribute* attribute = FindAttribute(attributes_, name);
    Require(attribute != nullptr, J2kStatus::InvalidParameters);
    return *attribute;
}

// Inheritance works on whole attributes, not on records or fields. An object that holds only
// record 0 of a name hides all records of that name further up, and a lookup of record 1 then
// depends on that one attribute.
const ParamAttribute* ParamObject::FindValues(const ParamName& name, ParamLookup lookup) const {
    const auto valuesOf = [&](const ParamObject& object) -> const ParamAttribute* {
        const ParamAttribute* values = FindAttribute(object.attributes_, name);
        const bool usable =
            values && !values->IsEmpty() && (lookup.AllowDerived || !values->Derived);
        return usable ? values : nullptr;
    };
    const ParamObject* holder = FindNearest(
        [&](const ParamObject& object) { return valuesOf(object) != nullptr; }, lookup.Inherit);
    return holder ? valuesOf(*holder) : nullptr;
}

std::optional<int> ParamObject::GetInt(const ParamName& name, int record, int field,
                                       ParamLookup lookup) const {
    const ParamAttribute* values = FindValues(name, lookup);
    return values ? values->Get(record, field, lookup.Extend) : std::nullopt;
}

std::optional<bool> ParamObject::GetBool(const ParamName& name, int record, int field,
                                         ParamLookup lookup) const {
    const auto value = GetInt(name, record, field, lookup);
    return value ? std::optional(*value != 0) : std::nullopt;
}

// Floats are stored as their bits, so reading one through GetInt gives the bit pattern and not a
// rounded number.
std::optional<float> ParamObject::GetFloat(const ParamName& name, int record, int field,
                                           ParamLookup lookup) const {
    const auto value = GetInt(name, record, field, lookup);
    return value ? std::optional(std::bit_cast<float>(*value)) : std::nullopt;
}

int ParamObject::CountRecords(const ParamName& name, ParamLookup lookup) const {
    const ParamAttribute* values = FindValues(name, lookup);
    return values ? values->CountRecordsWithValue() : 0;
}

void ParamObject::SetInt(const ParamName& name, int value, int record, int field) {
    if (Attribute(name).Set(record, field, value)) NoteChange();
    // Cleared even if the value was there already: CopyObjects then leaves this object alone.
    defaultsOnly_ = false;
}

void ParamObject::SetBool(const ParamName& name, bool value, int record, int field) {
    SetInt(name, value, record, field);
}

void ParamObject::SetFloat(const ParamName& name, float value, int record, int field) {
    SetInt(name, std::bit_cast<int>(value), record, field);
}

// Once the attribute is empty, lookups that inherit pass over this object and find the value
// further up again.
void ParamObject::ClearValues(const ParamName& name) {
    ParamAttribute& attribute = Attribute(name);
    if (!attribute.IsEmpty()) NoteChange();
    attribute.ReleaseValues();
}

void ParamObject::NoteChange() {
    // Until Attach points root_ at the store, it is the object itself, and the change is noted
    // there.
    root_->changed_ = true;
    if (key_.Tile == kMainHeader) ++root_->mainRevision_;
}

void ParamObject::SetDefault(const ParamName& name, int value, int field) {
    // An inherited value counts as present. A tile's object therefore gets no default that would
    // hide what the main header gives.
    if (!GetInt(name, 0, field)) SetInt(name, value, 0, field);
}

void ParamObject::CopyValue(const ParamObject& source, const ParamName& name) {
    // Takes the first field of the first record, and only if the source holds it itself. An
    // inherited value is left out, so that this object goes on inheriting too.
    if (const auto value = source.GetInt(name, 0, 0, kOwnValue)) SetInt(name, *value);
}

bool ParamObject::HasSameRecord(const ParamObject& other, const ParamName& name, int record) const {
    for (int field = 0; field < name.Fields; ++field) {
        // Inherited values take part, and a field that is missing on both sides counts as equal.
        if (GetInt(name, record, field) != other.GetInt(name, record, field)) return false;
    }
    return true;
}

int Writable(int value, int low, int high) {
    Require(value >= low && value <= high, J2kStatus::InvalidParameters);
    return value;
}

void ParamObject::BeginOwnSegment(ByteSink& sink, MarkerCode forAll, MarkerCode forOne,
                                  int bodyBytes) const {
    if (key_.Component == kAllComponents) return BeginSegment(sink, forAll, bodyBytes);
    // The length must include the component index. A body of 5 bytes makes 6 in an image of 3
    // components and 7 in one of 300.
    BeginSegment(sink, forOne, ComponentIndexBytes() + bodyBytes);
    sink.PutField(key_.Component, ComponentIndexBytes());
}

}  // namespace j2k
