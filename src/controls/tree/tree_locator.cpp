// The locator: the text typed so far, shown in an ENTRY, selects the first row that contains it.
#include "controls/tree/tree_control.h"

#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/properties.h>
#include <morvane/ufo_strings.h>

#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int Accepted = Event::Accepted - Event::Base;
constexpr int NewSelection = Event::NewSelection - Event::Base;
constexpr size_t LongestText = 255;

} // namespace

WxLocator* MakeMVLocator(reportscreen* window, long entryFeq, long findFeq)
{
    return new (std::nothrow) TreeKitLocator(window, entryFeq, findFeq);
}

TreeKitLocator::TreeKitLocator(reportscreen* window, int entryFeq, int findFeq)
    : Window{window}, EntryFeq{entryFeq}, FindFeq{findFeq}
{
    EnableFind(false);
    const std::string shown = Entry().Get(Prop::ScreenText);
    std::strncpy(text_, shown.c_str(), LongestText);
    Entry().Set(Prop::Imm, 1);
    CstringUfo text{text_, sizeof text_, 0};
    Entry().SetVariable(Prop::Use, &text);
    entryWindow_ = Entry().Handle();
}

void TreeKitLocator::EnableFind(bool on) const
{
    if (FindFeq != 0)
        FieldProps{Window, FindFeq}.Set(Prop::Disable, on ? 0 : 1);
}

void TreeKitLocator::SetTarget(WxTreeControl* control)
{
    if (control == target_)
        return;
    if (WxTreeControl* previous = std::exchange(target_, nullptr))
        previous->SetLocator(nullptr);
    target_ = control;
}

void TreeKitLocator::Clear()
{
    text_[0] = '\0';
    EnableFind(false);
}

void TreeKitLocator::AddChar(char character)
{
    const size_t length = std::strlen(text_);
    if (character == '\b') {
        if (length > 0)
            text_[length - 1] = '\0';
    } else if (length >= LongestText) {
        return;
    } else {
        text_[length] = character;
        text_[length + 1] = '\0';
    }
    Locate();
    const long caret = static_cast<long>(std::strlen(text_));
    Entry().Set(Prop::SelStart, caret);
    Entry().Set(Prop::SelEnd, caret);
}

void TreeKitLocator::Locate()
{
    if (!target_)
        return;
    const bool empty = text_[0] == '\0';
    IWxNode* node = empty ? nullptr : target_->FindFirst(text_);
    EnableFind(!empty);
    if (node || empty)
        target_->Select(node);
    // The ENTRY shows the text as it now is; taking the ENTRY's text instead would undo a character typed elsewhere.
    if (!Window || Window == Wsl$GetTargetWindow())
        Mor$DISPLAY(EntryFeq, 0);
}

bool TreeKitLocator::TakeEvent(int event)
{
    if (!target_)
        return true;
    if (event == NewSelection && Mor$FIELD() == EntryFeq) {
        const std::string shown = Entry().Get(Prop::ScreenText);
        std::strncpy(text_, shown.c_str(), LongestText);
        text_[LongestText] = '\0';
        Locate();
        return true;
    }
    if (event == Accepted && FindFeq != 0 && Mor$ACCEPTED() == FindFeq) {
        IWxNode* node = target_->FindNext(text_);
        if (!node)
            node = target_->FindFirst(text_);
        target_->Select(node);
        return true;
    }
    return false;
}

void TreeKitLocator::Finalize()
{
    if (WxTreeControl* target = std::exchange(target_, nullptr))
        target->SetLocator(nullptr);
    // The ENTRY must not go on writing into this text once it is freed.
    if (entryWindow_ && IsWindow(entryWindow_))
        Entry().Set(Prop::UseAddress, 0);
}

void TreeKitLocator::Delete()
{
    Finalize();
    delete this;
}
