// What windows and reports have in common: a compiled description, numbered fields, a font, colours and units.
#pragma once

#include <morvane/brushes.h>
#include <morvane/font_holder.h>
#include <morvane/image.h>
#include <morvane/property.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ChildList;
class HandlerList;
class WindowState;
class control;
class field;

// Objects by field number, in ascending order. It owns none of them, and any thread may use it.
class MOR_CLASS FieldTable {
public:
    // An object that already has the number gives way.
    void Add(int equate, property* object);
    // With an object, only if the number is still that object's.
    void Remove(int equate, const property* object = nullptr);
    // Under whichever numbers it stands.
    void RemoveObject(const property* object);
    void Clear();

    property* Find(int equate) const;
    // Calls `read` with the object under the number, if there is one, and answers whether there was. The object stays
    // in the table until `read` returns, and so in memory, since an object leaves every table that holds it before its
    // memory goes. That lets a thread copy what it needs of an object that another thread owns and may be destroying
    // meanwhile: `read` copies only what no destructor changes, takes no other lock and sends nothing.
    bool Read(int equate, auto read) const
    {
        const std::scoped_lock held{lock};
        property* object = FindHeld(equate);
        if (object)
            read(*object);
        return object != nullptr;
    }
    // The lowest number, and the neighbours of a number that need not itself be in use.
    std::optional<int> First() const;
    std::optional<int> After(int equate) const;
    std::optional<int> Before(int equate) const;

    // The visitor may add and destroy objects: those added are not visited, nor are those destroyed.
    void ForEach(auto visit) const
    {
        unsigned seen = 0;
        for (const Entry& entry : Snapshot(seen)) {
            if (seen == changes || Find(entry.equate) == entry.object)
                visit(*entry.object);
        }
    }

private:
    struct Entry {
        int equate;
        property* object;
    };

    std::vector<Entry> Snapshot(unsigned& changesSoFar) const;
    // The lock held.
    property* FindHeld(int equate) const;

    mutable std::mutex lock;
    std::vector<Entry> entries;
    std::atomic<unsigned> changes = 0;
};

// The lowest and the highest of some field numbers.
struct EquateRange {
    int low = INT32_MAX;
    int high = INT32_MIN;

    bool IsEmpty() const { return low > high; }
    void Include(int equate);
};

// pixels = units * base / divisor
struct UnitScale {
    int horizontalBase = 1;
    int verticalBase = 1;
    int divisor = 1;
};

class MOR_CLASS reportscreen : public property, public ImageHost {
public:
    // The child id of a field's window is its number plus this; higher numbers are automatic or the frame's.
    static constexpr int childIdBase = 0x4000;

    explicit reportscreen(ObjectType objectType);
    ~reportscreen() override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    FontHolder* GetFontHolder() override { return &fontHolder; }
    bool IsReportScreen() const override { return true; }
    Traits ImageTraits() override;
    SIZE ImageResolution() override;

    // OPEN. It begins with LoadStructure, and raises 528, 529 or 533 as a long exception when Windows refuses.
    virtual void Load(reportscreen* newOwner) = 0;
    // Makes the Windows window and the fields. The record is null for a window without description.
    virtual void Create(const Dwindow* record) = 0;
    // Closes at once, even after a half-done OPEN. The object can be opened again.
    virtual void Close();

    // Fits the client window to the outer one.
    virtual void Relayout() {}
    virtual void GetClientRect(RECT* area) const;
    // The menu bar was replaced.
    virtual void UpdateMenu() {}
    // The fields of this range are about to change: an MDI child takes its own copy of those that are the frame's.
    virtual void RefreshBarFields(int /*first*/, int /*last*/) {}

    // ENDPAGE and PRINT, which only a report answers; the built-ins raise their errors for any other object.
    virtual void EndPage(bool /*noFlush*/) {}
    virtual void Print(int /*band*/) {}

    // CREATE in a report: a new section or BREAK under a part of it, and the list of a section's controls.
    virtual bool CreatePart(property& /*parent*/, ObjectType, FieldCreator&) { return false; }
    virtual ChildList* ControlsOfPart(property& /*part*/) { return nullptr; }

