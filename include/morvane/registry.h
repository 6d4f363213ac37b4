// The built-ins for the Windows registry. `root` is one of the system's predefined keys.
//
// Each pops the key's path from the top of the value stack, then whatever else it takes, all without trailing blanks
// and also when it fails. Each clears ERRORCODE or sets 2 (no such key or value), 5, 8 or, for anything else, 30.
#pragma once

#include <morvane/api.h>

#include <windows.h>

class Ufo;
struct QueueBlock;

// Pops the path and the value's name, and pushes the value: numbers in decimal, other data as it is, the empty text
// on failure. `type`, unless null, receives the registry's type of the value, or 0.
MOR_API void Mor$GETREG(HKEY root, Ufo* type);
// Pops the path, the name and the value, and stores that as the type, making the key if need be. Answers the system's
// error code.
MOR_API long Mor$PUTREG(HKEY root, long type);
// Pops the path and a value's name, and deletes the value; for an empty name, the key with all that is below it.
MOR_API void Mor$DELETEREG(HKEY root);

// Empty the queue and add the name of each value, or of each sub-key, in its first field. With a null queue they only
// pop the path.
MOR_API void Mor$GETREGVALUES(HKEY root, QueueBlock* queue);
MOR_API void Mor$GETREGSUBKEYS(HKEY root, QueueBlock* queue);
