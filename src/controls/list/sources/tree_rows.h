// The outline of a tree column. It wraps the list's source and shows only the rows that no contracted row hides;
// rows of this source are visible rows, those of the wrapped one real rows.
#pragma once

#include <morvane/list_contents.h>

#include <windows.h>

#include <cstdint>
#include <vector>

// How one row is drawn: bit k-1 for a line at level k, up to the row's own level, and these.
using TreeWord = std::uint32_t;
namespace TreeBit {
enum : TreeWord {
    Lines = 0x1FFFFFFF,
    Expanded = 0x20000000,
    Contracted = 0x40000000,
    Box = Expanded | Contracted,
    LastOfLevel = 0x80000000,
};
} // namespace TreeBit

// The options of T(...) that the outline heeds.
namespace TreeOption {
enum : unsigned {
    NoLines = 0x40000,     // L
    NoBoxes = 0x80000,     // B
    NoIndent = 0x100000,   // I
    NoRootLines = 0x400000 // R
};
} // namespace TreeOption

int TreeLevelCount(TreeWord word);
// The word of row r mod 3 of a tree column that has no outline yet: none, then levels 1 and 2, expanded and last.
TreeWord TreeSampleWord(int row);
// From the word and level of the next row. A negative level is a contracted row's.
TreeWord TreeRowWord(TreeWord below, int level, int belowLevel, int row);
bool TreeLinesShown(unsigned options, int level);

// Where a point of a tree cell lies, in the numbers of the list's hit zones.
enum class TreeZone { ExpandBox = 3, Indent = 4, Nowhere = 6 };

// What an outline asks of the list that shows it.
class TreeHost {
public:
    // Repaints a rectangle of the list's client area; nothing for null.
    virtual void TreeInvalidate(const RECT* rect) = 0;
    // Both receive the height of one line of the list's rows.
    virtual void TreeLineHeight(int* first, int* second) = 0;

protected:
    ~TreeHost() = default;
};

class TreeRows final : public ListContents {
public:
    enum class State { Contracted = -1, Leaf, Expanded };

    // Reads every level once; after a change of the data the outline must be built anew.
    TreeRows(ListContents& inner, int levelColumn, int levelOffset);
    TreeRows(const TreeRows&) = delete;
    ~TreeRows() override { Uninstall(); }

    // Takes the place of the wrapped source in its owner's pointer, and gives it back.
    void Install(ListContents** slot);
    void Uninstall();

    Ufo* MOR_CDECL GetField(int column) override { return inner_.GetField(column); }
    Ufo* MOR_CDECL GetValue(int column) override { return inner_.GetValue(column); }
    int MOR_CDECL FieldCount() override { return inner_.FieldCount(); }
    void MOR_CDECL SetRecord(int row) override { inner_.SetRecord(RealRecord(row)); }
    int MOR_CDECL RecordCount() override { return static_cast<int>(visible_.size()); }
    void MOR_CDECL SetWidth(int count) override { inner_.SetWidth(count); }
    void MOR_CDECL BuildFROMStr(DynStr& out) override { inner_.BuildFROMStr(out); }
    int MOR_CDECL RealRecord(int visible) const override { return visible < 0 ? visible : RealRow(visible); }
    int MOR_CDECL VisibleRecord(int real) override;
    ListContents* MOR_CDECL GetRealList() override { return &inner_; }
    VlbProcedure MOR_CDECL GetVLBProc() override { return inner_.GetVLBProc(); }
    long MOR_CDECL GetVLBVal() override { return inner_.GetVLBVal(); }
    void MOR_CDECL SetVLBVal(long value) override { inner_.SetVLBVal(value); }
    int MOR_CDECL Changed() override { return inner_.Changed(); }

    // The number of real rows for a visible row past the end.
    int RealRow(int visible) const;
    // The visible row of a real one or, when that is hidden, the nearest above it.
    int FindVisible(int real) const;
    // 0 for a row that does not exist.
    TreeWord WordOf(int real) const;
    int RowLevel(int real) const { return TreeLevelCount(WordOf(real)); }
    int VisibleLevel(int visible) const;
    State RowState(int visible) const;

    // Each answers where the visible row `tracked` is afterwards; when it gets hidden, that is the contracted row.
    int Toggle(int visible, int tracked);
    int Expand(int visible, int tracked, bool mark);
    int Contract(int visible, int tracked, bool mark);
    // Expands what hides a real row and makes it a visible one; true when anything was expanded.
    bool EnsureVisible(int& row);

    // Whether the outline takes room in its cells: it has rows, and T(I) is not among the options. Only then is the
    // indentation drawn and hit-tested.
    bool Indented(unsigned options) const;
    // x is relative to the cell, `indent` the width of a level.
    TreeZone HitTest(int real, int x, int indent, unsigned options) const;
    // Draws the lines and boxes of visible row `row` of a tree, or of the sample outline without one, `indent` wide
    // a level and `height` high, from the cell's left edge, and moves that edge past them. A `back` other than
    // CLR_INVALID fills the indentation first.
    static void DrawRow(HDC dc, const TreeRows* tree, int row, int indent, int height, RECT& cell, unsigned options,
                        COLORREF back);

private:
    ListContents& inner_;
    ListContents** slot_ = nullptr;
    std::vector<TreeWord> words_; // by real row
    std::vector<int> visible_;    // real rows, ascending
};
