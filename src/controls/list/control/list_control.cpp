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

// Builds, copies and tears down the list control, and keeps its selected row valid as its source
// and its USE variable change. Construction has two stages: a constructor sets up the parts from a
// record or another list, and postcreate applies the FORMAT and does the first Refresh. The flag
// creatingList_ is true until then and holds back work that needs the finished list. Afterwards
// changes reach the list through checkqueuechanged, usechanged, select and the property setters,
// most of which end in Refresh or in a move by selection_.
ctlclassinfo listClass;
const ControlRegistration registration{ObjectType::List, MakeFromRecord<ListControl, Dlist>};

} // namespace

// Only a list that owns its window creates one here; a drop-down list returns early, with flags,
// source and marks already set. In both cases creatingList_ stays true, so the FORMAT text is
// merely kept until postcreate applies it.
ListControl::ListControl(const Dlist* record, FieldCreator& creator, Making making)
    : BorderedControl(record, creator, making != Making::OwnWindow)
{
    if (making == Making::ComboDropDown)
        listFlags |= ListFlag::ComboList;
    scroller_.StartProportional(systemSettings.propVScroll);
    oldTreeColor_ = systemSettings.oldTreeColor;
    theme.themeClass = ThemeClass::ListView;
    // A list without a record still gets an empty source, so the rows can be asked for without a
    // null check.
    rowModel_.contents = record ? ListContents::Create(window, record->from.get()) : std::make_unique<ListContents>();
    if (record && record->format)
        formatting_.KeepFormat(record->format.get());
    if (record && record->extend)
        extendText_ = record->extend.get();
    if (record && record->gridColour != NoColour)
        palette_.gridColour = static_cast<COLORREF>(record->gridColour);
    if (record)
        recordBits_ = record->listOptions;
    if (record && !inReport)
        rowModel_.marks = ListMark::Create(window, record->mark.get());
    // Marks rule out cell mode, so this test has to follow the creation of the marks. In a report
    // no marks are made, and the Column option then takes effect even if the record names a mark
    // field.
    if (!rowModel_.marks && (recordBits_ & ListOption::Column))
        listFlags |= ListFlag::CellMode;
    if (record) {
        dragIds.AddCompiled(record->dragIds.get());
        const VcrBlock* vcr = record->vcr.get();
        vcr_.SetVcr(record->listOptions & ListOption::Vcr, vcr ? vcr->target : 0, vcr ? vcr->text.c_str() : "");
    }
    if (rowModel_.marks)
        selection_.Place(0);
    listClass.init("MorList", ControlProcedure<listClass>, nullptr, CS_DBLCLKS);
    windowClass = &listClass;
    // A drop-down list's window is made once its owner has attached it.
    if (making != Making::OwnWindow)
        return;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_BORDER;
    if (HasFlag(Attr::VScroll))
        style |= WS_VSCROLL;
    if (HasFlag(Attr::Trn))
        style &= ~WS_BORDER;
    create(record, creator, style, nullptr, 0);
    borderKind = Border::NotApplied;
    ApplyBorder(false);
}

// The rows and marks are cloned, so the copy works on source objects of its own.
ListControl::ListControl(const ListControl& source, FieldCreator& creator)
    : BorderedControl(source, creator),
      rowModel_(listFlags, model_, popup, *this, std::unique_ptr<ListContents>(source.Rows().Clone()),
                source.rowModel_.marks ? source.rowModel_.marks->Clone() : nullptr),
      vcr_(*this, listFlags, model_, rowGeometry, timer_, source.vcr_), extendText_(source.extendText_)
{
    theme.themeClass = ThemeClass::ListView;
    formatting_.KeepFormat(source.formatting_.Format());
    selection_.Place(source.selection_.Row());
    // The copy starts with no pointer interaction under way. Its source and marks are clones, so
    // the flags saying they were handed in from outside must not come along.
    listFlags = source.listFlags &
                ~(ListFlag::Tracking | ListFlag::ForeignContents | ListFlag::ForeignMarks | ListFlag::Dragging);
    recordBits_ = source.recordBits_;
    palette_.gridColour = source.palette_.gridColour;
    focusMark_.boxColour = source.focusMark_.boxColour;
    scroller_.StartProportional(source.scroller_.ProportionalBar());
    oldTreeColor_ = source.oldTreeColor_;
}

