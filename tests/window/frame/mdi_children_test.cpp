// MDI children without the library's window class among the library's own, and what the frame asks of the objects
// that a companion library attaches to it as the children are activated.
#include "window/frame/frame_support.h"

#include "support/import_diversion.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"
#include "window/attachments/window_services.h"

#include <morvane/any.h>
#include <morvane/control.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/type_codes.h>
#include <morvane/field_statements.h>
#include <morvane/property.h>
#include <morvane/property_access.h>
#include <morvane/reportscreen.h>
#include <morvane/system.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace decl;

bool SameRect(const RECT& one, const RECT& other)
{
    return EqualRect(&one, &other) != FALSE;
}

// The whole client lies inside the window, as inside a maximized one.
bool FillsClient(HWND window)
{
    RECT area;
    GetClientRect(Wsl$GetHClient(), &area);
    const RECT rect = InClient(window);
    return rect.left <= 0 && rect.top <= 0 && rect.right >= area.right && rect.bottom >= area.bottom;
}

void Activate(HWND child)
{
    SendMessageA(Wsl$GetHClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    ASSERT_TRUE(PumpUntil([child] { return ActiveChild(Wsl$GetHClient()) == child; }));
}

LRESULT CALLBACK PlainProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// An MDI child that the program makes with a class of its own, on the frame's thread.
class PlainChild {
public:
    PlainChild(int x, int y, int width, int height)
    {
        hwnd = CreateMDIWindowA(plainClass.name, "Plain", WS_VISIBLE | WS_OVERLAPPEDWINDOW, x, y, width, height,
                                Wsl$GetHClient(), GetModuleHandleA(nullptr), 0);
    }
    ~PlainChild() { DestroyWindow(hwnd); }
    PlainChild(const PlainChild&) = delete;

    HWND hwnd;

private:
    const PlainChildClass plainClass{"PlainMdiChild", PlainProcedure};
};

// The frame maximizes and restores a child that has no object of the library as it does its own: one that stays
// behind a maximized child fills the client, also as the client grows, and each restore puts it back where it was
// before that maximize.
TEST(MdiPlainChildren, FillTheClientWhileTheChildrenAreMaximizedAndComeBackToTheirPlace)
{
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    const HWND client = Wsl$GetHClient();
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    MdiThread library{Window("Library", At(0, 0, 60, 40), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return library.Settled(); }));
    const HWND own = library.Hwnd();
    const RECT ownPlace = InClient(own);
    const PlainChild plain{30, 40, 150, 100};
    ASSERT_TRUE(plain.hwnd);
    const RECT plainPlace = InClient(plain.hwnd);

    Activate(own);
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(own), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(own) != FALSE; }));
    // Behind the maximized child, not maximized itself.
    const auto fillsBehind = [&](HWND behind, HWND maximized) {
        return IsZoomed(maximized) && !IsZoomed(behind) && FillsClient(behind);
    };
    EXPECT_TRUE(PumpUntil([&] { return fillsBehind(plain.hwnd, own); })) << "behind a maximized child";
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(PumpUntil([&] { return FillsClient(own) && fillsBehind(plain.hwnd, own); })) << "as the client grows";
    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(own), 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(own) && SameRect(InClient(plain.hwnd), plainPlace); }))
        << "restored with the other child";

    // Moved since, it comes back to where it was moved to; maximized itself, it has the others fill the client.
    MoveWindow(plain.hwnd, 60, 20, 150, 100, TRUE);
    const RECT moved = InClient(plain.hwnd);
    Activate(plain.hwnd);
    SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(plain.hwnd), 0);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(plain.hwnd) != FALSE; }));
    EXPECT_TRUE(PumpUntil([&] { return fillsBehind(own, plain.hwnd); })) << "the library's child behind the plain one";
    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(plain.hwnd), 0);
    EXPECT_TRUE(PumpUntil([&] {
        return !IsZoomed(plain.hwnd) && SameRect(InClient(plain.hwnd), moved) && SameRect(InClient(own), ownPlace);
    })) << "the plain child restored";

    library.Finish();
    ASSERT_TRUE(PumpUntil([&] { return library.Ended(); }));
}

// Notes on which thread it was asked to deactivate or reactivate, in order.
class RecordingSite final : public EmbeddedSite {
public:
    using Call = std::pair<DWORD, bool>;

    bool PreTranslate(MSG&) override { return false; }
    void AdjustClientRect(RECT&) override {}
    void WindowResized() override {}
    void Activate(bool active) override
    {
        const std::scoped_lock held{lock};
        calls.emplace_back(GetCurrentThreadId(), active);
    }

    std::vector<Call> Calls()
    {
        const std::scoped_lock held{lock};
        return calls;
    }

private:
    std::mutex lock;
    std::vector<Call> calls;
};

