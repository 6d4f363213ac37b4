// How a GROUP hands its fields to EVALUATE, which is itself built on Ufos and so cannot be called directly.
#pragma once

class Ufo;

// Pops a name from the value stack and binds it to a clone of the variable.
using FieldBinder = void (*)(Ufo* variable);

// Until a binder is installed, binding a GROUP is a typing error like binding any other value.
void InstallFieldBinder(FieldBinder binder);
