// One line of text laid out for display, also in right-to-left and other complex scripts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Uniscribe does the work where there is one, and GetCharacterPlacement elsewhere. Indexes count characters in the
// order in which they were typed, and x runs from the left end of the text.
class ScriptText {
public:
    ScriptText() = default;
    ScriptText(const ScriptText&) = delete;
    ScriptText& operator=(const ScriptText&) = delete;
    ~ScriptText() { Clear(); }

    // Lays out an edit window's text in the font and reading order of the DC, which may be null for the window's own.
    void Analyse(HWND edit, HDC dc, bool passwordField);
    // Analyses unless that would make the same layout again: the window shows the same text, and the DC is the one
    // laid out in, with the same font and reading order.
    void Update(HWND edit, HDC dc, bool passwordField);
    void Clear();

    int Length() const { return cells_.size(); }
    int TextWidth() const { return width_; }
    // The position after the last such character (0 stands for '.'), else after the last digit, else 0.
    int FindLastChar(char character) const;
    // The character under x, and 1 when x lies in its trailing half.
    void XToChar(int x, int& index, int& trailing) const;
    // -1 for a character that does not exist.
    int CharEdgeX(int index, bool trailing) const;
    int CharToX(int caret) const;
    // The DC must be the one that the text was analysed with.
    void Draw(HDC dc, int x, int y, bool grey, const RECT* clip) const;

    // Lays out as on a system without Uniscribe.
    bool withoutUniscribe = false;

private:
    struct ScriptCell {
        // Uniscribe's edges are read when they are first asked for: most layouts are asked for a few of them only.
        mutable int LeadX = 0;
        mutable int TrailX = 0;
        mutable bool EdgesRead = false;
        WORD CharType1 = 0; // the CT_CTYPE1 flags
        BYTE CharType2 = 0; // the low byte of the CT_CTYPE2 class

        bool IsDigit() const { return (CharType1 & C1_DIGIT) != 0; }
        bool RightToLeft() const { return CharType2 == C2_RIGHTTOLEFT; }
    };

    // What a layout depends on besides the text.
    struct Setting {
        HDC dc = nullptr;
        HGDIOBJ font = nullptr;
        UINT readingOrder = 0;
        bool uniscribe = false;
        wchar_t mask = 0;

        bool operator==(const Setting&) const = default;
    };

    Setting SettingOf(HDC dc, wchar_t mask) const;
    // The text as it is laid out: a password field shows its mask character for each of its characters.
    static std::wstring ShownText(HWND edit, wchar_t mask);
    static wchar_t MaskOf(HWND edit, bool passwordField);
    void Lay(std::wstring shown, HWND edit, HDC dc, wchar_t mask);
    // With its edges, from the analysis where there is one.
    const ScriptCell& Cell(int index) const;
    void ClassifyCharacters();
    bool AnalyseWithUniscribe(HDC dc, bool password);
    // Takes the width of the text from a successful analysis.
    void FillFromAnalysis();
    void AnalyseWithPlacement(HDC dc);
    void FillFromPlacement(const std::vector<UINT>& order);

    Setting setting_;
    std::wstring text_;
    std::vector<ScriptCell> cells_;
    int width_ = 0;
    void* Analysis = nullptr; // Uniscribe's
    std::wstring glyphs_;     // without it, in the order of display
    std::vector<int> advances_;
};
