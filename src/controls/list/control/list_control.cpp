// The LIST's life: its source, its columns, and how it keeps in step with the source and the USE variable.
#include "controls/list/control/list_control.h"

#include "controls/list/format/format_check.h"
#include "foundation/system/system_settings.h"

#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

ctlclassinfo listClass;
const ControlRegistration registration{ObjectType::List, MakeFromRecord<ListControl, Dlist>};

} // namespace

ListControl::ListControl(const Dlist* record, FieldCreator& creator) : BorderedControl(record, creator)
{
    Init(record, 0);
    notifyWnd = creator.parentHwnd;
    listClass.init("MorList", ControlProcedure<listClass>, nullptr, CS_DBLCLKS);
    windowClass = &listClass;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_BORDER;
    if (HasFlag(Attr::VScroll))
        style |= WS_VSCROLL;
    if (HasFlag(Attr::Trn))
        style &= ~WS_BORDER;
    create(record, creator, style, nullptr, 0);
    borderKind = Border::NotApplied;
    ApplyBorder(false);
}

ListControl::ListControl(const Dlist* record, FieldCreator& creator, int comboOwned)
    : BorderedControl(record, creator, true)
{
    Init(record, comboOwned);
    listClass.init("MorList", ControlProcedure<listClass>, nullptr, CS_DBLCLKS);
    windowClass = &listClass;
}

void ListControl::Init(const Dlist* record, int comboOwned)
{
    if (comboOwned)
        listFlags |= ListFlag::ComboList;
    scroller_.proportionalBar = systemSettings.propVScroll;
    oldTreeColor_ = systemSettings.oldTreeColor;
    theme.themeClass = ThemeClass::ListView;
    contents_ = record ? ListContents::Create(window, record->from.get()) : std::make_unique<ListContents>();
    if (record && record->format)
        format_ = record->format.get();
    if (record && record->extend)
        extendText_ = record->extend.get();
    if (record && record->gridColour != NoColour)
        gridColor = static_cast<COLORREF>(record->gridColour);
    if (record)
        recordBits_ = record->listOptions;
    if (record && !inReport)
        marks_ = ListMark::Create(window, record->mark.get());
    if (!marks_ && (recordBits_ & ListOption::Column))
        listFlags |= ListFlag::CellMode;
    if (record) {
        dragIds.AddCompiled(record->dragIds.get());
        const VcrBlock* vcr = record->vcr.get();
        vcr_.SetVcr(record->listOptions & ListOption::Vcr, vcr ? vcr->target : 0, vcr ? vcr->text.c_str() : "");
    }
    if (marks_)
        selected_ = 0;
}

DWORD ListControl::WindowStyle(bool popup)
{
    DWORD style = WS_CLIPCHILDREN | WS_BORDER;
    if (popup) {
        style |= WS_POPUP;
        listFlags |= ListFlag::DropDown;
        SetMode(Mode::Look3D, false);
        SetFlag(Attr::Trn, false);
        SetFlag(Attr::Skip, true);
    } else {
        style |= WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        mode |= Mode::KeyboardInput;
    }
    if (HasFlag(Attr::VScroll))
        style |= WS_VSCROLL;
    if (HasFlag(Attr::Trn))
        style &= ~WS_BORDER;
    return style;
}

void ListControl::AttachOwner(HWND window, control* vcrTargetControl, control* ownerControl)
{
    notifyWnd = window;
    owner = ownerControl;
    SetFlag(Attr::Full, false);
    vcr_.AttachTarget(vcrTargetControl);
}

void ListControl::CreatePopupWindow(const Dlist* record, FieldCreator& creator, bool popup)
{
    DWORD style = WindowStyle(popup) & ~WS_TABSTOP;
    RECT rect{};
    GetClientRect(notifyWnd, &rect);
    HWND parent = creator.parentHwnd;
    if (!popup) {
        parent = notifyWnd;
        style |= WS_CHILD;
    }
    CreateWithStyles(parent, record, creator, rect, WS_EX_NOPARENTNOTIFY, style);
    Refresh();
}

void ListControl::SelectedText(DynStr& out) const
{
    if (!ValidRow(selected_))
        return;
    const int column = CellMode() ? columnStepper.column : LocatorSelectColumn();
    if (column < 0 || column >= static_cast<int>(model_.columns.size())) {
        out.trunc(0);
        return;
    }
    const ColumnFormat& format = *model_.columns[column];
    Rows().SetRecord(selected_);
    DynStr text;
    UseDesc::GetFormatted(Rows().GetField(std::max(format.fieldNumber - 1, 0)), text, format.PictureText());
    std::string shown = text.c_str();
    shown.erase(shown.find_last_not_of(' ') + 1);
    out.cat(shown.c_str());
}

