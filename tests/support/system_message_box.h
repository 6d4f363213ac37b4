// Reading the plain message boxes of Windows.
#pragma once

#include <functional>
#include <string>

// Runs the body, closing each box that it shows on this thread. Answers "caption: text" for each, one after another.
std::string SystemMessageBoxes(const std::function<void()>& body);

// In a child process: from now on closes each box that this thread shows, and traces "caption: text" for the parent.
void TraceSystemMessageBoxes();
