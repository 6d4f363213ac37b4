// The LIST: the rows of a source in the columns of a FORMAT, with a selection bar that the keys and the mouse move.
// The control handles the messages, paints and takes the input; its rows (ListRowModel), its selection (ListSelection),
// where the pointer fell (ListHits), the application of its FORMAT (ListFormatting), its scrolling (ListScroller), its
// VCR strip, column resizing, cell editors, focus mark, colours and hot header caption are parts it owns. Each part
// keeps the state it works on, is handed the other parts it reads, and asks the list for the rest through the small
// interface it declares (a SelectionView, a ListSurface, a ScrollerHost...), which the list implements privately.
// Its rows and header are drawn by a ListPainter it hands what one paint reads, a drop-down list reaches its DROP or
// COMBO through its ListPopup, and what needs no window lives in list/format, list/columns and list/sources.
// Rows and columns count from 0 and -1 is none; points are in client coordinates.
#pragma once

#include "controls/common/bordered_control.h"
#include "controls/common/report_flow.h"
#include "controls/list/columns/column_geometry.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/columns/group_scrolling.h"
#include "controls/list/columns/style_table.h"
#include "controls/list/control/list_colours.h"
#include "controls/list/control/list_editors.h"
#include "controls/list/control/list_flags.h"
#include "controls/list/control/list_focus_mark.h"
#include "controls/list/control/list_header_hover.h"
#include "controls/list/control/list_hits.h"
#include "controls/list/control/list_formatting.h"
#include "controls/list/control/list_icons.h"
#include "controls/list/control/list_painter.h"
#include "controls/list/control/list_popup.h"
#include "controls/list/control/list_resizing.h"
#include "controls/list/control/list_row_geometry.h"
#include "controls/list/control/list_rows.h"
#include "controls/list/control/list_scroller.h"
#include "controls/list/control/list_selection.h"
#include "controls/list/control/list_steppers.h"
#include "controls/list/control/list_surface.h"
#include "controls/list/control/list_timer.h"
#include "controls/list/control/list_vcr.h"
#include "controls/list/format/attribute_editing.h"
#include "controls/list/sources/tree_rows.h"
#include "foundation/support/owned.h"
#include "window/themes/themes.h"

#include <morvane/bit_set.h>
#include <morvane/colours.h>
#include <morvane/drop_target.h>
#include <morvane/image.h>
#include <morvane/list_cell.h>
#include <morvane/list_contents.h>

