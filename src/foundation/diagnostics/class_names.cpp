// The toolchain's mangled names of classes, members and operators.
#include "foundation/diagnostics/demangle.h"

#include <cctype>
#include <optional>

namespace {

// Garbled names must not recurse without end.
constexpr int deepestType = 12;
constexpr std::size_t typeRoom = 296;

struct OperatorCode {
    std::string_view code;
    std::string_view symbol;
};

constexpr OperatorCode operatorCodes[] = {
    {"aa", "&&"}, {"ad", "&"}, {"as", "="},  {"cl", "()"}, {"cm", ","},   {"co", "~"},  {"dl", "delete"}, {"dv", "/"},
    {"eq", "=="}, {"er", "^"}, {"ge", ">="}, {"gt", ">"},  {"le", "<="},  {"lt", "<"},  {"ls", "<<"},     {"md", "%"},
    {"mi", "-"},  {"ml", "*"}, {"mm", "--"}, {"mu", "*"},  {"ne", "!="},  {"nt", "!"},  {"nw", "new"},    {"oo", "||"},
    {"or", "|"},  {"pl", "+"}, {"pp", "++"}, {"rf", "->"}, {"rm", "->*"}, {"rs", ">>"}, {"vc", "[]"},
};

std::optional<std::string_view> OperatorSymbol(std::string_view code)
{
    for (const auto& [letters, symbol] : operatorCodes) {
        if (letters == code)
            return symbol;
    }
    return std::nullopt;
}

bool IsDigit(char character)
{
    return std::isdigit(static_cast<unsigned char>(character));
}

class ClassParser {
public:
    explicit ClassParser(std::string_view name, int depth = 0) : rest{name}, depth{depth} {}

    bool Parse(DemangleBuffer& out);
    bool ParseType(DemangleBuffer& out);
    // Types up to the end of the text, printed with the separator between them.
    bool ParseTypeList(DemangleBuffer& out, std::string_view separator);
    bool AtEnd() const { return rest.empty(); }

private:
    std::optional<std::string_view> ReadLength();
    bool PrintQualifier(DemangleBuffer& out, std::string_view qualifier);
    bool ParseBase(DemangleBuffer& out, std::string_view modifiers);
    bool ParseBaseName(DemangleBuffer& base, bool& isFunction);
    bool ParseQualifiedName(DemangleBuffer& base);
    bool ParseSignedInteger(DemangleBuffer& base, char sign);
    bool ParseArray(DemangleBuffer& base);
    bool ParseFunction(DemangleBuffer& base);
    bool PrintFinal(DemangleBuffer& out, std::string_view final, std::string_view className);

    std::string_view rest;
    int depth;
};

std::optional<std::string_view> ClassParser::ReadLength()
{
    return TakeCountedName(rest);
}

// A qualifier may carry template arguments after "%$t".
bool ClassParser::PrintQualifier(DemangleBuffer& out, std::string_view qualifier)
{
    const std::size_t arguments = qualifier.find("%$t");
    out.Append(qualifier.substr(0, arguments));
    if (arguments == std::string_view::npos)
        return true;
    if (depth >= deepestType)
        return false;
    out.Append("<");
    ClassParser inner{qualifier.substr(arguments + 3), depth + 1};
    if (!inner.ParseTypeList(out, ","))
        return false;
    out.Append(">");
    return true;
}

bool ClassParser::ParseTypeList(DemangleBuffer& out, std::string_view separator)
{
    for (bool first = true; !rest.empty(); first = false) {
        if (!first)
            out.Append(separator);
        if (!ParseType(out))
            return false;
    }
    return true;
}

bool ClassParser::ParseType(DemangleBuffer& out)
{
    if (++depth > deepestType)
        return false;
    std::size_t count = 0;
    while (count < rest.size() && std::string_view{"PRCV"}.find(rest[count]) != std::string_view::npos)
        ++count;
    const std::string_view modifiers = rest.substr(0, count);
    rest.remove_prefix(count);
    const bool parsed = ParseBase(out, modifiers);
    --depth;
    return parsed;
}

// "Q" and a digit: that many names, joined by "::".
bool ClassParser::ParseQualifiedName(DemangleBuffer& base)
{
    if (rest.empty())
        return false;
    const char digit = rest[0];
    rest.remove_prefix(1);
    if (digit < '1' || digit > '9') {
        base.Append("?");
        return true;
    }
    for (int part = 0; part < digit - '0'; ++part) {
        const auto name = ReadLength();
        if (!name)
            return false;
        if (part > 0)
            base.Append("::");
        if (!PrintQualifier(base, *name))
            return false;
    }
    return true;
}

// "S" or "U" before the letter of a char, short, long or int.
bool ClassParser::ParseSignedInteger(DemangleBuffer& base, char sign)
{
    if (rest.empty() || std::string_view{"csli"}.find(rest[0]) == std::string_view::npos)
        return false;
    base.Append(sign == 'S' ? "signed " : "unsigned ");
    return ParseBase(base, {});
}

// "A", the bound, "_" and the type of the elements.
bool ClassParser::ParseArray(DemangleBuffer& base)
{
    std::size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits]))
        ++digits;
    const std::string_view bound = rest.substr(0, digits);
    rest.remove_prefix(digits);
    if (rest.empty() || rest[0] != '_')
        return false;
    rest.remove_prefix(1);
    if (!ParseType(base))
        return false;
    base.Append("[").Append(bound).Append("]");
    return true;
}

