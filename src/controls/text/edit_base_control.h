// The base of TEXT, SINGLELINE and the rich-text control. It makes no window itself.
#pragma once

#include "controls/common/bordered_control.h"

#include <optional>

class EditBaseControl : public BorderedControl {
public:
    EditBaseControl(const Dtext* record, FieldCreator& creator);
    EditBaseControl(const EditBaseControl& source, FieldCreator& creator);

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool incomplete() override;
    using BorderedControl::redrawparent;
    bool redrawparent(bool noErase) override;
    BrushDescriptor* getcolorbrush(int kind, bool useDefault) const override;
    void TakeFocus(HWND dialog, HWND target) override;
    const char* PrintText() const override { return extendText ? extendText->c_str() : nullptr; }
    BorderStyle ResolveBorderKind(BorderStyle kind) const override;
    BorderStyle WantedBorderKind() const override;

    // Scroll to a position on a scale from 0 to 255, when the control has that scroll bar.
    void SetHScrollPos255(int position) { ScrollBarTo255(SB_HORZ, position); }
    void SetVScrollPos255(int position) { ScrollBarTo255(SB_VERT, position); }
    // The position of SB_HORZ or SB_VERT on a scale from 0 to 255.
    int GetScrollPos255(int bar) const;
    // Marks, in a metafile, the end of a printed line or piece of that height.
    static void PrintHeightComment(HDC dc, int height);

    bool HasEditFlag(std::uint8_t option) const { return (EditFlags & option) != 0; }

    std::optional<std::string> extendText;
    std::uint8_t EditFlags = 0;      // EditOption
    std::uint8_t EditFlagsExtra = 0; // EditExtra

private:
    void ScrollBarTo255(int bar, int position);
};
