#include "window/services/programs/command_split.h"

#include <morvane/collation.h>
#include <morvane/file_names.h>
#include <morvane/os_files.h>

namespace {

constexpr std::string_view kUncPrefix = "\\\\";
// A network name has a server and a share before its path.
constexpr int kUncSeparators = 2;

bool IsDirectory(const std::string& name)
{
    unsigned long attributes = 0;
    return __OsGetFileAttributes(name.c_str(), &attributes) == ERROR_SUCCESS &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string_view SkipBlanks(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

std::string WithoutTrailingBlanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Walks the command up to the first boundary that does not end a directory on disk.
class CommandWalk {
public:
    explicit CommandWalk(std::string_view command) : text{SkipBlanks(command)} {}

    DWORD Run(SplitCommand& split)
    {
        if (text.starts_with(kUncPrefix)) {
            token = kUncPrefix;
            position = kUncPrefix.size();
            separatorsToCome = kUncSeparators;
            previous = '\\';
        }
        while (position < text.size()) {
            const char character = text[position++];
            if (const DWORD error = Take(character))
                return error;
            previous = character;
            if (boundary && !PassDirectory())
                break;
        }
        if (!boundary && (quoted || separatorsToCome > 0))
            return ERROR_INVALID_NAME;
        return Finish(split);
    }

private:
    DWORD Take(char character)
    {
        boundary = false;
        const bool afterClosingQuote = std::exchange(justClosed, false);
        if (quoted) {
            if (character == '"') {
                quoted = false;
                justClosed = true;
                splitPoint = token.size();
            } else {
                token += character;
            }
        } else if (character == '"') {
            if (position == 1 || previous == '\\')
                quoted = true;
            else
                boundary = true;
        } else if (character == ' ') {
            if (afterClosingQuote)
                boundary = true;
            else
                token += character;
        } else if (character == '\\' && separatorsToCome > 0) {
            if (previous == '\\')
                return ERROR_INVALID_NAME;
            --separatorsToCome;
            token += character;
        } else if (character == '\\' && !token.empty() && previous != ':') {
            boundary = true;
        } else {
            token += character;
        }
        return ERROR_SUCCESS;
    }

    // A directory that exists lets the walk go on past the boundary, which is consumed.
    bool PassDirectory()
    {
        if (!IsDirectory(token))
            return false;
        token += '\\';
        splitPoint = token.size();
        boundary = false;
        return true;
    }

    DWORD Finish(SplitCommand& split) const
    {
        // The walk stopped after the boundary character, or at the end of the text.
        const std::string_view rest = text.substr(position);
        const size_t blank = token.find(' ', splitPoint);
        if (blank != token.npos) {
            split.program = token.substr(0, blank);
            split.arguments = WithoutTrailingBlanks(std::string{SkipBlanks(std::string_view{token}.substr(blank + 1))} +
                                                    std::string{boundary ? text.substr(position - 1) : rest});
            return ERROR_SUCCESS;
        }
        if (previous == '\\')
            return ERROR_PATH_NOT_FOUND;
        split.program = token;
        split.arguments = WithoutTrailingBlanks(std::string{SkipBlanks(rest)});
        return ERROR_SUCCESS;
    }

    std::string_view text;
    std::string token;
    size_t position = 0;
    size_t splitPoint = 0;
    int separatorsToCome = 0;
    char previous = 0;
    bool quoted = false;
    bool justClosed = false;
    bool boundary = false;
};

bool IsDriveName(const ParsedFileName& parts)
{
    return parts.share[0] != '\0' && parts.share[1] == ':';
}

} // namespace

DWORD SplitCommandLine(std::string_view command, SplitCommand& split)
{
    split = {};
    return CommandWalk{command}.Run(split);
}

bool MakeExecutableName(std::string& program)
{
    const size_t dot = program.find_last_of(".:\\");
    if (dot == program.npos || program[dot] != '.') {
        program += ".exe";
        return true;
    }
    return CollatedCompareNoCase(program.c_str() + dot, ".exe") == 0;
}

DWORD QualifyProgramPath(std::string& program)
{
    if (program.find_first_of(":\\") == program.npos)
        return ERROR_SUCCESS;
    ParsedFileName parts;
    if (WslUtil$ParseFileName(program.c_str(), &parts)) {
        const std::string path = std::string{parts.share} + parts.directory + '\\' + parts.file;
        program = IsDriveName(parts) ? path : std::string{parts.computer} + '\\' + path;
    }
    unsigned long attributes = 0;
    if (const OsError error = __OsGetFileAttributes(program.c_str(), &attributes))
        return error;
    return attributes & FILE_ATTRIBUTE_OFFLINE ? ERROR_FILE_OFFLINE : ERROR_SUCCESS;
}