// "F", the parameters, which are read and not shown, "_" and the result.
bool ClassParser::ParseFunction(DemangleBuffer& base)
{
    char ignored[typeRoom];
    while (!rest.empty() && rest[0] != '_') {
        DemangleBuffer skipped{ignored, sizeof ignored};
        if (!ParseType(skipped))
            return false;
    }
    if (rest.empty())
        return false;
    rest.remove_prefix(1);
    return ParseType(base);
}

// The base type that the letter at the start of `rest` stands for, which is read. Answers false for a garbled name.
bool ClassParser::ParseBaseName(DemangleBuffer& base, bool& isFunction)
{
    const char code = rest[0];
    if (IsDigit(code)) {
        const auto name = ReadLength();
        return name && PrintQualifier(base, *name);
    }
    rest.remove_prefix(1);
    switch (code) {
    case 'Q': return ParseQualifiedName(base);
    case 'S':
    case 'U': return ParseSignedInteger(base, code);
    case 'c': base.Append("char"); break;
    case 's': base.Append("short"); break;
    case 'l': base.Append("long"); break;
    case 'i': base.Append("int"); break;
    case 'v': base.Append("void"); break;
    case 'f': base.Append("float"); break;
    case 'd': base.Append("double"); break;
    case 'r': base.Append("long double"); break;
    case 'e': base.Append("..."); break;
    case '0': base.Append("struct"); break;
    case 'M':
        if (!ParseType(base))
            return false;
        base.Append("::*");
        break;
    case 'A': return ParseArray(base);
    case 'F': return isFunction = ParseFunction(base);
    default: break;
    }
    return true;
}

// A function's modifiers belong to what points at it.
void PrintFunctionPointer(DemangleBuffer& out, const char* function, std::string_view modifiers)
{
    out.Append(function).Append(" (");
    for (auto letter = modifiers.rbegin(); letter != modifiers.rend(); ++letter)
        out.Append(*letter == 'P' ? "*" : *letter == 'R' ? "&" : *letter == 'C' ? " const" : " volatile");
    out.Append(")(<profile>)");
}

// The run of const and volatile after the last pointer or reference goes before the base.
void PrintModified(DemangleBuffer& out, const char* base, std::string_view modifiers)
{
    const std::size_t lastIndirection = modifiers.find_last_of("PR");
    const std::size_t leading = lastIndirection == std::string_view::npos ? 0 : lastIndirection + 1;
    const std::string_view before = modifiers.substr(leading);
    const std::string_view after = modifiers.substr(0, leading);
    for (auto letter = before.rbegin(); letter != before.rend(); ++letter)
        out.Append(*letter == 'C' ? "const " : "volatile ");
    out.Append(base);
    for (auto letter = after.rbegin(); letter != after.rend(); ++letter) {
        if (*letter == 'P' || *letter == 'R') {
            if (out.EndsWithWord())
                out.Append(" ");
            out.Append(*letter == 'P' ? "*" : "&");
        } else {
            out.Append(*letter == 'C' ? " const" : " volatile");
        }
    }
}

