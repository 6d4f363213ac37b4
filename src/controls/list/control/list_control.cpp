// The LIST's life: its source, its columns, and how it keeps in step with the source and the USE variable.
#include "controls/list/control/list_control.h"

#include "controls/list/format/format_check.h"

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

namespace {

ctlclassinfo listClass;
const ControlRegistration registration{ObjectType::List, MakeFromRecord<ListControl, Dlist>};

} // namespace

ListControl::ListControl(const Dlist* record, FieldCreator& creator) : BorderedControl(record, creator)
{
    contents_ = record ? ListContents::Create(window, record->from.get()) : std::make_unique<ListContents>();
    if (record && record->format)
        format_ = record->format.get();
    if (record && !inReport)
        marks_ = ListMark::Create(window, record->mark.get());
    if (record) {
        dragIds.AddCompiled(record->dragIds.get());
        const VcrBlock* vcr = record->vcr.get();
        SetVcr(record->listOptions & ListOption::Vcr, vcr ? vcr->target : 0, vcr ? vcr->text.c_str() : "");
    }
    if (marks_)
        selected_ = 0;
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

ListControl::ListControl(const ListControl& source, FieldCreator& creator)
    : BorderedControl(source, creator), contents_(source.Rows().Clone()),
      marks_(source.marks_ ? source.marks_->Clone() : nullptr), format_(source.format_), selected_(source.selected_)
{
}

ListControl::~ListControl()
{
    StopTimer();
}

control* ListControl::Clone(FieldCreator& creator) const
{
    return new ListControl(*this, creator);
}

void ListControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    BorderedControl::postcreate(record, creator);
    styles_.Init(GetFontHolder(), Font(), inReport);
    ApplyFormat(format_);
    creatingList_ = false;
    Refresh();
    SyncMarks();
    if (std::exchange(useChangeWaits_, false) && use)
        usechanged();
}

void ListControl::postcreate(const control& source, FieldCreator& creator)
{
    BorderedControl::postcreate(source, creator);
    styles_.Init(GetFontHolder(), Font(), inReport);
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
    contents_ = std::move(replacement);
    ApplyFormat(format_);
    if (!creatingList_)
        Refresh();
}

ColumnMetrics ListControl::Metrics() const
{
    return {.window = window, .lineHeight = lineHeight_, .headerBorder = 0};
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
    }
    contents_->SetWidth(std::max(fields, 1));
    RebuildTree(real);
    ComputeBoxColor();
    if (model_.groupsScroll)
        CreateGroupBars();
    if (hwnd)
        InvalidateRect(hwnd, nullptr, TRUE);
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
    lineHeight_ = lineHeightSetting_ > 0 ? lineHeightSetting_ : std::max(charHeight, 1) + 2;
    if (old != lineHeight_ && old > 0)
        model_.SetLineHeight(lineHeight_, old);
}

int ListControl::LocatorField() const
{
    // Without a column marked '?', the value is the row's first field, whatever the columns show.
    if (!model_.hasLocator || model_.columns.empty())
        return 0;
    return model_.columns[model_.locatorColumn]->fieldNumber - 1;
}

// ---- Rows and selection ----

Ufo* ListControl::UseValue() const
{
    return use ? use->Value() : nullptr;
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
    if (row >= rows)
        row = rows - 1;
    if (row != selected_) {
        SetSelection(row);
        if (row != -1 && !creating)
            PostEvent(Event::NewSelection, false);
        StoreSelection(false);
    }
    if (top_ + PageRows() > rows)
        top_ = std::max(rows - PageRows(), 0);
    UpdateVScroll();
    if (hwnd)
        InvalidateRect(hwnd, nullptr, TRUE);
}

void ListControl::SetSelection(int row)
{
    InvalidateRow(selected_);
    selected_ = row;
    InvalidateRow(selected_);
    RevealRow(row);
}

