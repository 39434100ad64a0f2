#include "j2k/codestream/params/param_attribute.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace j2k {

std::optional<Assignment> ParseAssignment(std::string_view text, char separator) {
    const std::size_t equals = text.find('=');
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

ParamValue ParamAttribute::Get(int record, int field, bool extend) const {
    const int records = GetRecordCount();
    if (extend && (name_->Flags & kRepeatLast)) record = std::min(record, records - 1);
    if (record < 0 || record >= records || field >= name_->Fields) return std::nullopt;
    return values_[record * name_->Fields + field];
}

bool ParamAttribute::Set(int record, int field, std::int32_t value) {
    if (field >= name_->Fields) return false;
    SetRecordCount(record + 1);
    return std::exchange(values_[record * name_->Fields + field], value) != value;
}

}  // namespace j2k