bool ClassParser::ParseBase(DemangleBuffer& out, std::string_view modifiers)
{
    if (rest.empty())
        return false;
    char storage[typeRoom];
    DemangleBuffer base{storage, sizeof storage};
    bool isFunction = false;
    if (!ParseBaseName(base, isFunction))
        return false;
    if (isFunction)
        PrintFunctionPointer(out, base.text, modifiers);
    else
        PrintModified(out, base.text, modifiers);
    return true;
}

bool ClassParser::PrintFinal(DemangleBuffer& out, std::string_view final, std::string_view className)
{
    const bool endsInMark = final.size() >= 4 && final.ends_with("__");
    if (final == "__DtDel$")
        return out.Append("operator delete"), true;
    if (final == "ct__" || final == "dt__") {
        if (className.empty())
            return out.Append(final), true;
        return out.Append(final[0] == 'd' ? "~" : "").Append(className), true;
    }
    if (endsInMark && final.size() == 4) {
        const auto symbol = OperatorSymbol(final.substr(0, 2));
        return out.Append(symbol ? "operator " : "").Append(symbol.value_or(final)), true;
    }
    if (endsInMark && final.size() == 5 && final[0] == 'a') {
        const auto symbol = OperatorSymbol(final.substr(1, 2));
        if (!symbol)
            return out.Append(final), true;
        return out.Append("operator ").Append(*symbol).Append("="), true;
    }
    if (endsInMark && final.size() > 4 && final.starts_with("op")) {
        out.Append("operator ");
        ClassParser type{final.substr(2, final.size() - 4), depth + 1};
        return type.ParseType(out) && type.AtEnd();
    }
    out.Append(final);
    return true;
}

bool ClassParser::Parse(DemangleBuffer& out)
{
    std::string_view className;
    while (!rest.empty() && IsDigit(rest[0])) {
        const auto qualifier = ReadLength();
        if (!qualifier)
            return false;
        if (rest.starts_with("__"))
            rest.remove_prefix(2);
        else if (rest.starts_with("$"))
            rest.remove_prefix(1);
        else
            return false;
        if (rest.empty())
            return false;
        if (!PrintQualifier(out, *qualifier))
            return false;
        out.Append("::");
        className = qualifier->substr(0, qualifier->find("%$t"));
    }

    const std::string_view final = rest.substr(0, rest.find('@'));
    rest.remove_prefix(final.size());
    if (final.empty() || !PrintFinal(out, final, className))
        return false;
    if (rest.empty())
        return true;

    rest.remove_prefix(1);
    bool isConst = false;
    bool isVolatile = false;
    while (!rest.empty() && rest[0] != 'F') {
        if ((rest[0] != 'C' && rest[0] != 'V') || className.empty())
            return false;
        (rest[0] == 'C' ? isConst : isVolatile) = true;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return false;
    rest.remove_prefix(1);
    out.Append("(");
    if (rest.empty())
        out.Append("void");
    if (!ParseTypeList(out, ","))
        return false;
    out.Append(")");
    if (isConst)
        out.Append(" const");
    if (isVolatile)
        out.Append(" volatile");
    return true;
}

} // namespace

std::optional<std::string_view> TakeCountedName(std::string_view& text)
{
    std::size_t digits = 0;
    std::size_t length = 0;
    while (digits < text.size() && IsDigit(text[digits])) {
        length = length * 10 + (text[digits++] - '0');
        if (length > text.size())
            return std::nullopt;
    }
    if (digits == 0 || length == 0 || length > text.size() - digits)
        return std::nullopt;
    const std::string_view name = text.substr(digits, length);
    text.remove_prefix(digits + length);
    return name;
}

bool DemangleBuffer::EndsWithWord() const
{
    if (length == 0)
        return false;
    const auto last = static_cast<unsigned char>(text[length - 1]);
    return std::isalnum(last) || last == '_';
}

void DemangleName(const char* mangled, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    const std::string_view name = mangled ? mangled : "";
    DemangleBuffer out{buffer, size};
    ClassParser parser{name};
    if (!parser.Parse(out))
        DemangleBuffer{buffer, size}.Append(name);
}
