// What TEXT and SINGLELINE share: the text of the USE variable in a system edit window, its selection, the
// properties of that text, and the rebuilding of the window when a style that it fixes at creation changes.
#pragma once

#include "controls/entry/edit_window.h"
#include "controls/text/edit_base_control.h"

class TextBaseControl : public EditBaseControl {
public:
    TextBaseControl(const Dtext* record, FieldCreator& creator);
    TextBaseControl(const TextBaseControl& source, FieldCreator& creator);

    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* variable) override;
    bool GetProperty(int prop) const override;
    void usechanged() override;
    void select(unsigned start, unsigned end) override;
    void dim(bool on, bool own) override;
    void update() override;
    void createcopy(const control& source, FieldCreator& creator) override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    using EditBaseControl::postcreate;
    void FontChanged() override;
    bool enableSTD(int action) override;
    bool SetLayoutStyles() override;
    BorderStyle WantedBorderKind() const override;
    void WindowProc(WINMSG& event) override { windowmessage(event); }
    void windowmessage(WINMSG& event);

    // Default processing of a message that may move the selection.
    virtual void TrackedDefault(WINMSG& event);
    // Fits the window's inner layout to a new font or border.
    virtual void UpdateLayout() = 0;

    EditSelection GetSel() const;
    void SetSel(int start, int end);
    // Takes the selection from the window, and tells the standard actions when it became empty or not empty.
    void TrackSelection();
    // Stores the text when the user has changed it, and answers whether that was so.
    bool CommitIfModified();
    void StoreText();
    void LimitFromUse();
    void ReapplyBorder();
    void SetAlignment(DWORD styleBits, std::uint32_t alignment, bool on);
    void Rebuild(DWORD style);

    EditSelection selection;   // as last seen
    bool limitFromUse = false; // the limit is the variable's size, and the text comes from it
    bool rebuilding = false;

protected:
    // The base style of both windows.
    DWORD InitialStyle();
    bool OnFocusMessage(WINMSG& event);
    void OnFocus(WINMSG& event);
    void OnKillFocus(WINMSG& event);

private:
    void OnSetFont(WINMSG& event);
    void SetSelStart(int start);
};
