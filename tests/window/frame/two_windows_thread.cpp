/*
 * Runs two nested accept loops on one language thread: the lower window's loop opens the upper
 * window from its own event handler, so it gets no further until the upper loop has ended. The
 * pointers, flags and counters are atomics, written on that thread and read from the test's.
 */
#include "window/frame/two_windows_thread.h"

#include "support/window/accept_loop.h"
#include "support/window/properties.h"
#include "window/activation/activation_sync.h"
#include "window/events/event_posting.h"

#include <morvane/events.h>
#include <morvane/open_close.h>
#include <morvane/screen.h>

#include <utility>

using namespace decl;

// The thread is the last member, so the function, pointers and counters that its body uses are
// initialised before it.
TwoWindowsOnAThread::TwoWindowsOnAThread(std::function<int(screen* upper)> upperEvent)
    : upperEvent{std::move(upperEvent)}, thread{[this] {
          id = GetCurrentThreadId();
          const Description lowerDescription{Window("Lower", At(0, 0, 200, 120), Resize, System)};
          reportscreen* lowerObject = lowerDescription.Declare(Mor$pmopen);
          Mor$OPENwindow(lowerObject);
          lower = static_cast<screen*>(lowerObject);
          bool upperOpened = false;
          Accept([&] {
              Count(LowerWindow);
              // The exchange is reached only for an open event, so other events leave the flag
              // alone and a second open event opens no second window.
              if (CurrentEventCode() != Event::OpenWindow || std::exchange(upperOpened, true))
                  return +Delivery::NotTaken;
              const Description upperDescription{Window("Upper", At(20, 20, 200, 120), Resize, System)};
              reportscreen* upperObject = upperDescription.Declare(Mor$pmopen);
              Mor$OPENwindow(upperObject);
              auto* const upperWindow = static_cast<screen*>(upperObject);
              upper = upperWindow;
              Accept([&] {
                  Count(UpperWindow);
                  return this->upperEvent ? this->upperEvent(upperWindow) : +Delivery::NotTaken;
              });
              // Cleared before the free, so that Upper() does not hand out a freed window;
              // upperFreed follows the free, as End waits for it.
              upper = nullptr;
              Mor$freewindow(upperObject);
              upperFreed = true;
              return +Delivery::NotTaken;
          });
          lower = nullptr;
          Mor$freewindow(lowerObject);
      }}
{
}

void TwoWindowsOnAThread::Count(Which which)
{
    if (CurrentEventCode() == Event::GainFocus)
        ++gained[which];
    else if (CurrentEventCode() == Event::LoseFocus)
        ++lost[which];
}

bool TwoWindowsOnAThread::Settled() const
{
    const WinActivationSync& activation = WinActivationSync::Instance();
    const screen* above = upper.load();
    const screen* below = lower.load();
    return above && below && IsWindowVisible(above->hwnd) && IsWindowVisible(below->hwnd) &&
           !above->activationPending && !activation.IsFocusWindow(above) && !activation.IsFocusWindow(below);
}

bool TwoWindowsOnAThread::End()
{
    if (!upperFreed && upper.load()) {
        // The lower window's close is posted only once the upper is freed, or the upper's loop
        // could take both.
        PostEvent(Event::CloseWindow, 0, thread.number);
        if (!PumpUntil([this] { return upperFreed.load(); }))
            return false;
    }
    if (!thread.ended)
        PostEvent(Event::CloseWindow, 0, thread.number);
    return PumpUntil([this] { return thread.ended.load(); });
}