ListControl::~ListControl()
{
    timer_.Stop();
    // The outlines wrap the source.
    for (const auto& column : model_.columns)
        column->tree.reset();
    // The Release calls are used instead of leaving the objects to their unique_ptrs, because
    // SetClassProperty may have put an object from outside there and flagged it as foreign.
    rowModel_.ReleaseMarks();
    rowModel_.ReleaseContents();
}

control* ListControl::Clone(FieldCreator& creator) const
{
    return new ListControl(*this, creator);
}

void ListControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    BorderedControl::postcreate(record, creator);
    // The order matters: the styles get their font before the FORMAT is applied, and creatingList_
    // is cleared before Refresh, because usechanged only sets a flag while it is true.
    styles_.Init(GetFontHolder(), Font(), inReport);
    scroller_.CreateHorizontalBar();
    formatting_.ApplyFormat();
    creatingList_ = false;
    Refresh();
    rowModel_.SyncMarks();
    // Replays a USE change that arrived during creation. The exchange clears the flag first, so
    // the change is handled once.
    if (std::exchange(useChangeWaits_, false) && rowModel_.Binding())
        usechanged();
}

void ListControl::postcreate(const control& source, FieldCreator& creator)
{
    BorderedControl::postcreate(source, creator);
    styles_.Init(GetFontHolder(), Font(), inReport);
    scroller_.CreateHorizontalBar();
    formatting_.ApplyFormat();
    creatingList_ = false;
    Refresh();
    rowModel_.SyncMarks();
}

// ---- Rows and selection ----

void ListControl::ContentsReplaced()
{
    formatting_.ApplyFormat();
    // During creation the FORMAT alone is applied, since postcreate does the refresh later.
    // Otherwise the row is selected again even if its number is the same, as another record may
    // now stand there.
    if (!creatingList_) {
        Refresh();
        selection_.SetCurrentRow(selection_.Row());
    }
}

void ListControl::RepaintRow(int row)
{
    scroller_.InvalidateRow(row);
}

void ListControl::RepaintRows()
{
    scroller_.InvalidateRows();
}

void ListControl::Refresh()
{
    // The selected record is read from the old outline before the rebuild, since row numbers can
    // shift when the outline changes.
    if (Tree())
        rowModel_.RebuildTree(Tree()->RealRecord(selection_.Row()));
    // A USE value decides the row; without one the present row is kept. The result is then held
    // within the rows: row 5 of 3 rows becomes 2, and any row of an empty list becomes -1.
    const Ufo* value = rowModel_.UseValue();
    int row = value ? rowModel_.FindValue(*value) : selection_.Row();
    const int rows = RowCount();
    if (row != -1)
        row = rows == 0 ? -1 : std::min(row, rows - 1);
    if (row != selection_.Row()) {
        selection_.SetSelection(row);
        if (row != -1 && !creating) {
            // A DROP or COMBO takes the new row's text and reports it itself.
            if (IsDropDown() && !numbered) {
                popup.TellSelection(0);
            } else {
                PostEvent(Event::NewSelection, false);
            }
        }
        selection_.StoreSelection(false);
    }
    scroller_.UpdateVScroll();
    const int page = rowStepper.page;
    // The page would run past the last row. With 10 rows and a page of 5, a selected row 3 becomes
    // the top, while row 7 or no selection gives top 5, the last full page. If all rows fit, the
    // top is 0. The clamp requires maxTop to be at least 0.
    if (rowStepper.top + page > rows) {
        int top = 0;
        const int selected = selection_.Row();
        if (page < rows)
            top = selected < 0 || selected + page > rows ? rows - page : selected;
        rowStepper.top = std::clamp(top, 0, rowStepper.maxTop);
        scroller_.SetVScrollRange();
    }
    rowModel_.marked.Grow(rows);
    popup.NotifyOwner(!creating, listFlags & ListFlag::DropDown);
    scroller_.InvalidateRows();
}