    // A device context in which to measure.
    virtual HDC GetDC();
    virtual void ReleaseDC(HDC dc);
    // `which` is 0 or Prop::StatusFont.
    virtual FontInstance* FontObject(int which);
    virtual void UpdateFontMetrics();
    // The colour for a slot of ColourTriple that nobody has set.
    virtual BrushDescriptor* DefaultColour(int kind) const;
    virtual int NextAutoEquate();
    virtual ReadingOrder LayoutFromRecord(const Dwindow& record) const;

    // The slot's own colour; else the fallback; else, with useDefault, DefaultColour.
    BrushDescriptor* ColourEntry(int kind, bool useDefault, BrushDescriptor* fallback) const;
    // Null unless the number names a field. ownOnly ignores PROP:Target redirections.
    field* GetFieldData(int equate, bool ownOnly = false) const;

    // Keeps what the declaring built-in was given; see Mor$pwopen.
    void SetStructureName(const char* name, const char* key, std::va_list ids);
    // Ties the object to the calling thread, and answers its description, which is valid until ReleaseStructure.
    const Dwindow* LoadStructure();
    // Harmless when nothing is held; OPEN calls it on every way out.
    void ReleaseStructure();
    // The next of the words that were passed for the USE variables. Run-time error 501 when none is left.
    std::int32_t NextId();

    class WindowFont : public FontHolder {
    public:
        explicit WindowFont(reportscreen& holder) : holder{holder} {}

        using FontHolder::GetFont;
        FontInstance* MOR_CDECL GetFont(int which) override { return holder.FontObject(which); }
        HDC MOR_CDECL GetDC() override { return holder.GetDC(); }
        void MOR_CDECL ReleaseDC(HDC dc) override { holder.ReleaseDC(dc); }
        void MOR_CDECL FontChanged() override { holder.UpdateFontMetrics(); }

    private:
        reportscreen& holder;
    };

    HWND hwnd = nullptr;          // null while closed
    WindowState* state = nullptr; // of the thread that opened it; null while closed
    WindowFont fontHolder{*this};
    ColourTriple colours;
    int averageCharWidth = 0;
    int charHeight = 0;
    UnitScale unitScale;
    ReadingOrder layout = ReadingOrder::Inherited;
    HINSTANCE resourceModule = nullptr; // where the description was found

    FieldTable fieldTable;
    FieldTable linkedTable; // PROP:Target redirections, which win
    EquateRange equates;    // every number below childIdBase
    EquateRange fieldRange; // FIRSTFIELD and LASTFIELD
    const std::unique_ptr<HandlerList> handlers;

    bool freeOnClose = false; // CLOSE does not wait for the end of a loop
    // See WindowPin. A pin is taken on the window's own thread, on the thread that frees a window once its own thread
    // is done with it (LetGo::None with no thread), or on one that opens it again while the thread that let it go
    // still lowers its own: no lock guards the count, which is atomic so that no raise or lowering is lost.
    std::atomic<int> pins = 0;
    bool freed = false; // the object goes with its last pin
    // Where the object stands between its thread and another that frees it. FreeAsked: another thread freed the window
    // while its own thread had it open, was opening or closing it, or was in the last steps of its close: the object
    // goes as that thread is done with it. LettingGo: the thread let the window go (Close) and still uses the object,
    // in the last steps of that close or under a pin taken before it, until it lets its last pin go. Set to FreeAsked
    // by others under WindowListMutex; the thread's last pin takes it back to None with no lock and no wait, so that
    // exactly one of the two, whichever comes later, frees the object.
    enum class LetGo : std::uint8_t { None, LettingGo, FreeAsked };
    std::atomic<LetGo> letGo = LetGo::None;
    // The thread that let the window go while it still pinned the object, as a handle that is signalled once that
    // thread has ended: one that ends before its last unpin (killed, or ended by the program's code in the middle of
    // the close) never lets its pins go, and the object is then the next one's who closes or frees it, or, marked
    // freed already, the one's who watched that thread's end as it marked it. Set by that thread and read by others
    // under WindowListMutex; closed as the object goes, is let go again or has those pins taken over
    // (TakeOverPinsOfEndedThread).
    HANDLE lettingGoThread = nullptr;
    // One entry for each pin that an OPEN took on the object before the window was its thread's, naming the thread
    // inside that open: such a pin belongs to no thread that let the window go, so taking over the pins of one that
    // has ended keeps it, and a free from another thread meanwhile is handed to the open. Each entry is taken with its
    // pin in one hold of WindowListMutex, and goes under the lock as the thread's open makes the window the thread's
    // (LoadStructure, which drops every entry of that thread: all its pins are then its own) or, should it never, as
    // the open ends, before the pin is let go.
    std::vector<DWORD> openingPins;
    // How many times a thread has let the window go, as it closed or as it ended with the window open: another thread
    // that handed it a CLOSE or free tells by it that the close is over. Changed and read under WindowListMutex.
    unsigned lettings = 0;

protected:
    std::uint16_t autoEquate = 0;

private:
    // The steps of Close: what the window's fields and font leave behind, and the end, where the window leaves every
    // thread's target and the thread lets it go.
    void ForgetTables();
    void LetWindowGo();

