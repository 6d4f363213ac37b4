// The user's date and time formats, as pictures.
#pragma once

#include <morvane/international.h>

// Fills the Windows pictures and the Windows AM and PM texts from the "intl" section of WIN.INI.
void LoadWindowsFormats(IntlTables& tables);
