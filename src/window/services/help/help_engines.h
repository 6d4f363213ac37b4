// The engines that show help: one for WinHelp files, one for HTML Help files, and those that the program installs.
#pragma once

#include <morvane/help.h>

#include <string>

class HelpEngineTable {
public:
    static constexpr int kSlotCount = 16;

    // Null for an index outside the slots.
    static HelpEngine* Get(int index);
    // Answers the engine that was there; an index outside the slots changes nothing and answers null.
    static HelpEngine* Set(HelpEngine* engine, int index);
};

// The engine for the file's extension: the first installed one that accepts it, else the built-in one for "HLP" or
// "CHM", which then takes a free slot. Null for no file, or when none fits.
HelpEngine* EngineForFile(const char* file);

// Frees the built-in engines.
void ReleaseHelpEngines();
