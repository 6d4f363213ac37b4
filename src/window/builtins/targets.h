// Which window a built-in works on, and how a change to the application frame reaches the MDI windows.
#pragma once

#include "window/activation/window_state.h"

#include <morvane/reportscreen.h>

#include <optional>

enum class Prefer { Frame, MdiChild };

// The thread's current window, else the application frame or its active child.
screen* QueryWindow(Prefer prefer);

// The owner for a dialog box; a TOOLBOX never is one.
HWND TargetWindowHandle();

// The window itself, or for null the target window.
reportscreen* WindowOrTarget(reportscreen* window);

// Null for a report, and for null.
screen* AsScreen(reportscreen* window);

// Whether the object is on a bar that the window shares with the application frame.
bool IsMergedFrameItem(reportscreen* window, property* object);

// Orders a range as the statements take it; a first of 0 stands for all. False when the range is to be ignored.
bool NormaliseRange(int& first, int& last);

// The fields that a statement names in a window; nothing without a window.
std::optional<EquateRange> FieldsNamed(const reportscreen* window, int first, int last);

// The lowest number after this one that the window holds or redirects.
std::optional<int> NextEquate(const reportscreen* window, int equate);

// The visitor may add and destroy fields.
void ForEachEquate(const reportscreen* window, const EquateRange& range, auto visit)
{
    for (std::optional equate = range.low; equate && *equate <= range.high; equate = NextEquate(window, *equate)) {
        if (*equate != 0)
            visit(*equate);
    }
}

// A request whose copies are made by its copy constructor.
template <typename Request>
class CopiedRequest : public WindowRequest {
public:
    std::unique_ptr<WindowRequest> Clone() const final
    {
        auto copy = std::make_unique<Request>(static_cast<const Request&>(*this));
        copy->isCopy = true;
        return copy;
    }

    // A copy leaves alone what the frame itself has already changed.
    bool Concerns(reportscreen* window, property* object) const
    {
        return object && !(isCopy && IsMergedFrameItem(window, object));
    }

    bool isCopy = false;
};

// Applies a request for some fields. The frame passes it on to every thread; an MDI child first takes its own copy of
// a bar that holds one of them.
void SendRequest(reportscreen* window, const EquateRange& fields, WindowRequest&& request);
