/*
 * Walks a FORMAT text once from left to right and yields either the range of each column or the
 * position of the first error. CheckListFormat runs one Checker, whose reading methods all advance
 * the same position, so a failure leaves it where reading stopped. Elements splits the text into
 * single columns and bracketed groups and hands each column to Column. Options that columns and
 * group trailers share go through CommonRun, which tells apart a run, an empty run and an error.
 * ColumnFormat::IsValidText judges a single column from the same result.
 */
#include "controls/list/format/format_check.h"

#include "controls/list/format/format_reading.h"
#include "controls/list/format/format_records.h"

namespace {

constexpr std::string_view Justifications = "LRCD";
constexpr std::string_view TreeLetters = "LR1BI";

class Checker {
public:
    explicit Checker(std::string_view text) : text_(text) {}

    // False at the first error, with the position standing where the check stood.
    bool Elements(FormatCheck& result)
    {
        while (at_ < text_.size()) {
            if (Peek() != '[') {
                if (!Column(result))
                    return false;
                continue;
            }
            ++at_;
            bool any = false;
            while (Peek() != ']') {
                // At the end of the text Peek gives NUL, which is not ']', so an unclosed bracket
                // still enters the loop and fails here.
                if (at_ >= text_.size() || !Column(result))
                    return false;
                any = true;
            }
            if (!any)
                return false;
            ++at_;
            if (Peek() == '(' && !Parenthesised())
                return false;
            // A group may go without options, so an empty run passes as well as a full one; an
            // error alone stops the check.
            if (!CommonRun().has_value())
                return false;
        }
        return true;
    }

    bool Column(FormatCheck& result)
    {
        const std::size_t start = at_;
        if (!ReadInteger(text_, at_))
            return false;
        if (at_ >= text_.size())
            return false;
        // The letter is matched as it stands, so lower case fails. The position moves on before
        // the test: for "20X" it is 3 when the check stops, and errorPosition becomes 4.
        if (Justifications.find(text_[at_++]) == std::string_view::npos)
            return false;
        if (Peek() == '(' && !Parenthesised())
            return false;
        bool seenE = false, seenB = false, seenZ = false, seenQ = false;
        for (;;) {
            const char c = UpperAt(text_, at_);
            bool ok = true;
            switch (c) {
            case 'E': ok = Once(seenE) && Colours(); break;
            case 'B': ok = Once(seenB) && Bracketed(true); break;
            case 'Z': ok = Once(seenZ) && Bracketed(false); break;
            case 'Q': ok = Once(seenQ) && Quoted(); break;
            case '/':
            case '?': ++at_; break;
            case '@': ok = Closed('@'); break;
            case '#': ok = Number(); break;
            // A run that reads nothing ends the column. In "20L30R" the digit 3 closes the first
            // column as the range 0 to 3, and Elements starts the next one there.
            default: {
                const std::optional<bool> read = CommonRun();
                if (!read)
                    return false;
                if (!*read) {
                    result.columns.emplace_back(start, at_);
                    return true;
                }
            }
            }
            if (!ok)
                return false;
        }
    }

    std::size_t Position() const { return at_; }

private:
    char Peek() const { return CharAt(text_, at_); }

    bool Expect(char c)
    {
        if (Peek() != c)
            return false;
        ++at_;
        return true;
    }

    // The letter is read; it may come once in a column.
    bool Once(bool& seen)
    {
        ++at_;
        return !std::exchange(seen, true);
    }

    // (n)
    bool Parenthesised()
    {
        ++at_;
        return ReadInteger(text_, at_) && Expect(')');
    }

    // E(c,c,c,c) with the letter read: at most four values, any of them empty.
    bool Colours()
    {
        if (!Expect('('))
            return false;
        // A comma or the closing parenthesis must follow each value, so "E(,,,)" passes with four
        // empty values, while a comma after the fourth is an error.
        for (int value = 0;; ++value) {
            ReadColour(text_, at_);
            if (Peek() == ')') {
                ++at_;
                return true;
            }
            if (value == 3 || !Expect(','))
                return false;
        }
    }

