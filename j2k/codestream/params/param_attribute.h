// One named parameter: records of typed fields, each of which may or may not have a value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace j2k {

enum ParamFlags : int {
    kMultiRecord = 1,  // A record for each subband, component, resolution, progression or entry.
    kRepeatLast = 2,   // The last record stands for all that follow.
    kWholeTile = 4,    // No component has a value of its own.
};

// A pattern has an element for each field: N an integer, Z a boolean, X a float, (A=0,B=1) an
// enumeration, [A=1|B=2] a set of flags.
constexpr int CountFields(std::string_view pattern) {
    int fields = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i, ++fields) {
        if (pattern[i] == '(' || pattern[i] == '[') i = pattern.find_first_of(")]", i);
    }
    return fields;
}

// An entry of an enumeration or flag set, and the text that follows it.
struct Assignment {
    std::string_view Name;
    int Value = 0;
    std::string_view Rest;
};

std::optional<Assignment> ParseAssignment(std::string_view text, char separator);

// Each name is one constant, so its address identifies it.
struct ParamName {
    std::string_view Text;
    std::string_view Pattern;
    int Flags = 0;
    int Fields = CountFields(Pattern);
};

// An integer, a boolean or the bits of a float.
using ParamValue = std::optional<std::int32_t>;

class ParamAttribute {
public:
    explicit ParamAttribute(const ParamName& name) : name_(&name) {}

    const ParamName& GetName() const { return *name_; }
    int GetRecordCount() const { return static_cast<int>(values_.size()) / name_->Fields; }
    int CountRecordsWithValue() const;  // From the first on, without a gap.
    bool IsEmpty() const { return values_.empty(); }

    // Only ever adds records, without values.
    void SetRecordCount(int count);
    void ReleaseValues() { values_.clear(); }

    // The fields of a record; none if there is no such record.
    std::span<const ParamValue> GetRecord(int record) const {
        const std::int64_t first = std::int64_t{record} * name_->Fields;
        if (first < 0 || first >= std::ssize(values_)) return {};
        return std::span(values_).subspan(static_cast<std::size_t>(first), name_->Fields);
    }

    // With `extend`, the last record of a kRepeatLast attribute answers for those beyond it.
    ParamValue Get(int record, int field, bool extend) const;

    // Returns whether the value is new.
    bool Set(int record, int field, std::int32_t value);

    bool HasSameValues(const ParamAttribute& other) const {
        return name_ == other.name_ && values_ == other.values_ && Derived == other.Derived;
    }

    bool Derived = false;  // Worked out by finalisation, not given.

private:
    const ParamName* name_;
    std::vector<ParamValue> values_;
};

template <class Attributes>
auto* FindAttribute(Attributes& attributes, const ParamName& name) {
    for (auto& attribute : attributes) {
        if (&attribute.GetName() == &name) return &attribute;
    }
    return static_cast<decltype(attributes.data())>(nullptr);
}

}  // namespace j2k
