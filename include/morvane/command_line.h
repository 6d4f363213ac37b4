// The process's command line, and objects that parse any text into name=value entries. Their grammars differ.
#pragma once

#include <morvane/interface.h>
#include <morvane/interface_array.h>

// COMMAND: pops what is asked for and pushes the answer, which is empty when nothing matches. An empty or omitted
// argument asks for the whole text, 0 for the program's path, n for the n-th parameter, /flag for that parameter
// without its slash, and any other name for the value of name=value.
MOR_API void Mor$COMMAND(int omitted);
// SETCOMMAND: pops the text that COMMAND reads from now on.
MOR_API void Mor$SETCOMMAND();

class ICommandEntry : public IInterface {
public:
    // Null for an entry without a value.
    virtual IStringVal* MOR_CDECL GetValue() const = 0;
    virtual IStringVal* MOR_CDECL QueryValue() const = 0;
    virtual IStringVal* MOR_CDECL GetName() const = 0;
    virtual IStringVal* MOR_CDECL QueryName() const = 0;

protected:
    ~ICommandEntry() = default;
};

class ICommandLine : public IInterface {
public:
    // These three answer whether the cursor then stands on an entry.
    virtual int MOR_CDECL First() = 0;
    virtual int MOR_CDECL Next() = 0;
    virtual int MOR_CDECL More() const = 0;
    virtual ICommandEntry* MOR_CDECL GetCurrent() const = 0;
    virtual ICommandEntry* MOR_CDECL QueryCurrent() const = 0;
    // The first entry of that name, ignoring case. From the first lookup on, names count as unique for Add.
    virtual ICommandEntry* MOR_CDECL QueryCommand(const char* name) = 0;
    virtual ICommandEntry* MOR_CDECL GetCommand(const char* name) = 0;
    // The same with the name popped from the value stack.
    virtual ICommandEntry* MOR_CDECL QueryCommandPopped() = 0;
    virtual ICommandEntry* MOR_CDECL GetCommandPopped() = 0;
    virtual const char* MOR_CDECL GetText() const = 0;

protected:
    ~ICommandLine() = default;
};

// A command line that was parsed from a text is also the array of its entries, with the operations of IUniqueArray.
// Its cursor counts as one use, which goes with the last other one.
class IParsedCommandLine : public ICommandLine {
public:
    virtual unsigned MOR_CDECL Items() const = 0;
    virtual void MOR_CDECL Empty() = 0;
    virtual int MOR_CDECL Contains(const IInterface* element) const = 0;
    virtual ISyncObject* MOR_CDECL GetSyncObject() const = 0;
    virtual unsigned MOR_CDECL SetBase(unsigned base) = 0;
    virtual int MOR_CDECL Add(IInterface* element, int adopt) = 0;
    virtual unsigned MOR_CDECL AddIArray(const IArray* other, int adopt) = 0;
    virtual int MOR_CDECL Insert(IInterface* element, unsigned index, char adopt) = 0;
    virtual int MOR_CDECL RemovePos(unsigned position) = 0;
    virtual IInterface* MOR_CDECL GetElement(unsigned position) const = 0;
    virtual IInterface* MOR_CDECL QueryElement(unsigned position) const = 0;
    virtual IInterface* MOR_CDECL GetTop() const = 0;
    virtual IInterface* MOR_CDECL QueryTop() const = 0;
    virtual InterfaceCompare MOR_CDECL SetCompare(InterfaceCompare equal) = 0;
    virtual InterfaceCompare MOR_CDECL SetArrayCompare(InterfaceCompare equal) = 0;
    virtual InterfaceCompare MOR_CDECL SetSort(InterfaceCompare order) = 0;
    virtual void MOR_CDECL Sort() = 0;
    virtual int MOR_CDECL Remove(const IInterface* key) = 0;
    virtual int MOR_CDECL Find(const IInterface* key) const = 0;
    virtual int MOR_CDECL ContainsAll(const IUniqueArray* other) const = 0;
    virtual int MOR_CDECL ContainsAny(const IUniqueArray* other) const = 0;
    virtual unsigned MOR_CDECL Intersection(const IUniqueArray* other) const = 0;
    virtual IUniqueArray* MOR_CDECL GetIntersection(const IUniqueArray* other, ISyncObject* lock) const = 0;

protected:
    ~IParsedCommandLine() = default;
};

// Pops a text and parses it; null without memory.
MOR_API IParsedCommandLine* GetParsedCommandLineMor();
// The same; with useEmpty the text is discarded and the answer is the shared command line without entries or text.
MOR_API ICommandLine* GetParsedCommandLine(int useEmpty);
// Appends an entry, quoted so that it parses back as it was given. The value may be null.
MOR_API void AddCommand(IStringVal* out, const char* name, const char* value);
// The same: pops the name and then, unless nameOnly is set, the value.
MOR_API void AddCommandMor(IStringVal* out, int nameOnly);
