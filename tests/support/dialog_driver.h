// Answering the dialogs that this process shows, from a thread of its own, as a user would.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct ShownDialog {
    HWND window;
    std::string caption;
    std::string text;                 // of the item 0xFFFF, where boxes keep their message
    std::vector<std::string> buttons; // in the tab order
};

// Answers the dialog by naming the button to press, or "" to leave the dialog alone.
using DialogAnswer = std::function<std::string(const ShownDialog&)>;

// The exit code of a child process that a driver ends because a dialog it was to answer did not come.
constexpr int unansweredExitCode = 97;

// What a driver does when a dialog does not come or has no button to press as answered: stop, or end the process,
// which would otherwise wait for ever for the dialog to be answered where nobody waits for the driver (a child
// process that a test starts).
enum class IfNoneComes { Stop, EndTheProcess };

// Waits for each dialog in turn to be shown, at most the given time for each, and hands it to the answer. Stops after
// `count` dialogs, or when one does not come. Made, it runs already: its thread is past its start, which takes the
// loader's lock, so that a dialog that a thread shows while it holds that lock (ending, in a module's notification)
// is answered rather than waited for by a driver that cannot begin. One whose thread does not begin within the bound
// against a hang ends the process as one that gives up on a dialog does, when it is to.
class DialogDriver {
public:
    DialogDriver(int count, DialogAnswer answer, DWORD patience = 30000, IfNoneComes ifNoneComes = IfNoneComes::Stop);
    DialogDriver(const DialogDriver&) = delete;
    ~DialogDriver();

    // Waits until the driver has stopped. Answers the dialogs seen, each as "caption[button|button] ".
    std::string Seen();

private:
    static DWORD WINAPI Run(void* driver);

    int count;
    DialogAnswer answer;
    DWORD patience;
    IfNoneComes ifNoneComes;
    std::string seen;
    HANDLE running;
    HANDLE thread;
};

// Waits until the dialog's thread has dealt with what was posted to it so far: it takes a message posted behind that.
// False when it takes none before a bound against a hang.
bool DealtWithPosted(HWND dialog);

// Presses a dialog's button by its caption. False when it has none such.
bool PressButton(HWND dialog, const std::string& caption);

// Posts a key's press and release to the dialog's item with the focus, as typing it would.
void TypeKey(HWND dialog, WPARAM key);

// The dialog's item with the keyboard focus, by caption, or "" for none.
std::string FocusedButton(HWND dialog);

// Has the dialog's thread paint whatever of the dialog is still to be painted, and waits until it has.
void PaintNow(HWND dialog);

// Saves the whole screen as a bitmap file, for a person to look at.
void SaveScreen(const std::string& file);

// Whether the window's area on the screen shows more than one colour, as a drawn dialog does.
bool ShowsMoreThanOneColour(HWND window);