// A child that loses the activation asks the frame's site to deactivate and keeps it; when it takes the activation
// again it asks that site, and no other, to reactivate, once.
TEST(MdiWindows, AskTheFramesEmbeddedSiteToDeactivateAndReactivateAroundTheirActivation)
{
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    MdiThread first{Window("First", At(0, 0, 60, 40))};
    MdiThread second{Window("Second", At(20, 20, 60, 40))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    const DWORD firstThread = GetWindowThreadProcessId(first.Hwnd(), nullptr);
    Activate(first.Hwnd());
    RecordingSite site;
    screen& frameWindow = ScreenOf(frame);
    frameWindow.embeddedSite = &site;

    const auto callsReach = [&](std::size_t count) { return PumpUntil([&] { return site.Calls().size() >= count; }); };
    Activate(second.Hwnd());
    EXPECT_TRUE(callsReach(1));
    frameWindow.embeddedSite = nullptr;
    Activate(first.Hwnd());
    EXPECT_TRUE(callsReach(2)) << "the site that the child kept, though the frame has none now";
    Activate(second.Hwnd());
    Activate(first.Hwnd());
    frameWindow.embeddedSite = &site;
    Activate(second.Hwnd());
    EXPECT_TRUE(callsReach(3));
    EXPECT_EQ(site.Calls(),
              (std::vector<RecordingSite::Call>{{firstThread, false}, {firstThread, true}, {firstThread, false}}));
    frameWindow.embeddedSite = nullptr;

    first.Finish();
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

// Notes the thread on which the library has the system's edit of a control select its text.
class SelectionsOf {
public:
    explicit SelectionsOf(HWND edit)
    {
        watched = edit;
        selector = 0;
    }
    bool Diverted() const { return diversion.Diverted(); }
    static DWORD Selector() { return selector; }

private:
    static LRESULT WINAPI Calling(WNDPROC procedure, HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (window == watched && id == EM_SETSEL)
            selector = GetCurrentThreadId();
        return CallWindowProcA(procedure, window, id, wParam, lParam); // this program's own import
    }

    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<DWORD> selector = 0;
    LibraryImportDiversion diversion{"user32.dll", "CallWindowProcA", reinterpret_cast<void*>(&Calling)};
};

// FIELDNAME on a thread with no window of its own names a field of the frame, which is another thread's: the answer is
// a copy made on the frame's thread, never the text inside the frame's field, which the frame may change or free as
// soon as it answers. A field that the frame does not hold, and equate 0, have no name.
TEST(MdiWindows, FieldNameOfTheFramesFieldOnAnotherThreadIsACopy)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400),
                                   ToolBar(At(0, 0, 400, 20), Button("New", Feq(10), Label("?New"), At(2, 2, 40, 14)))),
                       Mor$paopen};
    Play({});
    const property* named = FindFieldByEquate(frame.get(), 10);
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(named->label, "?New");

    std::string name, none, zero;
    const char* answered = nullptr;
    LanguageThread asking{[&] {
        answered = Mor$FIELDNAME(10);
        name = answered ? answered : "(null)";
        none = Mor$FIELDNAME(99) ? "named" : "(null)";
        zero = Mor$FIELDNAME(0) ? "named" : "(null)";
    }};
    ASSERT_TRUE(PumpUntil([&] { return asking.ended.load(); }));
    EXPECT_EQ(name, "?New");
    EXPECT_NE(answered, named->label.c_str()) << "the text inside the frame's field";
    EXPECT_EQ(none, "(null)");
    EXPECT_EQ(zero, "(null)");
}

