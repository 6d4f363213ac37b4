#pragma once

#include <morvane/dynstr.h>
#include <morvane/property.h>

// What stands between the braces of a property expression.
struct PropertyDesignator {
    static constexpr int notBuiltIn = -1;

    // An OLE object has its own meaning for every name, even one that is built in.
    PropertyDesignator For(const property& object) const;

    // True when the object pushed a value.
    bool Read(const oldproperty& object);
    void Write(oldproperty& object, DynStr& value);

    DynStr name;
    int prop = notBuiltIn;
    int index = 0; // from 0 when indexed; as the program gave it for a name that is not built in
    bool byName = false;
    bool indexed = false;
};

// Pops the designator. An index counts from 1, and for most properties picks one of a run of numbers.
PropertyDesignator PropertyDesignatorParse(int index);

// Pops a text without its trailing blanks.
DynStr PopPropertyText();
