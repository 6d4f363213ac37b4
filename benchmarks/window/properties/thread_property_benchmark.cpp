// A thread reading a field's text in another thread's window, which that window's thread reads for it, against the
// same thread sending a plain window of the other thread WM_GETTEXT.
#include "benchmark.h"
#include "support/description/probe_control.h"
#include "support/window/properties.h"

#include <morvane/threads.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace {

constexpr int Reads = 2000;
constexpr char Shown[] = "Shown";

// Runs the reads on a thread of their own while this thread, the windows' own, answers them; answers how many read
// the text.
int ReadOnAnotherThread(const std::function<bool()>& read)
{
    std::atomic<int> right = 0;
    const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread reader{[&] {
        AttachThreadToMorvane(0);
        for (int index = 0; index < Reads; ++index)
            right += read();
        SetEvent(done);
    }};
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    reader.join();
    CloseHandle(done);
    return right;
}

} // namespace

int main()
{
    using namespace decl;
    WNDCLASSA plain{};
    plain.lpfnWndProc = DefWindowProcA;
    plain.lpszClassName = "Plain";
    RegisterClassA(&plain);
    const HWND plainWindow =
        CreateWindowA("Plain", Shown, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);

    const Description description{Window(Pixels, At(0, 0, 200, 100), Probe(Shown, Feq(1), At(10, 10, 60, 20)))};
    reportscreen* window = description.Declare();
    Mor$OPENwindow(window);

    int read = 0, sent = 0;
    Compare(
        "2000 reads of another thread's field / 2000 WM_GETTEXT sent there", 1.5,
        [&] { read = ReadOnAnotherThread([&] {
                  return Get({1, window}, Prop::Text) == Shown;
              }); },
        [&] {
            sent = ReadOnAnotherThread([&] {
                char text[sizeof Shown] = {};
                return SendMessageA(plainWindow, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)) ==
                           sizeof Shown - 1 &&
                       !std::strcmp(text, Shown);
            });
        },
        [&] { return read == Reads && sent == Reads; });
    Mor$freewindow(window);
    DestroyWindow(plainWindow);
}
