// Where the international settings reach into the window layer.
#pragma once

// Sets SYSTEM{PROP:CharSet} from its text. At first this only stores the number; the window layer installs its own
// routine, which also changes the fonts that exist.
extern void (*setSystemCharSet)(const char* text);
