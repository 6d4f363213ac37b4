#include <morvane/command_line.h>

#include "core/interfaces/object_support.h"
#include "core/stack/stack_text.h"

#include <morvane/value_stack.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char kQuote = '"';
// What ends a token that is not quoted.
constexpr std::string_view kNameEnders = " =";
constexpr std::string_view kValueEnders = " ";

class TokenReader {
public:
    explicit TokenReader(std::string_view text) : rest_(text) {}

    std::optional<std::string> Read(std::string_view enders)
    {
        SkipBlanks();
        if (rest_.empty())
            return std::nullopt;
        if (Pass(kQuote))
            return ReadQuoted();
        std::string token{rest_.substr(0, rest_.find_first_of(enders))};
        rest_.remove_prefix(token.size());
        return token;
    }

    bool PassEqualsSign()
    {
        SkipBlanks();
        return Pass('=');
    }

private:
    std::string ReadQuoted()
    {
        std::string token;
        while (!rest_.empty()) {
            const char character = rest_.front();
            rest_.remove_prefix(1);
            if (character == kQuote && !Pass(kQuote))
                break;
            token += character;
        }
        return token;
    }

    void SkipBlanks() { rest_.remove_prefix(std::min(rest_.find_first_not_of(' '), rest_.size())); }

    bool Pass(char expected)
    {
        const bool found = rest_.starts_with(expected);
        rest_.remove_prefix(found);
        return found;
    }

    std::string_view rest_;
};

std::string AsToken(std::string_view text, std::string_view enders)
{
    if (!text.empty() && text.front() != kQuote && text.find_first_of(enders) == std::string_view::npos)
        return std::string(text);
    std::string token{kQuote};
    for (const char character : text)
        token.append(character == kQuote ? 2 : 1, character);
    return token + kQuote;
}

class CommandEntry final : public Counted<ICommandEntry> {
public:
    CommandEntry(const char* name, const char* value)
        : name_(new CStringVal(name)), value_(value ? new CStringVal(value) : nullptr)
    {
    }

    IStringVal* MOR_CDECL GetValue() const override { return Linked(QueryValue()); }
    IStringVal* MOR_CDECL QueryValue() const override { return value_.get(); }
    IStringVal* MOR_CDECL GetName() const override { return Linked(QueryName()); }
    IStringVal* MOR_CDECL QueryName() const override { return name_.get(); }

private:
    InterfacePtr<IStringVal> name_;
    InterfacePtr<IStringVal> value_;
};

// The key is a string value in a lookup, and an entry when one is added. It may come from outside and carry no type
// information, so an entry is recognised by having the same table of operations as the element.
int HasSameName(const IInterface* key, const IInterface* element)
{
    const auto nameOf = [](const IInterface* entry) { return static_cast<const ICommandEntry*>(entry)->QueryName(); };
    if (!key || !element)
        return false;
    const bool keyIsEntry =
        std::memcmp(static_cast<const void*>(key), static_cast<const void*>(element), sizeof(void*)) == 0;
    return nameOf(element)->EqualsNoCaseI(keyIsEntry ? nameOf(key) : static_cast<const IStringVal*>(key));
}

class CommandLineObject final : public UniqueArrayObject<IParsedCommandLine> {
public:
    explicit CommandLineObject(std::string text) : text_(std::move(text))
    {
        TokenReader reader{text_.c_str()};
        while (const auto name = reader.Read(kNameEnders)) {
            const auto value = reader.PassEqualsSign() ? reader.Read(kValueEnders) : std::nullopt;
            const InterfacePtr<CommandEntry> entry{new CommandEntry(name->c_str(), value ? value->c_str() : nullptr)};
            if (!Array::Add(entry.get(), false))
                throw std::bad_alloc();
        }
        AddUse();
    }

    unsigned MOR_CDECL Release() override
    {
        const unsigned left = DropUse();
        return left == kUsesOfCursor ? DropUse() : left;
    }

    int MOR_CDECL First() override
    {
        cursor_ = 0;
        return More();
    }

    int MOR_CDECL Next() override
    {
        ++cursor_;
        return More();
    }

    int MOR_CDECL More() const override { return cursor_ < Items(); }
    ICommandEntry* MOR_CDECL GetCurrent() const override { return Linked(QueryCurrent()); }
    ICommandEntry* MOR_CDECL QueryCurrent() const override { return EntryAt(cursor_); }

    ICommandEntry* MOR_CDECL QueryCommand(const char* name) override
    {
        SetCompare(HasSameName);
        const CStringVal key{name};
        return EntryAt(UniqueArray::Find(&key));
    }

    ICommandEntry* MOR_CDECL GetCommand(const char* name) override { return Linked(QueryCommand(name)); }
    ICommandEntry* MOR_CDECL QueryCommandPopped() override { return QueryCommand(PopText().c_str()); }
    ICommandEntry* MOR_CDECL GetCommandPopped() override { return GetCommand(PopText().c_str()); }
    const char* MOR_CDECL GetText() const override { return text_.c_str(); }

private:
    static constexpr unsigned kUsesOfCursor = 1;

    ICommandEntry* EntryAt(unsigned index) const { return static_cast<ICommandEntry*>(Array::QueryElement(index)); }

    std::string text_;
    unsigned cursor_ = 0;
};

class EmptyCommandLine final : public Counted<ICommandLine> {
public:
    // The library's own use is not the callers' to drop.
    unsigned MOR_CDECL Release() override { return GetCount() == 0 ? GetUsage() : DropUse(); }

    int MOR_CDECL First() override { return 0; }
    int MOR_CDECL Next() override { return 0; }
    int MOR_CDECL More() const override { return 0; }
    ICommandEntry* MOR_CDECL GetCurrent() const override { return nullptr; }
    ICommandEntry* MOR_CDECL QueryCurrent() const override { return nullptr; }
    ICommandEntry* MOR_CDECL QueryCommand(const char*) override { return nullptr; }
    ICommandEntry* MOR_CDECL GetCommand(const char*) override { return nullptr; }
    ICommandEntry* MOR_CDECL GetCommandPopped() override { return QueryCommandPopped(); }
    const char* MOR_CDECL GetText() const override { return nullptr; }

    ICommandEntry* MOR_CDECL QueryCommandPopped() override
    {
        Mor$STACKpop();
        return nullptr;
    }
};

EmptyCommandLine emptyCommandLine;

} // namespace

IParsedCommandLine* GetParsedCommandLineMor()
{
    return NewOrNull<CommandLineObject>(PopText());
}

ICommandLine* GetParsedCommandLine(int useEmpty)
{
    if (!useEmpty)
        return GetParsedCommandLineMor();
    Mor$STACKpop();
    return Linked(&emptyCommandLine);
}

void AddCommand(IStringVal* out, const char* name, const char* value)
{
    std::string entry = out->Length() == 0 ? "" : " ";
    entry += AsToken(name ? name : "", kNameEnders);
    if (value)
        entry.append(" = ").append(AsToken(value, kValueEnders));
    out->AppendValueS(entry.c_str());
}

void AddCommandMor(IStringVal* out, int nameOnly)
{
    const std::string name = PopText();
    AddCommand(out, name.c_str(), nameOnly ? nullptr : PopText().c_str());
}