    // B(c) or Z(n) with the letter read; the value may be empty.
    bool Bracketed(bool colour)
    {
        if (!Expect('('))
            return false;
        if (colour)
            ReadColour(text_, at_);
        else
            ReadInteger(text_, at_);
        return Expect(')');
    }

    bool Quoted()
    {
        if (Peek() != '\'' && Peek() != '"')
            return false;
        const char quote = Peek();
        // A doubled quote is stepped over as a pair and does not close the text: 'it''s' is read
        // up to its last quote.
        for (++at_; at_ < text_.size(); ++at_) {
            if (text_[at_] != quote)
                continue;
            if (CharAt(text_, at_ + 1) != quote) {
                ++at_;
                return true;
            }
            ++at_;
        }
        return false;
    }

    // The opening character, and everything up to its closing one.
    bool Closed(char close)
    {
        const std::size_t end = text_.find(close, at_ + 1);
        if (end == std::string_view::npos) {
            // Without a closing character the whole rest counts as read, so the error is reported
            // just past the end of the text.
            at_ = text_.size();
            return false;
        }
        at_ = end + 1;
        return true;
    }

    bool Number()
    {
        ++at_;
        return ReadInteger(text_, at_) && Expect('#');
    }

    bool Tree()
    {
        ++at_;
        if (Peek() != '(')
            return true;
        for (++at_; Peek() != ')'; ++at_) {
            // The letters in the parentheses must be upper case, although the T before them may be
            // lower case.
            if (at_ >= text_.size() || TreeLetters.find(Peek()) == std::string_view::npos)
                return false;
        }
        ++at_;
        return true;
    }

    bool Header()
    {
        if (!Closed('~'))
            return false;
        if (Justifications.find(Peek()) != std::string_view::npos && Peek() != '\0')
            ++at_;
        return Peek() != '(' || Parenthesised();
    }

    // H, H(n), HB(c), HT(c) with the H not yet read.
    bool HeaderColours(bool& seenB, bool& seenT)
    {
        ++at_;
        switch (UpperAt(text_, at_)) {
        case '(': return Parenthesised();
        case 'B': return Once(seenB) && Bracketed(true);
        case 'T': return Once(seenT) && Bracketed(true);
        // A bare H is valid; the character after it is left for the next step of the run.
        default: return true;
        }
    }

    // A run of common options: true when it read anything, nothing at an error.
    std::optional<bool> CommonRun()
    {
        const std::size_t start = at_;
        bool seenB = false, seenT = false;
        for (;;) {
            bool ok = true;
            switch (UpperAt(text_, at_)) {
            case '|':
            case '_':
            case 'F':
            case 'M':
            case '*':
            case 'I':
            case 'J':
            case 'Y':
            case 'P': ++at_; break;
            case 'S':
                ++at_;
                ok = Peek() != '(' || Parenthesised();
                break;
            case 'T': ok = Tree(); break;
            case '~': ok = Header(); break;
            case 'H': ok = HeaderColours(seenB, seenT); break;
            default: return at_ != start;
            }
            if (!ok)
                return std::nullopt;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

FormatCheck CheckListFormat(std::string_view text)
{
    FormatCheck result;
    Checker checker{text};
    // An empty text is valid and has no columns. After an error the columns already found are
    // dropped, and adding 1 keeps errorPosition from being 0, the mark of a valid text.
    if (!checker.Elements(result)) {
        result.errorPosition = checker.Position() + 1;
        result.columns.clear();
    }
    return result;
}

bool ColumnFormat::IsValidText(std::string_view text)
{
    // A group around a single column also yields one range, so the bracket has to be refused
    // before the count is tested.
    if (text.empty() || text.front() == '[')
        return false;
    const FormatCheck check = CheckListFormat(text);
    return check.errorPosition == 0 && check.columns.size() == 1;
}