// INCOMPLETE and CHOICE on the frame's thread work on the active MDI window, which is another thread's: that thread
// looks through its controls and selects the required field left empty, or reads the choice, and the answer comes back.
TEST(MdiWindows, IncompleteOnTheFramesThreadHasTheActiveChildsThreadSelectTheEmptyRequiredField)
{
    std::array<char, 10> name{}, town{};
    std::array<char, 8> colour{'G', 'r', 'e', 'e', 'n', ' ', ' ', ' '};
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    MdiThread child{
        Window("Child", At(0, 0, 200, 140), Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(name)),
               Entry("@s10", Feq(2), At(4, 20, 60, 12), Use(town), Req),
               Option("Colour", Feq(3), At(4, 36, 120, 60), Use(colour), Boxed,
                      Radio("&Red", Feq(4), At(10, 46, 80, 14)), Radio("&Green", Feq(5), At(10, 62, 80, 14))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    Activate(child.Hwnd());
    const DWORD childThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
    control* required = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { required = GetControlByEquate(child.Window(), 2); }));
    ASSERT_NE(required, nullptr);

    const SelectionsOf selections{required->hwnd};
    ASSERT_TRUE(selections.Diverted());
    EXPECT_EQ(Mor$INCOMPLETE(), 2);
    EXPECT_EQ(SelectionsOf::Selector(), childThread);
    const field* focused = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { focused = child.Window()->focusedField; }));
    EXPECT_EQ(focused, required);
    EXPECT_EQ(Mor$CHOICE(3), 2);
    EXPECT_EQ(Mor$CHOICE(99), 0) << "no such field";

    // The child's thread chooses Red and, once another thread sends to it, Green again, in one step between its
    // events. Asked of that thread, the choice is read after the step; read on the frame's thread, it would be Red.
    std::atomic<bool> redChosen = false;
    const Owned<HANDLE> read{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    child.RunOnThread([&] {
        Set(3, Prop::Selected, 1);
        redChosen = true;
        const HANDLE readWithoutAsking = read.get();
        MsgWaitForMultipleObjects(1, &readWithoutAsking, FALSE, hangBound, QS_SENDMESSAGE);
        Set(3, Prop::Selected, 2);
    });
    ASSERT_TRUE(PumpUntil([&] { return redChosen.load(); }));
    EXPECT_EQ(Mor$CHOICE(3), 2) << "read midway through the child's step";
    SetEvent(read.get());

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Notes the first thread on which the library sets a window's text: a caption through the system, or a control's
// text through the system's own procedure of the control. The system's own sends to the window's thread come after.
class TextSetterOf {
public:
    explicit TextSetterOf(HWND window)
    {
        watched = window;
        setter = 0;
    }
    bool Diverted() const { return captions.Diverted() && procedures.Diverted(); }
    static DWORD Setter() { return setter; }

private:
    static void Note(HWND window)
    {
        DWORD none = 0;
        if (window == watched)
            setter.compare_exchange_strong(none, GetCurrentThreadId());
    }
    static BOOL WINAPI SettingCaption(HWND window, LPCSTR text)
    {
        Note(window);
        return SetWindowTextA(window, text); // this program's own import
    }
    static LRESULT WINAPI Calling(WNDPROC procedure, HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_SETTEXT)
            Note(window);
        return CallWindowProcA(procedure, window, id, wParam, lParam);
    }

    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<DWORD> setter = 0;
    LibraryImportDiversion captions{"user32.dll", "SetWindowTextA", reinterpret_cast<void*>(&SettingCaption)};
    LibraryImportDiversion procedures{"user32.dll", "CallWindowProcA", reinterpret_cast<void*>(&Calling)};
};

// A property of another thread's window, or of one of its controls, set on the frame's thread through a reference to
// the window, is set by the window's own thread, and is in place once the write returns.
TEST(MdiWindows, PropertiesSetOnTheFramesThreadAreSetByTheirWindowsThread)
{
    std::array<char, 10> name{};
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 200, 140), Entry("@s10", Feq(1), At(4, 4, 60, 12), Use(name)))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const DWORD childThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
    HWND entry = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { entry = GetControlByEquate(child.Window(), 1)->hwnd; }));

    const struct {
        int feq;
        int prop;
        const char* value;
        HWND watched;
    } rows[] = {
        {0, Prop::Text, "Orders", child.Hwnd()},
        {1, Prop::ScreenText, "typed", entry},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const TextSetterOf setters{row.watched};
        ASSERT_TRUE(setters.Diverted());
        Set({row.feq, child.Window()}, row.prop, row.value);
        EXPECT_EQ(TextSetterOf::Setter(), childThread);
        std::string read;
        ASSERT_TRUE(child.RunAndWait([&] { read = Get({row.feq, child.Window()}, row.prop); }));
        EXPECT_EQ(read, row.value);
    }

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// Notes the first thread on which the library asks the system about a window: a message that it sends there itself, or
// one of the window's values that it reads. The system's own sends to the window's thread come after.
class AskerOf {
public:
    AskerOf(HWND window, int what)
    {
        watched = window;
        asked = what;
        asker = 0;
    }
    bool Diverted() const { return sends.Diverted() && values.Diverted(); }
    static DWORD Asker() { return asker; }

private:
    static void Note(HWND window, int what)
    {
        DWORD none = 0;
        if (window == watched && what == asked)
            asker.compare_exchange_strong(none, GetCurrentThreadId());
    }
    static LRESULT WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        Note(window, static_cast<int>(id));
        return SendMessageA(window, id, wParam, lParam); // this program's own import
    }
    static LONG WINAPI Reading(HWND window, int index)
    {
        Note(window, index);
        return GetWindowLongA(window, index);
    }

    static inline std::atomic<HWND> watched = nullptr;
    static inline std::atomic<int> asked = 0;
    static inline std::atomic<DWORD> asker = 0;
    LibraryImportDiversion sends{"user32.dll", "SendMessageA", reinterpret_cast<void*>(&Sending)};
    LibraryImportDiversion values{"user32.dll", "GetWindowLongA", reinterpret_cast<void*>(&Reading)};
};

