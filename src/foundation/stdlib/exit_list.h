// The procedures that a program registers to run at its close-down.
#pragma once

// Runs them newest first, each once.
void RunExitProcedures();
