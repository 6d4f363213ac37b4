#include "window/services/dialogs/file_dialog_parts.h"

#include <algorithm>

namespace {

constexpr std::string_view kAllFiles = "All Files (*.*)|*.*";

} // namespace

std::string FilterList(std::string_view filter)
{
    std::string list{filter.empty() ? kAllFiles : filter};
    std::ranges::replace(list, '|', '\0');
    // Two NULs end the list, whether or not the text ended with a "|".
    if (!list.ends_with('\0'))
        list += '\0';
    list += '\0';
    return list;
}

std::string DefaultExtensionOf(const std::string& filterList, int index)
{
    // The pattern of filter n follows the (2n - 1)-th separator.
    size_t position = 0;
    for (int separators = 2 * std::max(index, 1) - 1; separators > 0; --separators) {
        position = filterList.find('\0', position);
        if (position == std::string::npos)
            return {};
        ++position;
    }
    std::string extension;
    bool inExtension = false;
    for (; position < filterList.size(); ++position) {
        const char character = filterList[position];
        if (character == '\0' || character == '|' || character == ';')
            break;
        if (character == '*' || character == '?') {
            extension.clear();
            inExtension = false;
        } else if (character == '.') {
            extension.clear();
            inExtension = true;
        } else if (inExtension) {
            extension += character;
        }
    }
    return extension;
}

void JoinSelection(std::string& names)
{
    const size_t end = names.find(std::string_view{"\0\0", 2});
    if (end == std::string::npos)
        return;
    std::replace(names.begin(), names.begin() + end, '\0', '|');
    names.resize(end);
}