    std::string structureName;
    std::optional<std::string> structureKey;
    const Dwindow* structureInMemory = nullptr;
    bool holdsImage = false;
    std::vector<std::int32_t> idList;
    std::size_t idCursor = 0;
};

// ---- Field numbers ----

// Enters the object under its number, after giving it an automatic one if it has none.
MOR_CLASS void RegisterField(reportscreen* window, property* object);
// Any object of the window; 0 names the window itself.
MOR_CLASS property* FindFieldByEquate(reportscreen* window, int equate, bool ownOnly = false);
MOR_CLASS control* GetControlByEquate(const reportscreen* window, int equate, bool ownOnly = false);
// A free number for CREATE: above all others, or below them if asked and for the frame's menus.
MOR_CLASS int NewEquate(reportscreen* window, ObjectType type, bool negative);
MOR_CLASS void LinkEquate(reportscreen* window, int equate, property* object);
MOR_CLASS void UnlinkEquate(reportscreen* window, int equate);

// 0 when the window has no such field.
MOR_CLASS int FirstField(const reportscreen* window);
MOR_CLASS int LastField(const reportscreen* window);
MOR_CLASS void WidenFieldRange(reportscreen* window, int equate);
// The bounds from which NewEquate counts, as they stand: INT32_MAX and INT32_MIN while the window has no number below
// childIdBase.
MOR_CLASS int LowestEquate(const reportscreen* window);
MOR_CLASS int HighestEquate(const reportscreen* window);
// The field with this number is about to be destroyed.
MOR_CLASS void ShrinkFieldRange(reportscreen* window, int equate);

// ---- Units ----

// From the window's units to pixels, where NotGiven gives 0, and back.
MOR_CLASS int ScaleX(const reportscreen* window, int units);
MOR_CLASS int ScaleY(const reportscreen* window, int units);
MOR_CLASS int UnscaleX(const reportscreen* window, int pixels);
MOR_CLASS int UnscaleY(const reportscreen* window, int pixels);
MOR_CLASS void ScaleRect(const reportscreen* window, int& x, int& y, int& width, int& height);
// Enlarge a rectangle of pixels to a whole number of units.
MOR_CLASS void SnapWidth(const reportscreen* window, RECT* area);
MOR_CLASS void SnapHeight(const reportscreen* window, RECT* area);

// Works the scale out from the unit bits of the flags and the font's metrics or the device's resolution.
MOR_CLASS void SetUnitScale(reportscreen* window, HDC dc);
// `mode` is Attr::Millimetres, Thousandths or Points.
MOR_CLASS void SetUnitMode(reportscreen* window, std::uint32_t mode, bool on);
// PROP:Layout; nothing unless the system supports right-to-left layout.
MOR_CLASS void SetLayout(reportscreen* window, bool rightToLeft);

// ---- References held by the program ----

enum class WindowCondition { Open, NotOpen, BadReference, CloseRequested, Closing };

MOR_CLASS WindowCondition WindowStatus(const reportscreen* window);