void ListControl::PostEvent(unsigned event, bool conditional)
{
    if (!numbered && owner && owner != this)
        owner->PostEvent(event, conditional);
    else
        BorderedControl::PostEvent(event, conditional);
}

int ListControl::ModalEvent(unsigned event, bool conditional)
{
    if (!numbered && owner && owner != this)
        return owner->ModalEvent(event, conditional);
    return BorderedControl::ModalEvent(event, conditional);
}

ListControl::ListControl(const ListControl& source, FieldCreator& creator)
    : BorderedControl(source, creator), contents_(source.Rows().Clone()),
      marks_(source.marks_ ? source.marks_->Clone() : nullptr), format_(source.format_),
      extendText_(source.extendText_), selected_(source.selected_), vcr_(*this, source.vcr_)
{
    theme.themeClass = ThemeClass::ListView;
    listFlags = source.listFlags &
                ~(ListFlag::Tracking | ListFlag::ForeignContents | ListFlag::ForeignMarks | ListFlag::Dragging);
    recordBits_ = source.recordBits_;
    gridColor = source.gridColor;
    boxColor_ = source.boxColor_;
    scroller_.proportionalBar = source.scroller_.proportionalBar;
    oldTreeColor_ = source.oldTreeColor_;
}

ListControl::~ListControl()
{
    StopTimer();
    // The outlines wrap the source.
    for (const auto& column : model_.columns)
        column->tree.reset();
    ReleaseMarks();
    ReleaseContents();
}

// What the program lent is not the list's to free.
void ListControl::ReleaseContents()
{
    if (listFlags & ListFlag::ForeignContents)
        (void)contents_.release();
    listFlags &= ~ListFlag::ForeignContents;
    contents_.reset();
}

void ListControl::ReleaseMarks()
{
    if (listFlags & ListFlag::ForeignMarks)
        (void)marks_.release();
    listFlags &= ~ListFlag::ForeignMarks;
    marks_.reset();
}

control* ListControl::Clone(FieldCreator& creator) const
{
    return new ListControl(*this, creator);
}

void ListControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    BorderedControl::postcreate(record, creator);
    styles_.Init(GetFontHolder(), Font(), inReport);
    scroller_.CreateHorizontalBar();
    ApplyFormat(format_);
    creatingList_ = false;
    Refresh();
    SyncMarks();
    if (std::exchange(useChangeWaits_, false) && Binding())
        usechanged();
}

void ListControl::postcreate(const control& source, FieldCreator& creator)
{
    BorderedControl::postcreate(source, creator);
    styles_.Init(GetFontHolder(), Font(), inReport);
    scroller_.CreateHorizontalBar();
    ApplyFormat(format_);
    creatingList_ = false;
    Refresh();
    SyncMarks();
}

// ---- Source and columns ----

void ListControl::ReplaceContents(std::unique_ptr<ListContents> replacement)
{
    // The outline wraps the old source.
    for (const auto& column : model_.columns)
        column->tree.reset();
    ReleaseContents();
    contents_ = std::move(replacement);
    ApplyFormat(format_);
    if (!creatingList_) {
        Refresh();
        SetCurrentRow(selected_);
    }
}

namespace {

// LEFT, RIGHT, CENTER and DECIMAL.
constexpr std::uint32_t JustificationAttributes = Attr::Left | Attr::Right | Attr::Center;

} // namespace

ColumnMetrics ListControl::Metrics() const
{
    return {.window = window, .lineHeight = lineHeight_, .headerBorder = HeaderBorder()};
}

// Below the header's lines: a themed header's edge, a raised one's, or none on a flat list.
int ListControl::HeaderBorder() const
{
    if (IsThemed())
        return 3;
    return HasMode(Mode::Look3D) && !HasFlag(Attr::Flat) ? 2 : 0;
}

// A single field is shown as the LIST's own attributes justify it.
void ListControl::SingleColumnLayout()
{
    ColumnFormat& only = *model_.columns.front();
    only.SetDefaultJustification(nullptr, indent, flags & JustificationAttributes);
    // Its text scrolls sideways on the list's own bar, there being no other group to scroll to.
    GroupFormat& group = *model_.groups.front();
    group.UseSharedScrollBar(columnStepper.bar);
    group.StretchLineEnds(model_.columns);
}

