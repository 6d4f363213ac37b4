// The language's mangled names: base, optional "_@_" qualifiers, then "@F" and the parameters.
#include "foundation/diagnostics/demangle.h"

#include <cctype>
#include <optional>

namespace {

constexpr std::string_view qualifierMark = "_@_";
// Procedure types nest; a garbled name must not nest deeper than the stack of a failing thread allows.
constexpr int deepestProcedureType = 12;

struct TypeName {
    std::string_view code;
    std::string_view text;
};

constexpr TypeName twoLetterTypes[] = {
    {"Bi", "VIEW"},    {"Bf", "FILE"},    {"Bb", "BLOB"},        {"Bk", "KEY"},     {"Bq", "QUEUE"},
    {"Br", "REPORT"},  {"Bw", "WINDOW"},  {"Ba", "APPLICATION"}, {"Bu", "VARIANT"}, {"Bv", "???"},
    {"b4", "BFLOAT4"}, {"b8", "BFLOAT8"}, {"bd", "DATE"},        {"bt", "TIME"},    {"Uc", "BYTE"},
    {"Us", "USHORT"},  {"Ul", "ULONG"},   {"sb", "STRING"},      {"sc", "CSTRING"}, {"sp", "PSTRING"},
    {"sa", "ASTRING"}, {"sw", "BSTRING"},
};

constexpr TypeName oneLetterTypes[] = {
    {"l", "LONG"},    {"d", "REAL"},  {"f", "SREAL"}, {"e", "DECIMAL"}, {"p", "PDECIMAL"},
    {"c", "CSTRING"}, {"v", "GROUP"}, {"g", "GROUP"}, {"u", "?"},
};

class LanguageParser {
public:
    explicit LanguageParser(std::string_view name) : rest{name} {}

    bool Parse(DemangleBuffer& out, bool isMethod);

private:
    std::optional<std::string_view> ReadLength();
    // Answers false when the parse fails; an empty type at the end leaves `ended` set.
    bool ReadType(std::string_view& type, bool& ended);
    bool ReadParameter(DemangleBuffer& out, bool& ended);
    bool SkipParameters();

    std::string_view rest;
    bool raw = false;
    int depth = 0;
};

std::optional<std::string_view> LanguageParser::ReadLength()
{
    return TakeCountedName(rest);
}

bool LanguageParser::ReadType(std::string_view& type, bool& ended)
{
    type = {};
    if (rest.empty()) {
        ended = true;
        return true;
    }
    if (std::isdigit(static_cast<unsigned char>(rest[0]))) {
        const auto named = ReadLength();
        type = named.value_or(std::string_view{});
        return named.has_value();
    }
    const char code = rest[0];
    if (code == 'F') {
        rest.remove_prefix(1);
        type = "PROCTYPE";
        return SkipParameters();
    }
    if (code == 'B' || code == 'b' || code == 'U' || code == 's') {
        for (const auto& [letters, text] : twoLetterTypes) {
            if (rest.starts_with(letters)) {
                type = text;
                rest.remove_prefix(2);
                return true;
            }
        }
        if (code != 's')
            return false;
        type = "SHORT";
        rest.remove_prefix(1);
        return true;
    }
    rest.remove_prefix(1);
    for (const auto& [letter, text] : oneLetterTypes) {
        if (letter[0] == code) {
            type = text;
            raw = raw || code == 'c' || code == 'v';
        }
    }
    return true;
}

// The parameters of a procedure type, up to the '_' that ends them.
bool LanguageParser::SkipParameters()
{
    if (depth >= deepestProcedureType)
        return false;
    ++depth;
    const bool wasRaw = raw;
    char scratch[64];
    while (!rest.empty() && rest[0] != '_') {
        DemangleBuffer ignored{scratch, sizeof scratch};
        bool ended = false;
        if (!ReadParameter(ignored, ended) || ended)
            return false;
    }
    --depth;
    raw = wasRaw;
    if (rest.empty())
        return false;
    rest.remove_prefix(1);
    return true;
}

bool LanguageParser::ReadParameter(DemangleBuffer& out, bool& ended)
{
    char mode = 0;
    if (!rest.empty() && (rest[0] == 'R' || rest[0] == 'O' || rest[0] == 'P'))
        mode = rest[0], rest.remove_prefix(1);
    int dimensions = 0;
    while (!rest.empty() && rest[0] == 'A')
        ++dimensions, rest.remove_prefix(1);
    std::string_view type;
    if (!ReadType(type, ended))
        return false;
    const bool byAddress = (mode == 'R' || mode == 'P') && type != "ASTRING" && type != "BSTRING";
    if (mode == 'O' || mode == 'P')
        out.Append("<");
    if (byAddress)
        out.Append("*");
    out.Append(type);
    if (dimensions > 0) {
        out.Append("[");
        for (int comma = 1; comma < dimensions; ++comma)
            out.Append(",");
        out.Append("]");
    }
    if (mode == 'O' || mode == 'P')
        out.Append(">");
    return true;
}

bool LanguageParser::Parse(DemangleBuffer& out, bool isMethod)
{
    const std::size_t baseEnd = std::min(rest.find('@'), rest.find(qualifierMark));
    const std::string_view base = rest.substr(0, baseEnd);
    if (base.empty())
        return false;
    rest.remove_prefix(base.size());

    std::string_view q1, q2;
    if (rest.starts_with(qualifierMark)) {
        rest.remove_prefix(qualifierMark.size());
        const std::size_t q1End = rest.find(qualifierMark);
        if (q1End == std::string_view::npos || rest.substr(0, q1End).find('@') != std::string_view::npos)
            return false;
        q1 = rest.substr(0, q1End);
        rest.remove_prefix(q1End + qualifierMark.size());
        q2 = rest.substr(0, rest.find('@'));
        rest.remove_prefix(q2.size());
        if (q1.empty() || q2.empty())
            return false;
    }

    std::string_view owner = q1;
    const bool hasSignature = !rest.empty();
    if (hasSignature) {
        if (!rest.starts_with("@F"))
            return false;
        rest.remove_prefix(2);
        if (isMethod || !q1.empty()) {
            const auto element = ReadLength();
            if (!element || (!q1.empty() && element->size() != q1.size()))
                return false;
            if (q1.empty())
                owner = *element;
        }
    }

    if (!q2.empty())
        out.Append(q2).Append(".");
    if (!owner.empty())
        out.Append(owner).Append(".");
    out.Append(base);

    bool first = true;
    bool ended = false;
    while (!rest.empty() && !ended) {
        out.Append(first ? "(" : ",");
        first = false;
        if (!ReadParameter(out, ended))
            return false;
    }
    if (!first)
        out.Append(")");
    if (raw)
        out.Append(",RAW");
    return true;
}

} // namespace

void DemangleLanguageName(const char* mangled, char* buffer, std::size_t size, bool isMethod)
{
    if (!buffer || size == 0)
        return;
    const std::string_view name = mangled ? mangled : "";
    DemangleBuffer out{buffer, size};
    LanguageParser parser{name};
    if (!parser.Parse(out, isMethod))
        DemangleBuffer{buffer, size}.Append(name);
}