void ListControl::usechanged()
{
    // Before the first Refresh the rows are not ready to be searched, so the change is only noted
    // for postcreate.
    if (creatingList_) {
        useChangeWaits_ = true;
        return;
    }
    columnStepper.column = rowModel_.LocatorSelectColumn();
    const Ufo* value = rowModel_.UseValue();
    // Without a USE value the selection is cleared, unlike in Refresh, which keeps the row.
    selection_.SetSelection(value ? rowModel_.FindValue(*value) : -1);
}

void ListControl::checkqueuechanged()
{
    if (Rows().Changed())
        Refresh();
    if (rowModel_.marks && rowModel_.marks->MarkChanged())
        rowModel_.SyncMarks();
}

void ListControl::select(unsigned row, unsigned column)
{
    // The source is checked first so that the row is judged against its present records.
    checkqueuechanged();
    if (row != 0) {
        // Callers count from 1 and 0 leaves the row alone, so 3 selects row 2. A -1 passed as
        // unsigned comes out as -2 and is raised to -1, which selects none.
        int wanted = static_cast<int>(row) - 1;
        if (wanted < -1)
            wanted = -1;
        // A row hidden in the outline is opened up first.
        if (Tree() && wanted >= 0 && Tree()->EnsureVisible(wanted)) {
            scroller_.UpdateVScroll();
            scroller_.InvalidateRows();
        }
        selection_.SetCurrentRow(wanted);
        // A list with marks marks the row it selects. A row past the end leaves the marks
        // untouched.
        if (rowModel_.marks && wanted < 0)
            rowModel_.SetMarks(false, -1);
        else if (rowModel_.marks && ValidRow(wanted))
            rowModel_.SetMarks(true, wanted);
    }
    if (column != 0 && selection_.CellMode())
        SetProperty(Prop::Column, std::to_string(column).c_str());
}

int ListControl::choice() const
{
    // Answers the record's number in the source, counted from 1, which differs from the shown row
    // when the outline hides records; 0 means no valid selection.
    return ValidRow(selection_.Row()) ? Rows().RealRecord(selection_.Row()) + 1 : 0;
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
    // Runs after the base class has dimmed the list, because the bar copies the enabled state the
    // list's window ends up with, not the argument.
    if (columnStepper.bar)
        EnableWindow(columnStepper.bar, hwnd && IsWindowEnabled(hwnd));
    RecheckHover();
}

bool ListControl::SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber)
{
    if (prop == Prop::Mark) {
        // The old marks are released before the assignment, which would otherwise delete an object
        // that may be foreign.
        rowModel_.ReleaseMarks();
        rowModel_.marks = std::make_unique<ListMark>(queue, fieldNumber);
        rowModel_.SyncMarks();
        return true;
    }
    if (prop != Prop::From)
        return BorderedControl::SetQueueFieldProperty(prop, queue, fieldNumber);
    rowModel_.ReplaceContents(ListContents::ForQueueField(queue, fieldNumber));
    return true;
}

bool ListControl::SetQueueProperty(int prop, QueueBlock* queue)
{
    if (prop != Prop::From)
        return BorderedControl::SetQueueProperty(prop, queue);
    rowModel_.ReplaceContents(ListContents::ForQueue(queue));
    return true;
}

bool ListControl::SetClassProperty(int prop, void* object)
{
    if (prop == Prop::From && object) {
        // The pointer must have been passed as a ListContents pointer, since the cast from void
        // cannot adjust or check it. A null object falls through to the base class.
        rowModel_.ReplaceContents(std::unique_ptr<ListContents>(static_cast<ListContents*>(object)));
        listFlags |= ListFlag::ForeignContents;
        return true;
    }
    if (prop == Prop::Mark && object) {
        rowModel_.ReleaseMarks();
        rowModel_.marks.reset(static_cast<ListMark*>(object));
        // Set after the old marks are released, so that the flag describes the new object and not
        // the one being let go.
        listFlags |= ListFlag::ForeignMarks;
        rowModel_.SyncMarks();
        return true;
    }
    return BorderedControl::SetClassProperty(prop, object);
}
