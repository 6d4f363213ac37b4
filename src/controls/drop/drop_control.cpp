// The DROP's life, how it sizes, opens and closes its list, and which properties stay with the box.
#include "controls/drop/drop_control.h"
#include "window/screens/window_module.h"

#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>
#include <morvane/resources.h>
#include <morvane/window_class.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <cstdlib>

namespace {

// One window class record serves the DROPs in the program. Its address is the template argument of
// the window procedure as well as the class the controls point to, so it needs static storage.
ctlclassinfo dropClass;

// Reached through the registration for a DROP of its own, hence the null owner. The creator is
// given the record's parts before the constructor makes the window through it.
control* MakeDrop(const Dcontrolfield* record, FieldCreator& creator)
{
    const auto* list = static_cast<const Dlist*>(record);
    creator.UseParts(list);
    return new DropControl(list, creator, nullptr);
}

const ControlRegistration registration{ObjectType::DropList, MakeDrop};

// The PROP:Type of the drop part of a COMBO.
constexpr long OwnedDropType = 271;

// The justification properties, from PROP:Left to PROP:DecimalOffSet.
bool IsJustification(int prop)
{
    // Both ends are included. The test relies on the justification numbers forming one unbroken
    // range with no unrelated property inside it.
    return prop >= Prop::Left && prop <= Prop::DecimalOffSet;
}

} // namespace

DropControl::DropControl(const Dlist* record, FieldCreator& creator, DropPartOwner* owner)
    : BorderedControl(record, creator, owner != nullptr), owner_{owner}
{
    theme.themeClass = ThemeClass::Edit;
    dropClass.init("MorDrop", ControlProcedure<dropClass>, nullptr, CS_HREDRAW | CS_VREDRAW);
    windowClass = &dropClass;
    // Decides later whose events these are: an owned DROP without a number of its own posts
    // DroppingDown on the COMBO and posts no Accepted.
    ownRecord_ = numbered;
    // The record's width is converted to pixels once, here. Without a record it stays 0, and the
    // list takes its width from the box or the COMBO.
    if (record)
        dropWidth_ = ScaleX(window, record->dropWidth);
    if (owner) {
        // Set before the window is made, because MakeList and OnWindowPosChanging choose between
        // COMBO and box by this bit.
        dropFlags |= Owned;
        DWORD style = WS_CHILD | WS_VISIBLE;
        // The disabled state goes in with the creation styles. WS_TABSTOP and WS_BORDER are left
        // out, unlike for a DROP of its own.
        if (HasFlag(Attr::Disable))
            style |= WS_DISABLED;
        CreateWithStyles(PartOwner()->hwnd, record, creator, RECT{}, 0, style);
    } else {
        mode |= Mode::KeyboardInput;
        create(record, creator, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, nullptr, 0);
    }
    borderKind = Border::NotApplied;
    ApplyBorder(true);
    // Fills text_ without a redraw. It comes last because the text is read from the list, which
    // postcreate makes.
    TakeText();
}

// Copies settings but neither the list nor the text: postcreate clones the list. The owner starts
// as null, since the source's COMBO is not the copy's, so a COMBO's clone must call SetOwner
// before the window is made.
DropControl::DropControl(const DropControl& source, FieldCreator& creator)
    : BorderedControl(source, creator), owner_{nullptr}, iconName_{source.iconName_}, height_{source.height_},
      listWidth_{source.listWidth_}, width_{source.width_}, dropWidth_{source.dropWidth_},
      dropCount_{source.dropCount_}, ownRecord_{source.ownRecord_}
{
    // The momentary bits stay behind, so the copy starts closed, unfocused and unpressed. A source
    // with 0x23 (Owned, Dropped, AlwaysDrop) gives 0x21.
    dropFlags = source.dropFlags & (Owned | AlwaysDrop);
    // The image is shared, but the copy registers as a target in its own right, besides the
    // source.
    HoldIcon(source.icon_);
}

DropControl::~DropControl()
{
    // Set first: deleting the list can send messages back here, and ListHeight, ShowList and
    // OnWindowPosChanging return early on this flag.
    destroying = true;
    if (activeDrop == hwnd)
        activeDrop = nullptr;
    // list_ is null before the list's destructor runs, so a call arriving meanwhile finds no list
    // instead of a half-destroyed one.
    delete std::exchange(list_, nullptr);
    // Takes this object off the image's targets before it goes; an image that lives on would
    // otherwise call a dead target.
    HoldIcon({});
}

control* DropControl::Clone(FieldCreator& creator) const
{
    return new DropControl(*this, creator);
}

