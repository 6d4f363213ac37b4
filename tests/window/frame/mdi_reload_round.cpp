// One round of the test of a library that is let go and loaded again, as a DLL that brings the library with it: an
// APPLICATION with two MDI windows, each on a thread of its own, activated in turn through the frame's client. Their
// threads take that activation under the MDI lock, so it comes only with a working lock.
#include "window/frame/frame_support.h"

#include "support/test_failure.h"
#include "support/window/mdi_client.h"

#include <algorithm>
#include <string>

namespace {

using namespace decl;

using FailureReport = void (*)(const char* message, const char* file, int line);
FailureReport reportFailure = nullptr;

void Expect(bool holds, std::string_view what, std::source_location where = std::source_location::current())
{
    if (!holds)
        FailTest(what, where);
}

// The calling thread, to wait for until it has left the library altogether, its loader's notifications included.
HANDLE OwnThread()
{
    HANDLE own = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0);
    return own;
}

} // namespace

void FailTest(std::string_view message, std::source_location where)
{
    reportFailure(std::string{message}.c_str(), where.file_name(), static_cast<int>(where.line()));
}

// Returns once every thread that it started has ended and every window has gone.
extern "C" __declspec(dllexport) void OpenMdiWindows(FailureReport report)
{
    reportFailure = report;
    Owned<HANDLE> threads[2];
    {
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        const HWND client = FindWindowExA(frame->hwnd, nullptr, "MDICLIENT", nullptr);
        MdiThread first{Window("First", At(0, 0, 120, 80)), [&] { threads[0].reset(OwnThread()); }};
        MdiThread second{Window("Second", At(40, 40, 120, 80)), [&] { threads[1].reset(OwnThread()); }};
        if (PumpUntil([&] { return first.Settled() && second.Settled(); })) {
            WNDCLASSEXA description{};
            description.cbSize = sizeof description;
            Expect(GetClassInfoExA(GetModuleHandleA("MorRUN.dll"), "MorChildClient", &description),
                   "the client class is registered");
            Expect(FindWindowExA(first.Hwnd(), nullptr, "MorChildClient", nullptr) != nullptr,
                   "the window has its client window");
            for (const MdiThread* picked : {&first, &second, &first}) {
                SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(picked->Hwnd()), 0);
                Expect(PumpUntil([&] { return ActiveChild(client) == picked->Hwnd(); }),
                       picked == &first ? "the first window activated" : "the second window activated");
            }
        } else {
            Expect(false, "the windows open and take the activation");
        }
        first.Finish();
        second.Finish();
        Expect(PumpUntil([&] { return first.Ended() && second.Ended(); }), "the windows' threads end");
    }
    Expect(PumpUntil([&] {
               return std::ranges::all_of(threads, [](const Owned<HANDLE>& thread) {
                   return !thread || WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
               });
           }),
           "the windows' threads have left the library");
}

// Makes a window for sent work on the calling thread and has it run a step there; true when the step ran.
extern "C" __declspec(dllexport) bool RunSentWork()
{
    const SentWork work;
    bool ran = false;
    return work.Made() && work.Run([&] { ran = true; }) && ran;
}
