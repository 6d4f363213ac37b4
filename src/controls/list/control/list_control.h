// The LIST: the rows of a source in the columns of a FORMAT.
//
// Rows are visible rows unless they are called real; the two differ in a tree. Rows and columns count from 0, -1 is
// none, and points are in client coordinates.
#pragma once

#include "controls/common/bordered_control.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/columns/style_table.h"
#include "controls/list/control/list_steppers.h"
#include "controls/list/control/vcr_strip.h"

#include <morvane/bit_set.h>
#include <morvane/list_cell.h>
#include <morvane/list_contents.h>

// A DROP or COMBO implements this beside `control`, to hear from its list.
class ListOwner {
public:
    // The rows have been read anew, and the selection may have moved.
    virtual void ListRefreshed() = 0;
    // The rows of a popup list have another height.
    virtual void ListRowHeightChanged() = 0;

protected:
    ~ListOwner() = default;
};

// How a change of the selection is made known. It is also the wParam of QUERY_NEWSELECTION.
enum class Report { IfChanged, Always, Never };

class ListControl : public BorderedControl, public ScrollInterface, public ListCellQuery, private graphictarget {
public:
    // What RowAtPoint answers outside the rows.
    static constexpr int HeaderRow = -1;
    static constexpr int BelowRows = -2;

    // In the order of their properties, from ListProp::HeaderTextColor on.
    enum ListColour { HeaderText, HeaderBack, SortedHeaderText, SortedHeaderBack, SortedText, SortedBack, ColourCount };

    ListControl(const Dlist* record, FieldCreator& creator);
    ListControl(const ListControl& source, FieldCreator& creator);
    ~ListControl() override;

    control* Clone(FieldCreator& creator) const override;
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;
    const char* TypeKeyword() const override { return "LIST"; }

    // ---- Rows and selection ----

    void usechanged() override;
    void checkqueuechanged() override;
    void select(unsigned row, unsigned column) override;
    int choice() const override;

    int RowCount() const { return contents->RecordCount(); }
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
    // Brings the list in step with its source.
    void Refresh();
    // Both bring the row into view and tell nobody; the second also stores the row's value in the USE variable.
    void SetSelection(int row);
    void SetCurrentRow(int row);
    // The user's choice. A row out of range stands for the nearest one.
    void SelectRow(int row, int column, Report report);
    // Appends the text of the selected row as it is shown.
    void SelectedText(DynStr& out) const;
    void KeyDown(WPARAM key);
    void FocusChanged(bool gained);

    // ---- Properties ----

