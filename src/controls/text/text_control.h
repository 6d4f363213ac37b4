// TEXT: several lines of free text in a system edit window, with scroll bars, the wheel and pan gestures.
#pragma once

#include "controls/text/text_base_control.h"
#include "controls/text/text_line_table.h"
#include "controls/text/text_scrolling.h"

#include <memory>
#include <string>

class TextControl final : public TextBaseControl {
public:
    TextControl(const Dtext* record, FieldCreator& creator);
    TextControl(const TextControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "TEXT"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    using TextBaseControl::postcreate;
    void createcopy(const control& source, FieldCreator& creator) override;
    void FontChanged() override;
    void WindowProc(WINMSG& event) override { windowmessage(event); }
    void windowmessage(WINMSG& event);
    void UpdateLayout() override;

    ScrollInterface* Scrollable() override;
    MoveTarget* Moveable() override;
    bool Pan(const InputData& input) override;
    // Prints every line that fits, or all of them when the TEXT may grow.
    bool print(HDC dc, HDC referenceDc, bool& done) override;

    void SetupScrolling();
    void SetHBar(bool on) { scroller.hBar = on ? &scroller.hScrollBar : nullptr; }
    void SetVBar(bool on) { scroller.vBar = on ? &scroller.vScrollBar : nullptr; }
    void UpdateMetrics();
    // The text of a line from 0, without its line break.
    std::string GetLine(int line) const;

private:
    // Within the window's layout, which the edit window keeps for itself.
    void FitFormatRect();
    void RebuildWithStyle(DWORD style);
    // On a text printer the lines are broken by the table, which each change of text, size or margins empties.
    void ResetLines();
    bool AnswerLineQuery(WINMSG& event);
    void SetScrollBar(std::uint32_t attribute, DWORD styles, bool on);

    TextScrollTarget scroller;
    std::unique_ptr<TextLineTable> lines;
};
