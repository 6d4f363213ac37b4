// Driving the modal dialogs that a built-in shows, from a second thread, as a user would.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Runs `show` on this thread while a second thread waits for the first dialog box of this thread, lets it settle and
// runs `drive` on it; `drive` ends the dialog, as the buttons do. Answers what `show` answered.
int DriveDialog(const std::function<int()>& show, const std::function<void(HWND)>& drive);

// Presses a button of the dialog.
void Press(HWND dialog, int button);
// What a control shows; the dialog's caption for id 0.
std::string TextOf(HWND dialog, int control);
// Waits until a child window of the dialog, at any depth, has the id; null when none comes.
HWND FindControl(HWND dialog, int control);

// Saves a picture of the window as a BMP file in the folder that MORRUN_SHOTS names, if it names one.
void SaveScreenshot(HWND window, const std::string& name);
