/*
 * Splits pattern entries such as A=0 into name and number, and keeps one attribute's values in a
 * flat vector, where field f of record r stands at r * Fields + f.
 */
#include "j2k/codestream/params/param_attribute.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace j2k {

std::optional<Assignment> ParseAssignment(std::string_view text, char separator) {
    const std::size_t equals = text.find('=');
    // An equals sign beyond the separator belongs to a later entry. SS1=1|SS2=2 gives the name
    // SS1, the value 1 and the rest |SS2=2, separator included.
    if (equals == std::string_view::npos || equals > text.find(separator)) return std::nullopt;
    const char* const end = text.data() + text.size();
    int value = 0;
    const auto [rest, error] = std::from_chars(text.data() + equals + 1, end, value);
    if (error != std::errc{}) return std::nullopt;
    return Assignment{text.substr(0, equals), value, {rest, end}};
}

void ParamAttribute::SetRecordCount(int count) {
    if (count > GetRecordCount()) values_.resize(count * name_->Fields);
}

int ParamAttribute::CountRecordsWithValue() const {
    int count = 0;
    // The first field speaks for its record; the other fields are not looked at.
    for (std::size_t i = 0; i < values_.size() && values_[i]; i += name_->Fields) ++count;
    return count;
}

ParamValue ParamAttribute::Get(int record, int field, bool extend) const {
    std::span<const ParamValue> fields = GetRecord(record);
    if (fields.empty() && record > 0 && extend && (name_->Flags & kRepeatLast)) {
        fields = GetRecord(GetRecordCount() - 1);
    }
    return field < std::ssize(fields) ? fields[field] : std::nullopt;
}

bool ParamAttribute::Set(int record, int field, std::int32_t value) {
    if (field >= name_->Fields) return false;
    SetRecordCount(record + 1);
    // A field without a value differs from every number, so even a first 0 counts as new.
    return std::exchange(values_[record * name_->Fields + field], value) != value;
}

}  // namespace j2k