#include <algorithm>
#include <utility>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ListControl : public BorderedControl,
                    public PrintsInParts,
                    public ListStepperHost,
                    public ScrollInterface,
                    public ListCellQuery,
                    public TreeHost,
                    private SelectionView,
                    private ListSurface,
                    private ListColourSource,
                    private CellEditorHost,
                    private FocusMarkHost,
                    private RowModelHost,
                    private FormattingHost,
                    private ScrollerHost {
public:
    // How a list is made: a LIST of its own makes its window at once. The drop-down list of a DROP or COMBO starts
    // without a window and without a USE binding; a COMBO's list uses the COMBO's, and a DROP hands its list a copy of
    // its own.
    enum class Making { OwnWindow, DropDown, ComboDropDown };
    ListControl(const Dlist* record, FieldCreator& creator, Making making = Making::OwnWindow);
    ListControl(const ListControl& source, FieldCreator& creator);
    ~ListControl() override;

    control* Clone(FieldCreator& creator) const override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "LIST"; }
    // The 3-D look changes the header's border; a drop-down list never takes it.
    void attach3d(bool on) override;
    void cliptocontrol(ClipInfo& clip) override;
    const char* PrintText() const override { return extendText_.empty() ? nullptr : extendText_.c_str(); }

    // ---- Rows and selection ----

    void usechanged() override;
    void checkqueuechanged() override;
    void select(unsigned row, unsigned column) override;
    int choice() const override;
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;

    int RowCount() const { return Rows().RecordCount(); }
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
    // Brings the list in step with its source after rows were added, removed or replaced.
    void Refresh() override;

    // ---- Properties ----

    bool GetProperty(int prop) const override;
    bool SetProperty(int prop, const char* value) override;
    bool GetIndexProperty(int prop, int index) const override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber) override;
    bool SetQueueProperty(int prop, QueueBlock* queue) override;
    bool SetClassProperty(int prop, void* object) override;

    // ---- Painting and messages ----

    // A new cell of the current column in a row, which the caller destroys; null outside the rows.
    CellInfo* MOR_CDECL CellInfoAt(int row, int withHighlight) override;

    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void WindowProc(WINMSG& event) override { HandleControlMessage(event); }
    void HandleControlMessage(WINMSG& event);
    void ThemeChanged() override;
    void FontChanged() override;
    // With visual styles the frame is one unit of the theme's, drawn over the system's.
    bool PaintNonClient(HRGN update) override;
    BorderStyle WantedBorderKind() const override;
    void gettiptext(NMHDR* header) override;
    unsigned gettipflags(WINMSG& event) override;
    void TreeInvalidate(const RECT* rect) override;
    void TreeLineHeight(int* first, int* second) override;
    // A popup list's request to take the focus is its owner's.
    LRESULT notification(NMHDR* header, bool& mayHandle) override;

    // ---- Input ----

    bool Pan(const InputData& input) override;
    // The program can read where each button went down and up before the list handles it.
    bool TranslateAccel(MSG& input) override;
    ScrollInterface* Scrollable() override;
    // For WM_KEYDOWN, and for a DROP or COMBO that moves its popup list.
    void KeyDown(WPARAM key);

    // ---- Scrolling (steppers and the scroll interface) ----

    int VStepperUnits(int pixels) override;
    int HStepperUnits(int pixels) override;
    void VStepperScroll(int code, int amount) override;
    void HStepperScroll(int code, int amount) override;
    ScrollAxis* FindAxis(const POINT* point, ScrollInput input, bool horizontal) override;

    // ---- Printing in a report ----

    // The header where the list stands on a page, and the closing line after its last row; answers the height of the
    // window and the header together.
    int PrintRows(HDC header, HDC trailer, HDC referenceDc) override;
    // One row: the record that is current in the source when the band prints.
    bool print(HDC dc, HDC referenceDc, bool& done) override;

    const ColumnModel& Columns() const { return model_; }
    // The in-place editors of its columns: an editor that moves to another list leaves this one through them.
    CellEditors& Editors() { return editors_; }

    // The drop-down list of a DROP or COMBO.
    bool IsDropDown() const { return (listFlags & (ListFlag::ComboList | ListFlag::DropDown)) != 0; }

    ListRowStepper rowStepper{*this};
    ListColumnStepper columnStepper{*this};
    std::uint32_t listFlags = 0;
    ListPopup popup; // the DROP or COMBO of a drop-down list
    int tipRow = -1;
    int tipColumn = -1;
    std::string tipText;
    RECT rowArea{}; // the client area less the strips below the rows; the header lies at its top
    ListRowGeometry rowGeometry{model_, rowArea, lineHeight_, rowStepper, rowModel_};
    int lineHeightSetting = 0; // pixels; 0 follows the font

protected:
    // The rows as shown: the outline of the tree column, if there is one, over the source.
    TreeRows* Tree() const { return rowModel_.Tree(); }
    ListContents& Rows() const { return rowModel_.Shown(); }
    // What a drop-down list asks of the list it is: the selected row, -1 for none; the column whose text stands for
    // the selection; the control a VCR strip without a target of its own locates by; and the focus of its owner,
    // which the list shows as its own.
    int SelectedRow() const { return selection_.Row(); }
    int SelectionTextColumn() const
    {
        return selection_.CellMode() ? columnStepper.column : rowModel_.LocatorSelectColumn();
    }
    void AttachVcrTarget(control* ownerTarget) { vcr_.AttachTarget(ownerTarget); }
    void ShowOwnerFocus(bool gained) { focusMark_.FocusChanged(gained); }

