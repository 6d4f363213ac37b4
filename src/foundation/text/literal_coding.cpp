// The inside of the language's quoted literals: doubled quotes, <codes> and {repeat counts}.

#include <morvane/dynstr.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr char kQuote = '\'';
constexpr std::size_t kShortestCountedRun = 9;
constexpr const char* kDecimalDigits = "0123456789";

constexpr bool IsDecimalDigit(char character)
{
    return character >= '0' && character <= '9';
}

enum class ByteKind { Printable, Control, Lead };

ByteKind Classify(char byte)
{
    if (byte >= ' ' && byte <= '~')
        return ByteKind::Printable;
    wchar_t wide = 0;
    SetLastError(ERROR_SUCCESS);
    if (!MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NO_UNICODE_TRANSLATION)
            return ByteKind::Lead;
        return error == ERROR_SUCCESS ? ByteKind::Control : ByteKind::Printable;
    }
    WORD type = 0;
    const bool isControl = GetStringTypeW(CT_CTYPE1, &wide, 1, &type) && (type & C1_CNTRL);
    return isControl ? ByteKind::Control : ByteKind::Printable;
}

// The length of the decimal code or repeat count that starts at `text`, with its brackets; 0 when there is none.
std::size_t WellFormedCodeLength(const char* text)
{
    if ((text[0] != '<' && text[0] != '{') || !IsDecimalDigit(text[1]))
        return 0;
    const bool isGroup = text[0] == '<';
    const std::size_t closer = 1 + std::strspn(text + 1, isGroup ? "0123456789," : kDecimalDigits);
    return text[closer] == (isGroup ? '>' : '}') ? closer + 1 : 0;
}

class LiteralWriter {
public:
    LiteralWriter(DynStr& out, bool escapeAll) : out_(out), escapeAll_(escapeAll) {}

    void Write(const char* text)
    {
        while (*text)
            text = WriteItem(text);
        CloseGroup();
    }

private:
    // Answers where the next item starts.
    const char* WriteItem(const char* text)
    {
        const ByteKind kind = Classify(*text);
        if (kind != ByteKind::Printable) {
            WriteCode(*text);
            if (kind != ByteKind::Lead || text[1] == '\0')
                return CountRun(text);
            WriteCode(text[1]);
            return text + 2;
        }
        CloseGroup();
        if (const std::size_t length = escapeAll_ ? 0 : WellFormedCodeLength(text)) {
            out_.cat(text, length);
            return text + length;
        }
        const bool isSpecial = *text == kQuote || *text == '<' || *text == '{';
        out_.cat(*text, isSpecial ? 2 : 1);
        return CountRun(text);
    }

    // Follows the byte just written with a repeat count when it begins a long run.
    const char* CountRun(const char* text)
    {
        const char repeated[] = {*text, '\0'};
        const std::size_t run = text[1] == text[0] ? std::strspn(text, repeated) : 1;
        if (run < kShortestCountedRun)
            return text + 1;
        CloseGroup();
        out_.catf("{%u}", run);
        return text + run;
    }

    void WriteCode(unsigned char byte)
    {
        out_.cat(groupOpen_ ? ',' : '<');
        out_.catbase(byte, 16);
        groupOpen_ = true;
    }

    void CloseGroup()
    {
        if (groupOpen_)
            out_.cat('>');
        groupOpen_ = false;
    }

    DynStr& out_;
    bool escapeAll_;
    bool groupOpen_ = false;
};

class LiteralReader {
public:
    LiteralReader(DynStr& out, const char*& cursor) : out_(out), cursor_(cursor), start_(cursor) {}

    // True when a closing quote ended the literal.
    bool Read()
    {
        const bool closed = ReadItems();
        if (firstZero_)
            out_.trunc(*firstZero_);
        return closed;
    }

private:
    bool ReadItems()
    {
        while (const char character = *cursor_) {
            const bool isFirst = cursor_ == start_;
            const char next = *++cursor_;
            if ((character == kQuote || character == '<' || character == '{') && next == character) {
                ++cursor_;
                out_.cat(character);
            } else if (character == kQuote) {
                return true;
            } else if (character == '<' && IsDecimalDigit(next)) {
                if (!ReadGroup())
                    return false;
            } else if (character == '{' && IsDecimalDigit(next) && !isFirst) {
                if (!ReadRepeat())
                    return false;
            } else {
                out_.cat(character);
            }
        }
        return false;
    }

    bool ReadGroup()
    {
        do {
            const auto byte = static_cast<char>(Wsl$StrToLong(&cursor_));
            if (byte == '\0' && !firstZero_)
                firstZero_ = out_.length();
            out_.cat(byte, 1);
        } while (Pass(',') && IsDecimalDigit(*cursor_));
        return Pass('>');
    }

    bool ReadRepeat()
    {
        const long times = Wsl$StrToLong(&cursor_);
        if (times > 1 && !out_.empty())
            out_.cat(out_.view().back(), times - 1);
        return Pass('}');
    }

    bool Pass(char expected)
    {
        if (*cursor_ != expected)
            return false;
        ++cursor_;
        return true;
    }

    DynStr& out_;
    const char*& cursor_;
    const char* start_;
    std::optional<unsigned> firstZero_;
};

struct NumberForm {
    unsigned radix;
    std::size_t digits;
    bool hasSuffix;
};

NumberForm FormOf(const char* number)
{
    const auto isLetter = [](char character, char upper) {
        return character == upper || character == upper - 'A' + 'a';
    };
    const std::size_t run = std::strspn(number, "0123456789ABCDEFabcdef");
    if (isLetter(number[run], 'H'))
        return {16, run, true};
    if (isLetter(number[run], 'O') && std::strspn(number, "01234567") == run)
        return {8, run, true};
    if (const std::size_t bits = std::strspn(number, "01"); isLetter(number[bits], 'B'))
        return {2, bits, true};
    // A stray letter is passed as if it were a suffix.
    const std::size_t decimals = std::strspn(number, kDecimalDigits);
    return {10, decimals, decimals < run};
}

unsigned DigitValue(char digit)
{
    if (IsDecimalDigit(digit))
        return digit - '0';
    return 10 + digit - (digit >= 'a' ? 'a' : 'A');
}

} // namespace

void DynStr::BinaryToText(const char* text, int escapeAll)
{
    if (text)
        LiteralWriter(*this, escapeAll).Write(text);
}

int DynStr::TextToBinary(const char*& cursor)
{
    return cursor && LiteralReader(*this, cursor).Read();
}

int _TextToBinary(unsigned size, char* destination, const char** source)
{
    DynStr decoded;
    const int closed = decoded.TextToBinary(*source);
    decoded.maxcpy(size, destination);
    return closed;
}

long Wsl$StrToLong(const char** cursor)
{
    if (!cursor || !*cursor)
        return 0;
    const bool negative = **cursor == '-';
    const char* number = *cursor + (negative || **cursor == '+');
    if (!IsDecimalDigit(*number))
        return 0;

    const NumberForm form = FormOf(number);
    unsigned long value = 0;
    for (const char digit : std::string_view(number, form.digits))
        value = value * form.radix + DigitValue(digit);
    *cursor = number + form.digits + form.hasSuffix;
    return static_cast<long>(negative ? 0 - value : value);
}