    bool GetProperty(int prop) const override;
    bool SetProperty(int prop, const char* value) override;
    bool GetIndexProperty(int prop, int index) const override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber) override;
    bool SetQueueProperty(int prop, QueueBlock* queue) override;
    bool SetClassProperty(int prop, void* object) override;

    // ---- Layout ----

    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    void attach3d(bool on) override;
    void FontChanged() override;
    void ThemeChanged() override;
    BorderStyle WantedBorderKind() const override;
    void AdjustForBorder(RECT& rect, BorderStyle kind) const override;
    void UnAdjustForBorder(RECT& rect, BorderStyle kind) const override;

    int RowHeight() const { return model.rowLines * model.lineHeight; }
    int HeaderHeight() const;
    // The height of the band of the groups' own scroll bars, right below the rows.
    int StripGap() const;
    // Whether the strip of the VCR buttons and the horizontal bar lies below that.
    bool HasStrip() const { return vcr.kind != VcrStrip::Kind::None || HasFlag(Attr::HScroll); }
    bool Raised() const { return HasMode(Mode::Look3D) && !HasFlag(Attr::Flat); }
    // The row area without the header.
    RECT RowsRect() const;
    RECT RowRect(int row) const;
    // The text area of a cell; empty when the column is out of sight.
    RECT CellRectInRow(int row, int column) const;

    // ---- Painting and printing ----

    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    bool PaintNonClient(HRGN update) override;
    void cliptocontrol(ClipInfo& clip) override;
    BrushDescriptor* getcolorbrush(int kind, bool useDefault) const override;
    CellInfo* MOR_CDECL CellInfoAt(int row, int withHighlight) override;
    // A slot of ColourTriple. A transparent list has only its own colours, and so may answer NoColour.
    ColourValue ColourOfKind(int kind) const;
    bool RowHighlighted(int row) const;
    // Empty when no focus mark or selection box is due.
    RECT FocusMarkRect() const;

    // Prints the source's current record as one row.
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    const char* PrintText() const override { return extendText_ ? extendText_->c_str() : nullptr; }
    // Prints the header into the first metafile and the closing line into the second, and answers the height taken.
    int PrintRows(HDC first, HDC second);

    // ---- Messages and input ----

    void WindowProc(WINMSG& event) override;
    bool TranslateAccel(MSG& input) override;
    LRESULT notification(NMHDR* header, bool& mayHandle) override;
    unsigned gettipflags(WINMSG& event) override;
    void gettiptext(NMHDR* header) override;
    void PostEvent(unsigned event, bool conditional) override;
    int ModalEvent(unsigned event, bool conditional) override;

    bool MouseDown(const InputData& input) override;
    bool MouseDblClick(const InputData& input) override;
    bool MouseMove(const InputData& input) override;
    bool MouseUp(const InputData& input) override;
    bool Pan(const InputData& input) override;
    DropIdList* DragHost() override;
    bool StartDragging(POINT screenPoint) override;
    void DraggingStarted(POINT screenPoint) override;
    ScrollInterface* Scrollable() override;
    ScrollAxis* FindAxis(const POINT* screenPoint, ScrollInput input, bool horizontal) override;

    ListContents* contents = nullptr; // never null; the outline of the first tree column, if there is one
    ListMark* marks = nullptr;
    ColumnModel model{window};
    StyleTable styles;
    std::unordered_map<int, ImagePtr> icons;
    ListRowStepper rowStepper{*this};
    ListColumnStepper columnStepper{*this};
    VcrStrip vcr;
    RECT rowArea{}; // the header and the rows
    int selected = -1;
    bool cellMode = false;
    bool hasFocus = false;

    ColourValue gridColor = 0x808080;
    ColourValue boxColor = NoColour; // of the box that replaces the dotted focus mark
    std::array<ColourValue, ColourCount> colorSet{NoColour, NoColour, NoColour, NoColour, NoColour, NoColour};
    int sortColumn = -1;
    bool showsSortColumn = false;
    bool oldTreeColor; // the outline lies on the list's background, not the cell's
    int hotColumn = -1;
    int hotGroup = -1;
    ThemeHandle headerTheme{ThemeClass::Header};
    ThemeHandle buttonTheme{ThemeClass::Button};

protected:
    // Without a window. The list of a COMBO has no USE variable of its own.
    ListControl(const Dlist* record, FieldCreator& creator, bool forCombo);

    DWORD WindowStyle() const;

    control* owner = this;    // whose events the list raises
    HWND notifyWnd = nullptr; // the window of the DROP or COMBO
    control* vcrOwner = nullptr;
    bool isPopup = false;
    bool comboOwned = false;

