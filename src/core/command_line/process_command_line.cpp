// COMMAND and SETCOMMAND.

#include <morvane/command_line.h>

#include "core/stack/stack_text.h"

#include <morvane/collation.h>
#include <morvane/file_names.h>
#include <morvane/os_files.h>
#include <morvane/synchro.h>
#include <morvane/system.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kQuote = '"';
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

std::string_view AfterWhiteSpace(std::string_view text)
{
    return text.substr(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
}

// Takes one parameter, and the separator behind it, off the front of the text.
std::string TakeParameter(std::string_view& text)
{
    std::string parameter;
    bool quoted = false;
    for (text = AfterWhiteSpace(text); !text.empty(); text.remove_prefix(1)) {
        const char character = text.front();
        if (text.starts_with("\"\"")) {
            parameter += kQuote;
            text.remove_prefix(1);
        } else if (character == kQuote) {
            quoted = !quoted;
        } else if (!quoted && (character == ',' || kWhiteSpace.find(character) != std::string_view::npos)) {
            break;
        } else {
            parameter += character;
        }
    }
    text = AfterWhiteSpace(text);
    text.remove_prefix(text.starts_with(','));
    return parameter;
}

std::string ProgramPath()
{
    // A path that does not fit is cut to the buffer, with or without a terminating zero in its last byte.
    char path[MAX_PATH];
    const DWORD copied = GetModuleFileNameA(Wsl$GetAppInstance(), path, sizeof path);
    return {path, strnlen(path, copied)};
}

ParsedFileName Qualified(const std::string& name)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    ParsedFileName parts;
    WslUtil$ParseFileName(length != 0 && length < MAX_PATH ? full : name.c_str(), &parts);
    return parts;
}

bool NamesTheProgram(std::string name)
{
    if (name.find('.', name.find_last_of("\\:") + 1) == std::string::npos)
        name += ".exe";
    if (!__OsFileExists(name.c_str()))
        return false;
    const ParsedFileName given = Qualified(name);
    const ParsedFileName program = Qualified(ProgramPath());
    return CollatedCompareNoCase(given.computer, program.computer) == 0 &&
           CollatedCompareNoCase(given.share, program.share) == 0 &&
           CollatedCompareNoCase(given.directory, program.directory) == 0 &&
           CollatedCompareNoCase(given.file, program.file) == 0;
}

// The index that an argument stands for: digits after leading zeros, or nothing but zeros.
std::optional<long> IndexIn(const std::string& argument)
{
    if (argument[0] < '0' || argument[0] > '9')
        return std::nullopt;
    const std::size_t significant = argument.find_first_not_of('0');
    if (significant == std::string::npos)
        return 0;
    const long index = std::strtol(argument.c_str() + significant, nullptr, 10);
    return index == 0 ? std::nullopt : std::optional{index};
}

class ProcessCommandLine {
public:
    void Set(std::string_view text)
    {
        const SpinGuard guard{lock_};
        Store(text);
    }

    std::string Answer(std::string_view argument)
    {
        const SpinGuard guard{lock_};
        if (!isSet_)
            Store(GetCommandLineA());
        if (!isParsed_)
            CommandLineSplit();
        return argument.empty() ? text_ : LookUp(std::string(AfterWhiteSpace(argument)));
    }

private:
    void KeepText(std::string_view text) { text_ = text.empty() ? std::string() : ' ' + std::string(text); }

    void Store(std::string_view text)
    {
        mayNameProgram_ = !isSet_;
        KeepText(AfterWhiteSpace(text));
        parameters_.clear();
        isSet_ = true;
        isParsed_ = false;
    }

    void CommandLineSplit()
    {
        if (std::string_view rest = text_; mayNameProgram_ && !rest.empty() && NamesTheProgram(TakeParameter(rest)))
            KeepText(rest);
        for (std::string_view rest = text_; !rest.empty();)
            parameters_.push_back(TakeParameter(rest));
        isParsed_ = true;
    }

    std::string LookUp(const std::string& argument) const
    {
        if (const std::optional<long> index = IndexIn(argument)) {
            if (*index == 0)
                return ProgramPath();
            return static_cast<unsigned long>(*index) <= parameters_.size() ? parameters_[*index - 1] : "";
        }
        return argument.starts_with('/') ? Flag(argument) : ValueOf(argument);
    }

    std::string Flag(const std::string& flag) const
    {
        for (const std::string& parameter : parameters_) {
            if (CollatedCompareNoCase(parameter.c_str(), flag.c_str()) == 0)
                return parameter.substr(1);
        }
        return "";
    }

    std::string ValueOf(const std::string& name) const
    {
        const std::size_t length = name.size();
        for (const std::string& parameter : parameters_) {
            if (parameter.size() > length && parameter[length] == '=' &&
                CollatedCompareBytesNoCase(parameter.data(), name.data(), length) == 0)
                return parameter.substr(length + 1);
        }
        return "";
    }

    SpinWord lock_ = 0;
    std::string text_; // a blank and the command line, or empty
    std::vector<std::string> parameters_;
    bool isSet_ = false;
    bool isParsed_ = false;
    bool mayNameProgram_ = false; // true of the first command line only
};

ProcessCommandLine commandLine;

} // namespace

void Mor$COMMAND(int omitted)
{
    const std::string argument = PopClipped();
    PushText(commandLine.Answer(omitted ? "" : argument.c_str()));
}

void Mor$SETCOMMAND()
{
    commandLine.Set(PopClipped().c_str());
}
