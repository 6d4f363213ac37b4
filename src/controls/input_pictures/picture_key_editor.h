// Masked editing: each key goes into the next cell of an input picture that takes it.
#pragma once

#include "controls/input_pictures/picture_layout.h"

class InputPicture;

// Positions are indexes into the text of InputPicture::RenderEdit. Deleting empties positions and closes nothing up.
class PictureKeyEditor {
public:
    static constexpr int ToEnd = -1;

    explicit PictureKeyEditor(InputPicture& picture);

    // These beep at a character that no position takes, and a text ends there.
    void TypeChar(char character);
    void TypeText(const char* text);
    void DeleteForward();
    void DeleteBack();
    void DeleteSelection();
    // Blanks the leading zeros to the left of the caret.
    void Refresh();

    // Moves whenever the editing text may have changed.
    unsigned GetChangeCount() const { return ChangeCount; }
    void GetSelection(int& start, int& caret) const;
    void SetSelection(int start, int caret);
    // When off, digits typed after the units digit push the others to the left, as on a calculator.
    void SetLeftToRight(bool on) { LeftToRight = on; }

private:
    bool IsVisible(const PictureCell& cell) const;
    int PosToCell(int position) const;
    int CellToPos(int index) const;
    void MoveCaret(int position) { SelStart = Caret = position; }

    bool InsertChar(char character);
    bool Takes(const PictureCell& cell, char character) const;
    void Place(int from, int index, char character);
    bool SetSign(int index, char sign);
    bool ShiftInDigit(int index, char digit);
    void ShiftDigits(int from, int to, char incoming);
    int GroupBeginning(int index) const;
    bool ZeroShows(int index) const;
    void RightAlignGroup(int from, int to);
    bool TypeNameChar(int index, char character, int position);

    bool ClearCell(int index);
    bool ClearCells(int from, int to);
    void DeleteAt(int position, int newCaret);
    int FindAnchor(int from) const;
    void UpdateBlanks(int caretCell);

    InputPicture& EditedPicture;
    std::vector<PictureCell>& cells_;
    unsigned ChangeCount = 0;
    int SelStart = 0;
    int Caret = ToEnd;
    bool LeftToRight = true;
};
