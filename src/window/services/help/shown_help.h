// The help that the program has shown and not closed: what the close-down still has to close.
#pragma once

#include <morvane/help.h>

#include <string>

namespace ShownHelp {

void Note(HelpEngine* engine, HWND window, const std::string& file);
// Help closed for the window.
void Forget(HelpEngine* engine, HWND window);
// The program took the engine out of the table, and may free it.
void ForgetEngine(HelpEngine* engine);
// Closes what is still open and forgets it.
void CloseAll();

} // namespace ShownHelp