private:
    // Answers true when the click was the outline's.
    bool ClickOutline(int row, POINT point, bool doubleClick);
    // Ends every pointer interaction; a resize that has not finished is dropped.
    void EndTracking() override;
    BrushDescriptor* getcolorbrush(int kind, bool useDefault) const override;
    // list_dragging.cpp: rows dragged out of the list, and where a dragged object would land.
    DropIdList* DragHost() override;
    bool StartDragging(POINT screenPoint) override;
    void DraggingStarted(POINT screenPoint) override;
    void DragMove();
    void DragEnd();

    // list_painting.cpp
    // What the painter reads for one paint.
    ListPaintState PaintState() const;
    // A point packed in a message parameter; 0x80000000 stands for where the cursor is.
    POINT PointFromParam(LPARAM packed) const;
    // list_layout.cpp
    bool Raised() const override;
    // The header takes the height its lines and border now need, after the 3-D look changed; the window shows it.
    void HeaderChanged(bool wasRaised);
    // What applying the FORMAT asks of the list.
    int WantedLineHeight() const override;
    std::uint32_t Justification() const override;
    int Indent() const override { return indent; }
    ColourValue SelectedFill() const override;
    int SelectedRealRow() const override;
    void FormatApplied() override;

    // list_input.cpp
    void ButtonDown(POINT point, bool doubleClick);
    bool ButtonUp(POINT point);
    void PointerMove(POINT point, bool given);
    void RecheckHover() override;
    void TrackSelection(int index, POINT point);
    // How the selection shows and what it reports.
    void ShowMove(int from, int to, bool redraw, bool reveal) override;
    void BringIntoView(int row, int column) override;
    bool AnnounceSelection(SelectionReport kind) override;
    void SelectionStored(bool accepted) override;

    // What scrolling asks of the list.
    bool HasAttribute(std::uint32_t attribute) const override { return HasFlag(attribute); }
    int CharWidth() const override { return charWidth; }
    void ReportScroll(unsigned event) override { ModalEvent(event, false); }

    // list_editors.cpp
    bool OnEditorNotice(WINMSG& event);
    RECT SelectedCell(int column) const override;
    bool IsSelf(const control* candidate) const override { return candidate == this; }
    // list_control.cpp: what the focus mark asks of the list.
    bool NoBarWithoutFocus() const override { return HasFlag(Attr::Round); }
    void RepaintRow(int row) override;
    // list_control.cpp: what the rows ask of the list.
    void ContentsReplaced() override;
    void PlaceSelection(int row) override { selection_.Place(row); }
    void RepaintRows() override;
    UseDesc* OwnBinding() const override { return use.get(); }

    // What the parts ask of the window the list shows in, and of the window it belongs to.
    HWND Window() const override { return hwnd; }
    bool Themed() const override { return IsThemed(); }
    const reportscreen* OwnerWindow() const override { return window; }
    // list_painting.cpp: what the colours ask of the control.
    ColourValue ControlColour(int kind) const override;
    ColourValue FontColour() const override;

    // list_properties.cpp: the table of the list's own properties.
    using Answer = std::optional<bool>;
    struct PropertyRow;
    struct PropertyRows;

    // list_messages.cpp: the router and its handlers. An answer finishes the message; none passes it on.
    bool HandleListMessage(WINMSG& event);
    void OnChar(unsigned char typed);
    POINT ClientPointOf(POINT screen) const;
    std::optional<LRESULT> OnNonClientHitTest(POINT screen) const;
    void OnNonClientButtonDown(WPARAM hitCode, POINT screen);
    std::optional<LRESULT> OnMouseMove(POINT point);
    std::optional<LRESULT> OnSetCursor(HWND over, unsigned hitCode) const;
    LRESULT OnCalcSize(const WINMSG& event, bool rectangles, NCCALCSIZE_PARAMS* sizes);
    void OnSize();
    std::optional<LRESULT> OnTimer(UINT_PTR timer);
    void OnHScrollMessage(WPARAM request, HWND bar);
    void OnWheel(int delta, bool ctrl);
    void OnLocateRequest(const char* text, int length);
    void OnFindInList();
    // LB_SETCURSEL: the bar moves without an event.
    void OnSetCurrent(int row);
    std::optional<LRESULT> OnSetFocus();
    void OnKillFocus();

    // The parts. Some are handed parts declared below them: a part only keeps such a reference while it is made.
    ListRowModel rowModel_{listFlags, model_, popup, *this, nullptr, nullptr};
    ListSelection selection_{rowModel_, model_, columnStepper, listFlags, *this};
    ListVcrStrip vcr_{*this, listFlags, model_, rowGeometry, timer_};
    ListFocusMark focusMark_{
        {rowModel_, selection_, columnStepper, model_, geometry_, rowGeometry, editors_}, *this, *this};
    mutable ColumnModel model_; // writing the FORMAT back numbers the columns again
    ColumnGeometry geometry_{model_, rowArea, lineHeight_};
    ListHits hits_{model_, geometry_, rowGeometry, rowModel_};
    StyleTable styles_;
    int lineHeight_ = 16;
    std::string extendText_;
    ListFormatting formatting_{{model_, rowModel_, columnStepper, focusMark_, lineHeight_}, *this, *this};
    ColumnResizer resizer_{model_, geometry_, rowGeometry, *this};
    CellEditors editors_{model_, *this, *this};
    ListScroller scroller_{{rowArea, rowStepper, columnStepper, model_, rowGeometry, focusMark_, editors_, vcr_,
                            selection_, rowModel_, timer_, listFlags},
                           *this,
                           *this};
    ListRepeatTimer timer_{hwnd};
    ListColours palette_{*this, *this};
    ListHeaderHover headerHover_{model_, geometry_, *this};
    DropIdList dragIds;
    IconList icons_;
    bool oldTreeColor_ = false;
    bool creatingList_ = true;
    bool useChangeWaits_ = false;
    std::uint8_t recordBits_ = 0;
};