void DropControl::createcopy(const control& source, FieldCreator& creator)
{
    BorderedControl::createcopy(source, creator);
    // A kind that came with the copy would describe the source's window, not this new one.
    borderKind = Border::NotApplied;
    ApplyBorder(true);
}

void DropControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    BorderedControl::postcreate(record, creator);
    const auto* list = static_cast<const Dlist*>(record);
    // A DROP of its own keeps a recorded count of 0, which means that no list is shown. Only the
    // drop part of a COMBO turns 0 into 4.
    dropCount_ = list ? list->dropCount : DefaultDropCount;
    // A COMBO's record may leave the count to the default.
    if ((dropFlags & Owned) && dropCount_ == 0)
        dropCount_ = DefaultDropCount;
    MakeList(list, creator);
    SetWindowTextA(hwnd, " ");
    // Asks for the place the DROP already has. The point is the position message this sends:
    // OnWindowPosChanging does nothing until list_ exists, so only now are the widths recorded and
    // the list sized.
    const RECT place = GetRectInParent();
    SetWindowPos(hwnd, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void DropControl::postcreate(const control& source, FieldCreator& creator)
{
    BorderedControl::postcreate(source, creator);
    const auto& drop = static_cast<const DropControl&>(source);
    if (drop.list_) {
        // The copy constructor left list_ null, so the clone is made here, once there is a window
        // to attach it to. If cloning fails, the DROP goes on without a list and the methods' null
        // tests apply.
        list_ = static_cast<PopupListControl*>(CloneInnerControl(*drop.list_, creator, creator.parentHwnd));
        if (list_) {
            // Only a DROP of its own names itself as the list's owner. For a drop part the owner
            // would be the COMBO, as in MakeList.
            if (!(dropFlags & Owned))
                list_->AttachOwner(hwnd, nullptr, this);
            list_->createcopy(*drop.list_, creator);
        }
    }
    SetWindowTextA(hwnd, " ");
    const RECT place = GetRectInParent();
    SetWindowPos(hwnd, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void DropControl::MakeList(const Dlist* record, FieldCreator& creator)
{
    const bool owned = (dropFlags & Owned) != 0;
    // For a drop part the COMBO stands in as the owner, so the list deals with it directly;
    // otherwise the DROP is the owner.
    list_ = MakeDropDownList(record, creator, owned ? 1 : 0, hwnd, owned ? PartOwner() : nullptr,
                             owned ? PartOwner() : this, true);
}

// ---- The list ----

void DropControl::usechanged()
{
    // The list reloads first, because RefreshText reads the selected row's text from it.
    if (list_)
        list_->Reload();
    RefreshText();
}

void DropControl::checkqueuechanged()
{
    if (!list_)
        return;
    list_->checkqueuechanged();
    RefreshText();
}

void DropControl::select(unsigned start, unsigned end)
{
    if (!list_)
        return;
    list_->select(start, end);
    // A drop part shows no text of its own, so nothing needs refreshing.
    if (!(dropFlags & Owned))
        RefreshText();
}

int DropControl::choice() const
{
    return list_ ? list_->choice() : 0;
}

// Header, rows and both borders. With a header of 20, rows of 16, a border of 2, a drop count of
// 10 and 3 rows, the height is 20 + 48 + 4 = 72.
int DropControl::ListHeight() const
{
    if (dropCount_ == 0 || !list_ || destroying)
        return 0;
    int rows = dropCount_;
    // The count is a maximum, so a short list shrinks to its rows. An empty list keeps the full
    // count: it opens as blank rows, not as a sliver.
    if (const int count = list_->RowCount(); count != 0 && count < rows)
        rows = count;
    int height = list_->rowGeometry.HeaderHeight() + rows * list_->rowGeometry.RowHeight() + 2 * BorderHeight();
    // The horizontal scroll bar takes its height from the rows, so it is added on top to keep the
    // last row in view.
    if (GetWindowLongA(list_->hwnd, GWL_STYLE) & WS_HSCROLL)
        height += GetSystemMetrics(SM_CYHSCROLL);
    return height;
}

void DropControl::PlaceList()
{
    if (list_ && list_->hwnd)
        list_->SetWindowPos(list_->hwnd, nullptr, 0, 0, listWidth_, ListHeight(),
                            SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void DropControl::CloseList()
{
    // Sent as a message to its own window, so that closing takes the same path as a request from
    // outside.
    if (list_ && (dropFlags & Dropped) && dropCount_ != 0)
        SendMessageA(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
}

HWND DropControl::ReferenceWindow() const
{
    // The drop part's window is just the button, so the list is aligned to the whole COMBO
    // instead.
    return (dropFlags & Owned) && owner_ ? PartOwner()->hwnd : hwnd;
}

void DropControl::ShowList(bool open)
{
    if (destroying || !list_)
        return;
    // The flag changes before the windows do, so code that runs during the calls below already
    // sees the new state.
    dropFlags = open ? dropFlags | Dropped : dropFlags & ~Dropped;
    const HWND listWindow = list_->hwnd;
    if (!open) {
        // Another DROP may have become the active one meanwhile; its entry must not be cleared.
        if (activeDrop == hwnd)
            activeDrop = nullptr;
        SetWindowPos(listWindow, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
        return;
    }
    if (const int height = ListHeight(); height != 0) {
        RECT box{};
        GetWindowRect(ReferenceWindow(), &box);
        // The right edges are aligned. A COMBO 200 wide has a list of 182, which starts 18 pixels
        // in from the left.
        RECT place{box.right - listWidth_, box.bottom, box.right, box.bottom + height};
        FitRectToWorkArea(box.left, box.top + 1, &place);
        // Only the corner is taken from the fitted rectangle; width and height remain those worked
        // out before.
        SetWindowPos(listWindow, nullptr, place.left, place.top, listWidth_, height, SWP_NOZORDER | SWP_NOACTIVATE);
        activeDrop = hwnd;
    }
    // Announced even when a drop count of 0 leaves nothing to show.
    if ((dropFlags & Owned) && owner_ && !ownRecord_)
        PartOwner()->PostEvent(Event::DroppingDown, false);
    else
        PostEvent(Event::DroppingDown, false);
    // Shown last, when size and place are settled, so the list does not appear at its old place
    // and then jump.
    SetWindowPos(listWindow, nullptr, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
}

// Changes the requested place before Windows applies it, and records the sizes that ShowList and
// PlaceList use later.
void DropControl::OnWindowPosChanging(WINDOWPOS& place)
{
    if (!list_ || destroying)
        return;
    // With SWP_NOMOVE the position in the structure means nothing, yet the arithmetic below needs
    // one.
    if (place.flags & SWP_NOMOVE) {
        const RECT now = GetRectInParent();
        place.x = now.left;
        place.y = now.top;
    }
    // The recorded sizes are used, not the window's: a drop part's window is only the square, and
    // its size would lose the rectangle once asked for.
    if (place.flags & SWP_NOSIZE) {
        place.cx = width_;
        place.cy = height_;
    }
    height_ = place.cy;
    if ((dropFlags & Owned) && owner_) {
        // The width comes from the COMBO's whole window, since the rectangle asked for covers just
        // its button.
        RECT frame{};
        GetWindowRect(PartOwner()->hwnd, &frame);
        width_ = frame.right - frame.left;
        listWidth_ = width_ - 18;
        // The DROP's window is the square at the right end of the rectangle asked for, and within it. Under a
        // themed border the COMBO's button area is a pixel narrower than it is high: a square as high as the area
        // reached into the entry line, which cut the button's side off and left a grey mark where it was clipped.
        place.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        // 30 by 20 at x 100 gives a side of 20 and x 110; 16 by 20 gives a side of 16 and y moved
        // down by 2. The two flags are cleared above because Windows would otherwise ignore these
        // numbers.
        const int side = std::min(place.cx, place.cy);
        place.x += place.cx - side;
        place.y += (place.cy - side) / 2;
        place.cx = place.cy = side;
    } else {
        width_ = listWidth_ = place.cx;
    }
    // A drop width set by the program overrides the width derived above, for both kinds of DROP.
    if (dropWidth_ != 0)
        listWidth_ = dropWidth_;
    PlaceList();
}

void DropControl::TakeText()
{
    // Cleared before the test, so a DROP without a list has empty text, not a stale one.
    text_.clear();
    if (!list_)
        return;
    DynStr shown;
    list_->SelectedText(shown);
    text_ = shown.c_str();
}

void DropControl::RefreshText()
{
    if (!list_)
        return;
    TakeText();
    RedrawText();
}

void DropControl::RedrawText()
{
    // The entry line of a COMBO is not this window's to repaint.
    if ((dropFlags & Owned) || !hwnd)
        return;
    RECT text{};
    TextRect(text);
    InvalidateRect(hwnd, &text, FALSE);
}

void DropControl::CommitChange()
{
    // Cleared before the event goes out and also when none does, so one change is not committed
    // twice.
    dropFlags &= ~Changed;
    if ((dropFlags & Owned) && !ownRecord_)
        return;
    PostEvent(Event::Accepted, false);
}

// ---- Properties ----

bool DropControl::IsOwnProperty(int prop)
{
    switch (prop) {
    case Prop::Font:
    case Prop::FontSize:
    case Prop::FontColor:
    case Prop::FontStyle:
    case Prop::FontCharSet:
    case Prop::CPI:
    case Prop::Follows:
    case Prop::Disable:
    case Prop::Hide:
    case Prop::At:
    case Prop::Ypos:
    case Prop::Width:
    case Prop::Height:
    case Prop::FEQ:
    case Prop::Msg:
    case Prop::Hlp:
    case Prop::Key:
    case Prop::Cursor:
    case Prop::Use:
    case Prop::UseAddress:
    case Prop::Parent:
    case Prop::Full:
    case Prop::Skip:
    case Prop::Scroll:
    case Prop::Tip:
    case Prop::Handle:
    case Prop::WNDProc: return true;
    default: return false;
    }
}

bool DropControl::GetProperty(int prop) const
{
    // Without a list the base class answers alone; the cases below read list_ freely.
    if (!list_)
        return BorderedControl::GetProperty(prop);
    switch (prop) {
    // The name is answered only while an image is held.
    case Prop::Icon: return AnswerText(icon_ ? iconName_.c_str() : "");
    case Prop::Drop: return AnswerLong(dropCount_);
    case Prop::AlwaysDrop: return AnswerBool((dropFlags & AlwaysDrop) != 0);
    case Prop::DropWidth: return AnswerLong(UnscaleX(window, dropWidth_));
    case Prop::ThemeActive: return AnswerBool(IsThemed());
    case Prop::ListFEQ: return AnswerLong(list_->feq);
    case Prop::Type:
        if (dropFlags & Owned)
            return AnswerLong(OwnedDropType);
        break;
    default: break;
    }
    // The box is asked first and the list only for what the box does not know. SetProperty goes
    // the other way round for properties not named as the box's own.
    return BorderedControl::GetProperty(prop) || list_->GetProperty(prop);
}

bool DropControl::SetBorderFlag(unsigned flag, const char* value)
{
    // Compares truth values, so 1 and 5 both count as on. Setting what is already set costs no
    // border change and no repaint.
    if ((PropertyNumber(value) != 0) != HasFlag(flag)) {
        SetFlag(flag, !HasFlag(flag));
        ApplyBorder(true);
        redraw();
    }
    return true;
}

bool DropControl::SetIcon(const char* name)
{
    // The old image is let go before the new one loads, so a failed load leaves no icon. Null and
    // an empty name both remove it.
    HoldIcon({});
    iconName_ = name ? name : "";
    if (!iconName_.empty())
        HoldIcon(ImagePtr{graphicfilterlist::Create().loadimage(window, ImageModule, iconName_.c_str(),
                                                                ImageFlag::DropSource, this)});
    if (!icon_)
        iconName_.clear();
    redraw();
    return true;
}

void DropControl::HoldIcon(ImagePtr icon)
{
    // Registrations must pair up: off the old image before the pointer is replaced, onto the new
    // one after. Passing an empty pointer just lets go.
    if (icon_)
        icon_->removetarget(this);
    icon_ = std::move(icon);
    if (icon_)
        icon_->addtarget(this, nullptr, FALSE);
}

void DropControl::invalidate(const RECT* area, BOOL erase)
{
    // The button of a drop part is drawn in the COMBO's frame, so invalidating this window would
    // not repaint it; the area is then ignored.
    if ((dropFlags & Owned) && owner_)
        RepaintButton();
    else if (hwnd)
        InvalidateRect(hwnd, area, erase);
}

// Answers a square, using the button's width for both sides, and 0 by 0 before there is a window.
void DropControl::getsize(int* cx, int* cy)
{
    RECT button{};
    if (hwnd)
        ButtonRect(button);
    *cx = *cy = button.right - button.left;
}

bool DropControl::SetProperty(int prop, const char* value)
{
    if (!list_)
        return BorderedControl::SetProperty(prop, value);
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Icon: return SetIcon(value);
    case Prop::Drop:
        // A negative count becomes 0, which keeps the list from showing. PlaceList then applies
        // the new height even to an open list.
        dropCount_ = std::max(number, 0);
        PlaceList();
        return true;
    case Prop::AlwaysDrop: dropFlags = number != 0 ? dropFlags | AlwaysDrop : dropFlags & ~AlwaysDrop; return true;
    // Kept in pixels and used by ShowList at the next opening.
    case Prop::DropWidth: dropWidth_ = listWidth_ = ScaleX(window, number); return true;
    case Prop::Boxed: return SetBorderFlag(Attr::Boxed, value);
    case Prop::Flat: return SetBorderFlag(Attr::Flat, value);
    case Prop::Selected: select(std::max(number, 0), 0); return true;
    case Prop::From:
        // A refused source leaves size and text alone. An accepted one can change the number of
        // rows and the selected text, so both are renewed.
        if (!list_->SetProperty(prop, value))
            return false;
        PlaceList();
        RefreshText();
        return true;
    default: break;
    }
    // In a DROP of its own the text in the box is what gets justified; a drop part has no such
    // text, so its list takes the setting.
    if (IsJustification(prop))
        return dropFlags & Owned ? list_->SetProperty(prop, value) : BorderedControl::SetProperty(prop, value);
    // Tested before the list is offered the property, because the list might accept one of these
    // and the box would then miss it.
    if (IsOwnProperty(prop))
        return BorderedControl::SetProperty(prop, value);
    if (list_->SetProperty(prop, value)) {
        // The property may have changed what the selected row reads, so the box takes its text
        // again.
        RefreshText();
        return true;
    }
    return BorderedControl::SetProperty(prop, value);
}

bool DropControl::GetIndexProperty(int prop, int index) const
{
    // Drag and drop identifiers and alert keys belong to the box, and reading and writing must
    // agree on that. Other indexed properties try the list first.
    if (prop == Prop::DragID || prop == Prop::DropID || prop == Prop::Alrt || !list_)
        return BorderedControl::GetIndexProperty(prop, index);
    return list_->GetIndexProperty(prop, index) || BorderedControl::GetIndexProperty(prop, index);
}

bool DropControl::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop == Prop::DragID || prop == Prop::DropID || prop == Prop::Alrt || !list_)
        return BorderedControl::SetIndexProperty(prop, index, value);
    return list_->SetIndexProperty(prop, index, value) || BorderedControl::SetIndexProperty(prop, index, value);
}

bool DropControl::SetVarProperty(int prop, Ufo* value)
{
    if (!list_)
        return BorderedControl::SetVarProperty(prop, value);
    // The list stores into the DROP's own binding, so a new variable is the DROP's alone.
    if (prop == Prop::Use || prop == Prop::UseAlias)
        return BorderedControl::SetVarProperty(prop, value);
    const bool taken = list_->SetVarProperty(prop, value);
    // Only a new source changes rows and text; other variables leave the box as it is.
    if (taken && prop == Prop::From) {
        PlaceList();
        RefreshText();
    }
    return taken;
}

bool DropControl::SetQueueProperty(int prop, QueueBlock* queue)
{
    // Mark goes to the list too, but it does not alter the rows, so only From resizes and
    // refreshes below.
    if (!list_ || (prop != Prop::From && prop != Prop::Mark))
        return BorderedControl::SetQueueProperty(prop, queue);
    const bool taken = list_->SetQueueProperty(prop, queue);
    if (taken && prop == Prop::From) {
        PlaceList();
        RefreshText();
    }
    return taken;
}

bool DropControl::SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber)
{
    if (!list_ || prop != Prop::From)
        return BorderedControl::SetQueueFieldProperty(prop, queue, fieldNumber);
    const bool taken = list_->SetQueueFieldProperty(prop, queue, fieldNumber);
    if (taken) {
        PlaceList();
        RefreshText();
    }
    return taken;
}

void DropControl::hide(bool on, bool own)
{
    // A page or group that hides or shows its controls leaves their own flag as it is, so only the program's own
    // HIDE and UNHIDE can be told apart from the state the flag already holds.
    if (own && on == HasFlag(Attr::Hide))
        return;
    // The list is a window of its own and would stay on the screen after its box had gone.
    if (on)
        CloseList();
    BorderedControl::hide(on, own);
    // Runs after the base class has settled the flag. Only the flag is passed on: calling the
    // list's hide on UNHIDE could show a list that is closed.
    if (list_)
        list_->SetFlag(Attr::Hide, HasFlag(Attr::Hide));
}

void DropControl::dim(bool on, bool own)
{
    // Closed while the DROP is still enabled; a dimmed box must not keep an open list to choose
    // from.
    if (on)
        CloseList();
    BorderedControl::dim(on, own);
    if (list_)
        list_->dim(on, own);
}

void DropControl::attach3d(bool on)
{
    BorderedControl::attach3d(on);
    if (list_)
        list_->attach3d(on);
}

void DropControl::copyfeq(screen* other, bool add)
{
    BorderedControl::copyfeq(other, add);
    // The list has a field number of its own, the one PROP:ListFEQ answers, so it is handled along
    // with the box's.
    if (list_)
        list_->copyfeq(other, add);
}
