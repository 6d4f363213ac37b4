// A WINDOW: an outer window with the frame and the bars, filled by a client window that holds the controls and that
// the dialog manager serves.
#pragma once

#include "window/screens/placement.h"

#include <morvane/child_list.h>
#include <morvane/drop_target.h>
#include <morvane/screen.h>

// The record of the client windows' class, for the window procedures' start and end routines. Letting it go
// unregisters the class; without it a window cannot make its client window, and so does not open.
void MakeClientClassRecord();
void ReleaseClientClassRecord();

class winscreen : public screen {
public:
    // What Create passes to Windows as the creation parameter.
    struct Creation {
        const Dwindow* record;
        winscreen* window;
        std::optional<std::int32_t> failure{}; // a long exception, which cannot be raised through Windows
    };

    // The body of the outer window's procedure. `creation` is null except for WM_NCCREATE and WM_CREATE; `fallback`
    // serves a window that has no object.
    static LRESULT RouteOuterMessage(WINMSG& msg, Creation* creation, WNDPROC fallback);

    bool SetProperty(int prop, const char* value) override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;

    void Close() override;
    void SizeChanged() override;
    void ShowFieldStatus(field* shown, bool hover) override;
    const char* DeepestHelp() override { return children.GetDeepestHelp(); }
    bool checkcontrolalrt(MSG& input) override { return CheckControlAlert(input); }
    bool AlertKeys(MSG& input) override { return PreTranslateMessage(input); }
    void HandleMessage(WINMSG& msg) override;
    WindowChildList* InputRouter() override { return &children; }

    bool Pan(const InputData& input) override;
    bool MouseWheel(const InputData& input) override;
    DropIdList* DropTarget() override { return DropTargetIfAccepting(); }
    MoveTarget* Moveable() override { return ScrollInterfaceIfScrollable(); }

    // A press or a wheel turn over a windowless control, in the client window or in the toolbar of a window that is no
    // MDI window, is that control's to check against its keys first.
    bool CheckControlAlert(MSG& input);
    // The window's keys, its menu bar's and toolbar's, Ctrl+Tab and the dialog keys, for the loop's chain.
    bool PreTranslateMessage(MSG& input);
    // The DROPID list, while the window is open and the list is not empty.
    DropIdList* DropTargetIfAccepting();
    // The scroll part, while the window scrolls either way.
    MoveTarget* ScrollInterfaceIfScrollable();

    // The client window's procedure; DefDlgProc gets what it leaves unhandled.
    virtual void ClientMessage(WINMSG& msg);

    // With noClip the controls are not clipped out and nothing is buffered.
    void EraseBackground(HDC dc, const RECT* area, bool noClip);
    void PaintClient(HDC dc, const RECT* area, bool noClip);

    // Keeps the field's KEY among the hot keys for as long as it is enabled and visible.
    void UpdateFieldKey(field* changed);
    // WM_SETREDRAW, counted.
    void LockRedraw();
    void UnlockRedraw();

    class Children : public WindowChildList {
    public:
        explicit Children(winscreen& holder) : holder{holder} {}

        property* ParentObject() override { return &holder; }
        void ChildChanged(field* child) override { holder.UpdateFieldKey(child); }
        BrushDescriptor* InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback) override;
        FontInterface* DrawContext() override { return &holder.fontHolder; }
        HWND ClientHwnd() override { return holder.clientHwnd; }
        void GetClientRect(RECT* area) override { ::GetClientRect(holder.clientHwnd, area); }
        void EraseBackground(HDC dc, const RECT* area, bool noClip) override;
        void PaintClient(HDC dc, const RECT* area, bool noClip) override;
        InputTarget* ParentInterface(int equate) override;
        InputTarget* FieldInterface() override { return &holder; }

    private:
        winscreen& holder;
    };

    Children children{*this};
    droptarget dropTarget{this};
    AlertKeyList hotKeys{AlertKeyList::Routing}; // the KEYs and hot letters of the fields
    control* defaultButton = nullptr;            // the BUTTON with DEFAULT
    control* currentDefault = nullptr;           // the button that stands in for it while it has the focus

protected:
    // For Create: the style that the attributes and the title ask for; and the AT values.
    DWORD InitialStyle(const Dwindow* record);
    static WindowPlace InitialPlace(const Dwindow* record);
    // For Create, once Windows has answered: raises what went wrong meanwhile, or `failure` if there is no window.
    void CheckCreation(const Creation& creation, std::int32_t failure);

    int activationGuard = 0; // non-zero during the default processing of the window's own child activation

private:
    bool CreateClient(const Dwindow* record);
    // When the focus control holds the standard-action target, the frame takes it over.
    void ForgetActionTarget();
    // The client window's WM_PAINT, WM_ERASEBKGND and WM_PRINTCLIENT.
    void HandlePaintMessage(WINMSG& msg);
    void HandleActivationMessage(WINMSG& msg);
    void HandleFrameMessage(WINMSG& msg);
    void HandleFieldMessage(WINMSG& msg);
    bool TranslateCtrlTab(MSG& input);
    void OnSetFocus(WINMSG& msg);
    void RestoreFocusOnce();

    bool firstFocus = true;
    int redrawLocks = 0;
    int focusRestoreDepth = 0;
};