// A property of another thread's window, or of one of its controls, read on the frame's thread through a reference to
// the window or through the control's handle, is read by the window's own thread, and the value reaches the reader.
// A write through the control's handle is made there too.
TEST(MdiWindows, PropertiesReadOnTheFramesThreadAreReadByTheirWindowsThread)
{
    std::array<char, 20> note{"one"};
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 200, 140), Text(Feq(2), At(4, 4, 120, 60), Use(note)))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const DWORD childThread = GetWindowThreadProcessId(child.Hwnd(), nullptr);
    HWND text = nullptr;
    ASSERT_TRUE(child.RunAndWait([&] { text = GetControlByEquate(child.Window(), 2)->hwnd; }));
    const std::string procedure = std::to_string(GetWindowLongA(child.Hwnd(), GWL_WNDPROC));

    constexpr int byHandle = -1;
    const auto read = [&](int feq, int prop) {
        if (feq != byHandle)
            return Get({feq, child.Window()}, prop);
        DynStr out;
        Wsl$GetControlProperty(text, prop, out);
        return std::string{out.view()};
    };
    const struct {
        const char* name;
        HWND watched;
        int asked;
        int feq;
        int prop;
        std::string expected;
    } rows[] = {
        {"the window's", child.Hwnd(), GWL_WNDPROC, 0, Prop::WNDProc, procedure},
        {"a field's", text, EM_GETLINECOUNT, 2, Prop::LineCount, "1"},
        {"a control's by handle", text, EM_GETLINECOUNT, byHandle, Prop::LineCount, "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const AskerOf askers{row.watched, row.asked};
        ASSERT_TRUE(askers.Diverted());
        EXPECT_EQ(read(row.feq, row.prop), row.expected);
        EXPECT_EQ(AskerOf::Asker(), childThread);
    }

    {
        const AskerOf askers{text, EM_SETMODIFY};
        ASSERT_TRUE(askers.Diverted());
        Wsl$SetControlProperty(text, Prop::Touched, "1");
        EXPECT_EQ(AskerOf::Asker(), childThread) << "set by handle";
    }
    std::string touched;
    ASSERT_TRUE(child.RunAndWait([&] { touched = Get({2, child.Window()}, Prop::Touched); }));
    EXPECT_EQ(touched, "1");

    // A write of no text by handle is made there as on the control's own thread: the tip is cleared.
    std::string tip;
    Wsl$SetControlProperty(text, Prop::Tip, "a tip");
    ASSERT_TRUE(child.RunAndWait([&] { tip = Get({2, child.Window()}, Prop::Tip); }));
    EXPECT_EQ(tip, "a tip");
    Wsl$SetControlProperty(text, Prop::Tip, nullptr);
    ASSERT_TRUE(child.RunAndWait([&] { tip = Get({2, child.Window()}, Prop::Tip); }));
    EXPECT_EQ(tip, "");

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

// ERRORCODE is the calling thread's: a write that another thread's window makes on its own thread sets the error on
// the writer's thread, as the same write on the window's thread sets it there, and leaves the window's thread's alone.
TEST(MdiWindows, TheErrorOfAPropertySetOnAnotherThreadsWindowIsTheWriters)
{
    char document[200] = "plain";
    char broken[200] = "{\\rtf1 {\\b half";
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 200, 140), RichText(Feq(2), At(4, 4, 150, 60), Use(document)))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    const UfoPtr variable{Mor$Mem2Ufo(broken, TypeCode::Cstring, 0, sizeof broken, 0)};
    const auto writeBroken = [&] {
        Push(std::to_string(Prop::Use));
        Mor$SetPropV(2, variable.get(), 0, child.Window());
        return Mor$ERRORCODE();
    };

    int own = -1;
    ASSERT_TRUE(child.RunAndWait([&] {
        Mor$clearerror();
        own = writeBroken();
        Mor$clearerror();
    }));
    EXPECT_EQ(own, int(Error::StreamError)) << "the write on the window's own thread";

    Mor$clearerror();
    const int writer = writeBroken();
    int owner = -1;
    ASSERT_TRUE(child.RunAndWait([&] { owner = Mor$ERRORCODE(); }));
    EXPECT_EQ(writer, int(Error::StreamError)) << "the writer's ERRORCODE";
    EXPECT_EQ(owner, 0) << "the window's thread's ERRORCODE";

    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

} // namespace
