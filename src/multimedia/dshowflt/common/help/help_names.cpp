/*
 * Turns a filter's display name into the names of its help pages, and takes separated lists apart.
 * The removing functions share CopyWithout, whose writing position never passes its reading
 * position, so PlainName and its callers can edit one buffer in place. The steps have an order: "
 * MF " is recognised by its blanks, so it must go before LocalTopicName removes them.
 */
#include "src/multimedia/dshowflt/common/help/help_names.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "src/multimedia/dshowflt/common/system/text.h"

namespace {

constexpr int kNullArgument = -1;

// Copies `source`, leaving out at each place as many characters as `skip` says of the rest.
template <class Skip>
int CopyWithout(const char* source, std::span<char> destination, Skip skip) {
    if (!source || destination.empty()) return kNullArgument;
    std::size_t length = 0;
    // Keeps one place for the terminator: a destination of 4 takes three characters.
    for (std::string_view rest = source; !rest.empty() && length + 1 < destination.size();) {
        const std::size_t skipped = skip(rest);
        if (skipped == 0) destination[length++] = rest.front();
        // Moves on by at least one character, the one just copied, so the loop always ends.
        rest.remove_prefix(std::max<std::size_t>(skipped, 1));
    }
    destination[length] = '\0';
    return 0;
}

// What the local and the online name have in common.
HelpName PlainName(const char* filterName, HelpKind kind) {
    HelpName name{};
    if (filterName) FormatText(name, "%s", filterName);
    if (kind == kTransformHelp) RemoveMfWord(name.data(), name);
    RemoveFileNameSpecials(name.data(), name);
    return name;
}

}  // namespace

bool FitsHelpName(const char* filterName) {
    // Accepts up to 260 characters, as HelpName has one more for the terminator. The name must not
    // be null.
    return std::strlen(filterName) < HelpName().size();
}

HelpName LocalTopicName(const char* filterName, HelpKind kind) {
    HelpName name = PlainName(filterName, kind);
    RemoveCharacter(name.data(), ' ', name);
    return name;
}

HelpName OnlinePageName(const char* filterName, HelpKind kind) {
    HelpName name = PlainName(filterName, kind);
    // Each text is a pair, the old character and then the new one. PlainName has already removed
    // dashes and parentheses, so those in the result come from here: "A Filter [2.0]" becomes
    // "A-Filter-(2-0)".
    for (const char* change : {" -", ".-", "[(", "])"}) {
        ReplaceCharacter(name.data(), change[0], change[1]);
    }
    return name;
}

int MakeHelpTopicFile(const char* filterName, std::span<char> destination, BOOL userInterface) {
    if (!filterName) return -2;
    if (!FitsHelpName(filterName) || destination.empty()) return -1;
    // Always the name of the filter kind, so an " MF " in it is kept, apart from its blanks.
    FormatText(destination, "%s%s.htm", LocalTopicName(filterName, kFilterHelp).data(),
               userInterface == TRUE ? "_UI" : "");
    return 0;
}

int RemoveCharacter(const char* source, char character, std::span<char> destination) {
    return CopyWithout(source, destination,
                       [=](std::string_view rest) { return rest.front() == character; });
}

int RemoveFileNameSpecials(const char* source, std::span<char> destination) {
    return CopyWithout(source, destination, [](std::string_view rest) {
        // Besides what Windows forbids in file names, this drops parentheses and dashes.
        return std::strchr(R"(\/:*?"<>|()-)", rest.front()) != nullptr;
    });
}

int RemoveMfWord(const char* source, std::span<char> destination) {
    constexpr std::string_view kWord = " MF ";
    return CopyWithout(source, destination, [=](std::string_view rest) {
        // Leaves the closing blank in the rest, where it can open the next match: "A MF MF B"
        // becomes "A B".
        return rest.starts_with(kWord) ? kWord.size() - 1 : 0;
    });
}

char* ReplaceCharacter(char* text, char from, char to) {
    if (!text) return nullptr;
    char* const end = text + std::strlen(text);
    std::replace(text, end, from, to);
    return end;
}

int CountListItems(const char* list, char separator, int* count) {
    if (!list || !count) return kNullArgument;
    // "a;b" and "a;b;" both have two items, "a;;b" has three with an empty one in the middle, and
    // an empty list has one empty item.
    const std::string_view text = list;
    *count = 1 + std::ranges::count(text, separator) - text.ends_with(separator);
    return 0;
}

int GetListItem(const char* list, int index, char separator, std::span<char> destination) {
    int count = 0;
    if (CountListItems(list, separator, &count) != 0 || index < 0 || destination.empty()) return -1;
    if (index >= count) return -2;
    std::string_view rest = list;
    // With `index` below the count there is a separator to find at each step, so find cannot fail
    // here.
    for (; index > 0; --index) rest.remove_prefix(rest.find(separator) + 1);
    // The last item may have no separator after it; find then returns npos, and substr takes all
    // that is left.
    const std::string_view item = rest.substr(0, rest.find(separator));
    // The item is a view into the list without a terminator of its own, so its length goes along
    // as the precision.
    FormatText(destination, "%.*s", static_cast<int>(item.size()), item.data());
    return 0;
}