void ListControl::SelectRow(int row)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    if (row == selected_)
        return;
    SetSelection(row);
    PostEvent(Event::NewSelection, false);
    StoreSelection(true);
}

void ListControl::StoreSelection(bool postAccepted)
{
    if (!use)
        return;
    if (ValidRow(selected_)) {
        Rows().SetRecord(selected_);
        use->binding().Assign(Rows().GetValue(LocatorField()));
    } else {
        use->binding().AssignString("");
    }
    use->UpdateCopy();
    if (postAccepted)
        PostEvent(Event::Accepted, false);
}

void ListControl::usechanged()
{
    if (creatingList_) {
        useChangeWaits_ = true;
        return;
    }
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
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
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
    InvalidateRow(row);
    return true;
}

void ListControl::select(unsigned row, unsigned)
{
    checkqueuechanged();
    if (row == 0)
        return;
    int wanted = static_cast<int>(row) - 1;
    // A row hidden in the outline is opened up first.
    if (Tree() && wanted >= 0 && Tree()->EnsureVisible(wanted)) {
        UpdateVScroll();
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
    }
    SetSelection(ValidRow(wanted) ? wanted : -1);
    StoreSelection(false);
    if (marks_ && wanted < 0)
        SetMarks(false, -1);
    else if (marks_)
        SetMarks(true, wanted);
}

int ListControl::choice() const
{
    return ValidRow(selected_) ? Rows().RealRecord(selected_) + 1 : 0;
}

// ---- Properties ----

bool ListControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::From: {
        DynStr text;
        Rows().BuildFROMStr(text);
        return AnswerText(text.c_str());
    }
    case Prop::Format: return AnswerText(model_.BuildFormat(window));
    case Prop::Selected: return AnswerLong(choice());
    case Prop::VLBProc: return AnswerLong(reinterpret_cast<std::intptr_t>(contents_->GetVLBProc()));
    case Prop::VLBVal: return AnswerLong(contents_->GetVLBVal());
    case Prop::LineHeight: return AnswerLong(UnscaleY(window, lineHeight_));
    case Prop::Items: return AnswerLong(PageRows());
    case Prop::VScroll: return AnswerBool(HasFlag(Attr::VScroll));
    case Prop::VCR: return AnswerBool(vcrWidth != 0);
    default: return GetColumnProperty(prop, 0) || BorderedControl::GetProperty(prop);
    }
}

bool ListControl::SetProperty(int prop, const char* value)
{
    switch (prop) {
    case Prop::From: ReplaceContents(ListContents::ForText(value)); return true;
    case Prop::Format:
        format_ = value ? value : "";
        ApplyFormat(format_);
        Refresh();
        return true;
    case Prop::Selected: select(std::max(PropertyNumber(value), 0), 0); return true;
    case Prop::VLBProc:
        ReplaceContents(ListContents::ForProcedure(
            reinterpret_cast<VlbProcedure>(static_cast<std::intptr_t>(PropertyNumber(value))), vlbValue_));
        return true;
    case Prop::LineHeight:
        lineHeightSetting_ = std::max(ScaleY(window, PropertyNumber(value)), 0);
        MeasureRows();
        top_ = std::clamp(top_, 0, std::max(RowCount() - PageRows(), 0));
        UpdateVScroll();
        if (hwnd)
            InvalidateRect(hwnd, nullptr, TRUE);
        return true;
    case Prop::VLBVal:
        vlbValue_ = PropertyNumber(value);
        contents_->SetVLBVal(vlbValue_);
        return true;
    case Prop::VCR:
        SetVcr(PropertyNumber(value) != 0, 0, nullptr);
        Refresh();
        return true;
    case Prop::VCRFeq:
        SetVcr(true, PropertyNumber(value), nullptr);
        Refresh();
        return true;
    default: return SetColumnProperty(prop, 0, value) || BorderedControl::SetProperty(prop, value);
    }
}

bool ListControl::SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber)
{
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