void ListControl::ApplyFormat(const std::string& text)
{
    MeasureRows();
    const int real = Tree() && selected_ >= 0 ? Tree()->RealRecord(selected_) : selected_;
    int fields = 0;
    if (!text.empty() && CheckListFormat(text).errorPosition == 0) {
        fields = model_.ApplyFormat(text, Metrics());
    } else {
        fields = std::max(contents_->FieldCount(), 1);
        RECT client{};
        if (hwnd)
            GetClientRect(hwnd, &client);
        model_.DefaultLayout(fields, Metrics(), client.right - client.left);
        if (fields == 1)
            SingleColumnLayout();
    }
    contents_->SetWidth(std::max(fields, 1));
    RebuildTree(real);
    ComputeBoxColor();
    if (model_.groupsScroll)
        CreateGroupScrollBars(model_, hwnd, RowsRect());
    columnStepper.groupCount = model_.GroupCount();
    columnStepper.fixedGroups = model_.fixedGroups;
    if (columnStepper.column >= model_.ColumnCount())
        columnStepper.column = 0;
    if (sortColumn >= model_.ColumnCount())
        sortColumn = -1;
    const int position = std::clamp(columnStepper.firstGroup, 0, LastGroupPosition());
    columnStepper.firstGroup = -1;
    scroller_.PlaceGroups(position);
    columnStepper.firstGroup = position;
    if (hwnd) {
        scroller_.ComputeRowArea();
        scroller_.UpdateVScroll();
        scroller_.PlaceHorizontalBar();
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

TreeRows* ListControl::Tree() const
{
    return model_.treeColumn >= 0 ? model_.columns[model_.treeColumn]->tree.get() : nullptr;
}

// The outline is read anew whenever the columns or the rows change; the selection stays on its real row.
void ListControl::RebuildTree(int real)
{
    if (model_.treeColumn < 0)
        return;
    model_.columns[model_.treeColumn]->PrepareTree(*contents_);
    if (Tree() && real >= 0) {
        int row = real;
        Tree()->EnsureVisible(row);
        selected_ = row;
    }
}

void ListControl::MeasureRows()
{
    const int old = lineHeight_;
    lineHeight_ = lineHeightSetting > 0 ? lineHeightSetting : std::max(charHeight, 1) + 2;
    if (old != lineHeight_ && old > 0)
        model_.SetLineHeight(lineHeight_, old, HeaderBorder());
}

int ListControl::LocatorField() const
{
    // Without a column marked '?', the value is the row's first field, whatever the columns show.
    if (!model_.hasLocator || model_.columns.empty())
        return 0;
    return model_.columns[model_.locatorColumn]->fieldNumber - 1;
}

int ListControl::LocatorSelectColumn() const
{
    return model_.hasLocator ? model_.locatorColumn : 0;
}

// ---- Rows and selection ----

Ufo* ListControl::UseValue() const
{
    // A COMBO's list compares with the COMBO's value.
    if ((listFlags & ListFlag::ComboList) && owner && owner != this)
        return owner->use ? owner->use->Value() : nullptr;
    const UseDesc* binding = Binding();
    return binding ? binding->Value() : nullptr;
}

UseDesc* ListControl::Binding() const
{
    if ((listFlags & ListFlag::DropDown) && !(listFlags & ListFlag::ComboList) && owner && owner != this)
        return owner->use.get();
    return use.get();
}

int ListControl::FindValue(const Ufo& value) const
{
    const int field = LocatorField();
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        Rows().SetRecord(row);
        if (value.Distincts(*Rows().GetValue(field)) == 0)
            return row;
    }
    return -1;
}

void ListControl::Refresh()
{
    if (Tree())
        RebuildTree(Tree()->RealRecord(selected_));
    const Ufo* value = UseValue();
    int row = value ? FindValue(*value) : selected_;
    const int rows = RowCount();
    if (row != -1)
        row = rows == 0 ? -1 : std::min(row, rows - 1);
    if (row != selected_) {
        SetSelection(row);
        if (row != -1 && !creating) {
            // A DROP or COMBO takes the new row's text and reports it itself.
            if (IsDropDown() && !numbered) {
                if (notifyWnd)
                    SendMessageA(notifyWnd, QUERY_NEWSELECTION, 0, 0);
            } else {
                PostEvent(Event::NewSelection, false);
            }
        }
        StoreSelection(false);
    }
    scroller_.UpdateVScroll();
    const int page = rowStepper.page;
    if (rowStepper.top + page > rows) {
        int top = 0;
        if (page < rows)
            top = selected_ < 0 || selected_ + page > rows ? rows - page : selected_;
        rowStepper.top = std::clamp(top, 0, rowStepper.maxTop);
        scroller_.SetVScrollRange();
    }
    marked_.Grow(rows);
    NotifyOwner();
    RedrawRows();
}

void ListControl::SetCurrentRow(int row)
{
    if (!ValidRow(row))
        row = -1;
    SetSelection(row);
    StoreSelection(false);
}

void ListControl::StoreSelection(bool postAccepted)
{
    if (UseDesc* binding = Binding()) {
        if (ValidRow(selected_)) {
            Rows().SetRecord(selected_);
            binding->binding().Assign(Rows().GetValue(LocatorField()));
        } else {
            binding->binding().AssignString("");
        }
        binding->UpdateCopy();
    }
    editors_.PlaceEditControls();
    if (postAccepted)
        PostEvent(Event::Accepted, false);
}

void ListControl::NotifySelection(Report kind)
{
    if (listFlags & (ListFlag::ComboList | ListFlag::DropDown)) {
        if (notifyWnd)
            SendMessageA(notifyWnd, QUERY_NEWSELECTION, static_cast<WPARAM>(kind), 0);
        StoreSelection(numbered);
        return;
    }
    PostEvent(Event::NewSelection, false);
    StoreSelection(true);
}

void ListControl::usechanged()
{
    if (creatingList_) {
        useChangeWaits_ = true;
        return;
    }
    columnStepper.column = LocatorSelectColumn();
    const Ufo* value = UseValue();
    SetSelection(value ? FindValue(*value) : -1);
}

void ListControl::checkqueuechanged()
{
    if (Rows().Changed())
        Refresh();
    if (marks_ && marks_->MarkChanged())
        SyncMarks();
}

void ListControl::SyncMarks()
{
    if (!marks_)
        return;
    marked_.Grow(RowCount());
    SetMarks(false, -1);
    for (int real = marks_->NextMarked(-1); real >= 0; real = marks_->NextMarked(real)) {
        if (const int row = Rows().VisibleRecord(real); row >= 0)
            SetMarks(true, row);
    }
    marks_->ClearChanged();
}

void ListControl::SetMarks(bool on, int row)
{
    const int rows = RowCount();
    marked_.Grow(rows);
    if (row == -1) {
        for (int r = 0; r < rows; ++r)
            marked_.Set(r, on);
    } else if (ValidRow(row)) {
        marked_.Set(row, on);
    }
    RedrawRows();
}

bool ListControl::ToggleMark(int row)
{
    if (!marks_)
        return false;
    if (!ValidRow(row))
        return true;
    // The list's own store is no change of the QUEUE for the list to follow.
    const bool pending = marks_->MarkChanged();
    marked_.Grow(RowCount());
    marked_.Toggle(row);
    marks_->StoreMark(marked_, row, Rows().RealRecord(row));
    if (!pending)
        marks_->ClearChanged();
    scroller_.InvalidateRow(row);
    return true;
}

void ListControl::select(unsigned row, unsigned column)
{
    checkqueuechanged();
    if (row != 0) {
        int wanted = static_cast<int>(row) - 1;
        if (wanted < -1)
            wanted = -1;
        // A row hidden in the outline is opened up first.
        if (Tree() && wanted >= 0 && Tree()->EnsureVisible(wanted)) {
            scroller_.UpdateVScroll();
            RedrawRows();
        }
        SetCurrentRow(wanted);
        if (marks_ && wanted < 0)
            SetMarks(false, -1);
        else if (marks_ && ValidRow(wanted))
            SetMarks(true, wanted);
    }
    if (column != 0 && CellMode())
        SetProperty(Prop::Column, std::to_string(column).c_str());
}

int ListControl::choice() const
{
    return ValidRow(selected_) ? Rows().RealRecord(selected_) + 1 : 0;
}

void ListControl::hide(bool on, bool own)
{
    BorderedControl::hide(on, own);
    RecheckHover();
}

// The list's own horizontal bar is dimmed with it.
void ListControl::dim(bool on, bool own)
{
    BorderedControl::dim(on, own);
    if (columnStepper.bar)
        EnableWindow(columnStepper.bar, hwnd && IsWindowEnabled(hwnd));
    RecheckHover();
}

bool ListControl::SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber)
{
    if (prop == Prop::Mark) {
        ReleaseMarks();
        marks_ = std::make_unique<ListMark>(queue, fieldNumber);
        SyncMarks();
        return true;
    }
    if (prop != Prop::From)
        return BorderedControl::SetQueueFieldProperty(prop, queue, fieldNumber);
    ReplaceContents(ListContents::ForQueueField(queue, fieldNumber));
    return true;
}

bool ListControl::SetQueueProperty(int prop, QueueBlock* queue)
{
    if (prop != Prop::From)
        return BorderedControl::SetQueueProperty(prop, queue);
    ReplaceContents(ListContents::ForQueue(queue));
    return true;
}

bool ListControl::SetClassProperty(int prop, void* object)
{
    if (prop == Prop::From && object) {
        ReplaceContents(std::unique_ptr<ListContents>(static_cast<ListContents*>(object)));
        listFlags |= ListFlag::ForeignContents;
        return true;
    }
    if (prop == Prop::Mark && object) {
        ReleaseMarks();
        marks_.reset(static_cast<ListMark*>(object));
        listFlags |= ListFlag::ForeignMarks;
        SyncMarks();
        return true;
    }
    return BorderedControl::SetClassProperty(prop, object);
}