private:
    enum Moment { Press, Move, Release, MomentCount };
    enum class Tracking { Idle, Selecting, Dragging };

    struct HitRecord {
        int row = -1; // real
        int column = -1;
        HitZone zone = HitZone::Nowhere;
    };

    // A right edge that is being dragged.
    struct Resize {
        int group;
        int column; // -1 for the group's own edge
        int left;
        int lineX = 0;
    };

    struct Cell {
        int row = -1;
        int column = -1;

        bool operator==(const Cell&) const = default;
    };

    bool ServesOwner() const { return isPopup || comboOwned; }
    bool IsImm() const { return HasFlag(Attr::Imm); }

    // list_control.cpp
    void FinishCreation(const char* format);
    void ReplaceContents(ListContents* replacement, std::unique_ptr<ListContents> owned);
    void ReplaceMarks(ListMark* replacement, std::unique_ptr<ListMark> owned);
    TreeRows* Tree() const;
    void RebuildTrees();
    void KeepTopInRange();
    void SyncMarks();
    void SetVcr(bool on, int targetFeq, const char* text);
    control* VcrTarget() const;
    void invalidate(const RECT* area, BOOL erase) override;
    void getsize(int* cx, int* cy) override;

    // list_selection.cpp
    Ufo* UseValue() const;
    int FindValue(const Ufo& value) const;
    void MoveSelection(int row, int column);
    void NotifySelection(Report report);
    void StoreSelection(bool postAccepted);
    bool ToggleMark(int row);
    void SetMarked(int row, bool on);
    int FocusMarkRow() const;

    // list_keyboard.cpp
    void OnChar(char character);
    void MoveByKey(WPARAM key);
    int RowForKey(WPARAM key) const;
    void MoveSideways(Direction direction, bool toEnd);
    void LocateChar(char character);
    void LocateText(std::string_view text);
    void OnLocateRequest(const WINMSG& event);

    // list_layout.cpp
    void SetFormat(const char* text);
    void Reformat();
    void Layout();
    void ComputeRowArea();
    void ComputeBoxColor();
    void SetLineHeight(int height);
    int HeaderBorder() const;
    void HeaderChanged();
    void RedrawAfterMove();
    void RedrawArea(const RECT& area);
    void InvalidateRow(int row);

    // list_scrolling.cpp
    void UpdateVScroll();
    void SetHBarRange();
    void ScrollTo(int top);
    void ScrollHorizontalTo(int position);
    void PlaceGroups();
    void ScrollGroup(GroupFormat& group, int code, int thumb);
    void MakeColumnVisible(int column);
    void RevealSelection();
    void OnVScroll(WPARAM request);
    void OnHScroll(WPARAM request, HWND bar);
    void AutoScrollStep();

    // list_mouse.cpp
    POINT CursorPoint() const;
    int RowAtPoint(POINT& point) const;
    int HitTest(Moment moment, POINT point);
    void ButtonDown(POINT point, bool doubleClick);
    bool ButtonUp(POINT point);
    void PointerMove(POINT point);
    void RecheckHover();
    void ToggleTreeRow(int row);
    void TrackSelection(Moment moment, int row);
    void UpdateHotHeader(ColumnModel::Hit hit);
    void StartTimer(UINT milliseconds);
    void StopTimer();
    void OnTimer(WPARAM id);
    void EndTracking();

    // list_dragging.cpp
    std::optional<Resize> ResizeHandleAt(int x) const;
    void DrawResizeLine() const;
    void MoveResizeLine(int x);
    void FinishResize(int x);
    void UpdateEdgeCursor(int x);
    void OnSetCursor(WINMSG& event);
    void MoveDropMark();
    void SetDropMark(std::optional<Cell> cell);
    void EndDropMark();

    // list_vcr.cpp
    int StripTop() const { return rowArea.bottom + StripGap(); }
    void OnStripMessage(WINMSG& event);
    void PressVcrButton(int x);
    void TrackVcrButton(POINT point);
    void ShowVcrButton(bool pressed);
    void VcrAction();
    void ReleaseVcrButton();

    // list_editors.cpp
    void AttachEditControl(int column, int equate);
    void DetachEditControl(int column);
    void PlaceEditControls();
    void OnEditorNotice(WINMSG& event);

    // list_properties.cpp and list_column_properties.cpp
    bool GetHitProperty(int prop) const;
    bool GetScrollProperty(int prop) const;
    bool SetLookProperty(int prop, const char* value);
    bool SetHitProperty(int prop, int number);
    bool SetScrollProperty(int prop, int number);
    void SetColumn(int number);
    void SetItems(int rows);
    void SetIcon(int number, const char* name);
    bool GetColumnProperty(int prop, int index) const;
    bool SetColumnProperty(int prop, int index, const char* value);

    // list_messages.cpp
    void OnCreate();
    void OnNcCalcSize(WINMSG& event);
    bool HandleInputMessage(WINMSG& event);

    std::unique_ptr<ListContents> ownedContents_; // null while the source is somebody else's, like the next
    std::unique_ptr<ListMark> ownedMarks_;
    BitSet marked_;
    DropIdList dragIds_;
    std::optional<std::string> extendText_;
    long vlbValue_ = 0;
    int vcrTargetFeq_ = 0;
    int lineHeightSetting_ = 0; // 0 follows the font
    int shownFields_ = 0;
    bool proportionalThumb_;
    bool formatted_ = false; // until the first FORMAT there is no layout, and a change of the USE variable waits
    bool useChangeWaits_ = false;

    std::array<HitRecord, MomentCount> hits_;
    Tracking tracking_ = Tracking::Idle;
    std::optional<Resize> resize_;
    std::optional<Cell> dropMark_;
    std::optional<Direction> autoScroll_;
    bool timerRuns_ = false;
    std::optional<HCURSOR> savedCursor_; // while the column-edge cursor shows
    Cell tipCell_;                       // with a real row
    std::string tipText_;
};
