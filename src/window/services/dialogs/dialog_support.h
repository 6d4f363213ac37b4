// What the common dialogs share: the program's thread lock, and the variables that they read and set.
#pragma once

#include "foundation/threads/thread_lock.h"

#include <morvane/ufo.h>

#include <string>

// The variable's value as text, without trailing blanks; empty without a variable.
std::string VariableText(const Ufo* variable);
long VariableNumber(const Ufo* variable, long missing);
void AssignText(Ufo* variable, const char* text);
void AssignNumber(Ufo* variable, long value);
