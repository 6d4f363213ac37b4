// The kit's tree control and locator, and how they read and write the properties of the window's controls.
#pragma once

#include "controls/tree/tree_object.h"

#include <morvane/tree_kit.h>

#include <windows.h>

#include <cstdint>
#include <string>

// A field of a window, reached as compiled code reaches it; a null window is the target window.
struct FieldProps {
    reportscreen* window = nullptr;
    int feq = 0;

    void Set(int prop, const std::string& value, int index = 0) const;
    void Set(int prop, long value, int index = 0) const { Set(prop, std::to_string(value), index); }
    void SetVariable(int prop, Ufo* value) const;
    std::string Get(int prop) const;
    long GetNumber(int prop) const;
    // The field's window, while the field is there.
    HWND Handle() const;
};

class TreeKitLocator;

class TreeKitControl final : public WxTreeControl, public TreeWatcher {
public:
    void MOR_CDECL Init(reportscreen* window, int feq) override;
    void MOR_CDECL SetTree(IWxTree* tree) override;
    void MOR_CDECL MarkChanged() override { flags_ |= DataChanged; }
    void MOR_CDECL Dispose() override;
    IWxTree* MOR_CDECL GetTree() override { return tree_; }
    WxLocator* MOR_CDECL GetLocator() override { return locator_; }
    void MOR_CDECL SetLocator(WxLocator* locator) override;
    bool MOR_CDECL Modified() override { return flags_ & ModifiedFlag; }
    void MOR_CDECL SetModified(bool on) override { SetFlag(ModifiedFlag, on); }
    IWxNode* MOR_CDECL SelectedNode() override;
    void MOR_CDECL EditSelected() override;
    void MOR_CDECL Select(IWxNode* node) override;
    void MOR_CDECL ClickAtMouseUp() override;
    bool MOR_CDECL MakeVisible(IWxNode* node) override;
    bool MOR_CDECL ExpandAll() override;
    bool MOR_CDECL ContractAll() override;
    void MOR_CDECL InsertRow(bool asChild) override;
    void MOR_CDECL DeleteSelected(bool branch) override;
    void MOR_CDECL DisableSelected() override { ChangeSelectedBranch(false); }
    void MOR_CDECL EnableSelected() override { ChangeSelectedBranch(true); }
    IWxNode* MOR_CDECL FindFirst(const char* text) override;
    IWxNode* MOR_CDECL FindNext(const char* text) override;
    long MOR_CDECL ContextMenuSelected() override;
    int MOR_CDECL TakeEvent(int event) override;
    bool MOR_CDECL SearchAll() override { return flags_ & SearchAllFlag; }
    void MOR_CDECL SetSearchAll(bool on) override { SetFlag(SearchAllFlag, on); }
    bool MOR_CDECL Option2() override { return flags_ & Option2Flag; }
    void MOR_CDECL SetOption2(bool on) override { SetFlag(Option2Flag, on); }
    void MOR_CDECL Finalize() override;
    void MOR_CDECL Delete() override;

    // The VLB procedure of the LIST, with the control as its value.
    static void Answer(long control, long row, long column);

    void NodeGone(IWxNode* node) override;
    void TreeGone() override;

private:
    static constexpr std::uint32_t ModifiedFlag = 0x01;
    static constexpr std::uint32_t SearchAllFlag = 0x02;
    static constexpr std::uint32_t Option2Flag = 0x04;
    static constexpr std::uint32_t DataChanged = 0x08;
    static constexpr std::uint32_t SelectionSetHere = 0x10;

    ~TreeKitControl() = default;

    void SetFlag(std::uint32_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
    void AnswerCell(long row, long column);
    int TakeAlertKey();
    void ChangeSelectedBranch(bool enable);
    // After expanding or contracting: whether anything changed, which the LIST is then told.
    bool ShowLevels(bool changed);
    void InstallHook(bool on);
    static LRESULT CALLBACK HookProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Lets go of the LIST: its USE variable and its source are ours.
    void ReleaseList();
    FieldProps List() const { return {Window, Feq}; }

    IWxTree* tree_ = nullptr;
    std::int32_t selected_ = 0; // the LIST's USE variable
    WxLocator* locator_ = nullptr;
    reportscreen* Window = nullptr;
    WNDPROC OldWindowProc = nullptr;
    int Feq = 0;
    std::uint32_t flags_ = 0;
    HWND listWindow_ = nullptr;
    bool initialised_ = false;
};

class TreeKitLocator final : public WxLocator {
public:
    TreeKitLocator(reportscreen* window, int entryFeq, int findFeq);

    void MOR_CDECL Dispose() override { Delete(); }
    void MOR_CDECL SetTarget(WxTreeControl* control) override;
    void MOR_CDECL Clear() override;
    void MOR_CDECL AddChar(char character) override;
    char* MOR_CDECL Text() override { return text_; }
    bool MOR_CDECL TakeEvent(int event) override;
    void MOR_CDECL Finalize() override;
    void MOR_CDECL Delete() override;

private:
    ~TreeKitLocator() = default;

    void Locate();
    void EnableFind(bool on) const;
    FieldProps Entry() const { return {Window, EntryFeq}; }

    reportscreen* Window;
    int EntryFeq;
    int FindFeq;
    WxTreeControl* target_ = nullptr;
    char text_[256] = {};
    HWND entryWindow_ = nullptr;
};
