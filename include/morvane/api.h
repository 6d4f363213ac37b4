// How the library's interface is exported.
#pragma once

// MORVANE_BUILD is defined while the library itself is compiled. A client may define MORVANE_PLAIN_IMPORTS to
// leave importing to the linker.
#if defined(MORVANE_BUILD)
#define MOR_LINKAGE __declspec(dllexport)
#elif defined(MORVANE_PLAIN_IMPORTS)
#define MOR_LINKAGE
#else
#define MOR_LINKAGE __declspec(dllimport)
#endif

// An exported procedure: C linkage, cdecl, undecorated.
#define MOR_API extern "C" MOR_LINKAGE

// The declaration of an exported variable.
#define MOR_DATA extern "C" MOR_LINKAGE

// An exported C++ class, or a single exported member or C++ function.
#define MOR_CLASS MOR_LINKAGE

// A virtual operation that outside code calls or implements by slot: cdecl, with the object as first argument.
// The underscores matter: windows.h defines the bare word as nothing.
#define MOR_CDECL __attribute__((__cdecl__))
