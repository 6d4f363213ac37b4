#pragma once

#include <morvane/api.h>

#include <string_view>
#include <windows.h>

class Ufo;

// A growable byte string. It may hold NUL bytes, and is terminated only when it is asked for as a C string.
// When memory runs out the text is lost: the length becomes 0 and the append writes nothing.
class MOR_CLASS DynStr {
public:
    DynStr();
    // Empty, with room for `room` bytes.
    explicit DynStr(unsigned room);
    explicit DynStr(const char* text);
    // A count of 0 takes the text up to its NUL; a null text gives `count` bytes for the caller to fill.
    DynStr(const char* text, unsigned count);
    DynStr(const DynStr& other);
    DynStr(DynStr&& other) noexcept;
    DynStr& operator=(DynStr other) noexcept;
    ~DynStr();

    // Empties the text and frees the buffer.
    void dispose();
    // Empties the text and keeps the buffer.
    void kill();

    // A NUL only terminates the text and is not counted.
    void cat(char character);
    void cat(char character, unsigned count);
    void cat(const char* text);
    void cat(const char* bytes, unsigned count);
    void cat(std::string_view text) { cat(text.data(), text.size()); }
    void cat(int value);
    void cat(long value);
    void cat(unsigned value);
    void cat(unsigned long value);
    // The language's text of a REAL and of an ANY value; both go by way of the value stack.
    void cat(double value);
    void cat(const Ufo* value);
    // The language's literal: 0FFH, 17O, 101B, or bare digits. A radix outside 2 to 36 appends nothing.
    void catbase(unsigned long value, unsigned radix);
    void catpointer(const void* pointer);
    // Formats as wsprintf does; at most 1023 characters.
    void catf(const char* format, ...);
    void catwindowtext(HWND window);
    // Adds `count` bytes to the length and answers their address, for the caller to fill; null without memory.
    char* GetBuffer(unsigned count);

    // Appends blanks up to that length.
    void PadTo(unsigned length);
    void trunc(unsigned length);
    // Removes trailing blanks.
    void clip();

    // Terminates the text. Without a buffer the answer is a shared empty text, which nobody may write.
    operator char*() const;
    const char* c_str() const { return *this; }
    std::string_view view() const { return {buffer_, length_}; }
    unsigned length() const { return length_; }
    unsigned capacity() const { return capacity_; }
    bool empty() const { return length_ == 0; }
    // Copies at most size - 1 bytes and a NUL.
    void maxcpy(unsigned size, char* destination) const;
    // Hands the text over as a heap text that the caller frees. Without a buffer: "" when wanted, else null.
    char* cut(int wantEmpty);

    // Pushes a copy of the text.
    void PushString() const;
    // Pushes the bytes [from, to) without a copy: pop them before the text changes.
    void PushString(unsigned from, unsigned to) const;
    // Pops the top of the value stack and appends it.
    void PopString();

    // Appends the text as the inside of a quoted literal. Unless `escapeAll` is set, well-formed codes stay codes.
    void BinaryToText(const char* text, int escapeAll);
    // Appends the bytes that the literal at `cursor` stands for, up to their first 0, and moves the cursor to where
    // reading stopped. Answers 1 when a closing quote ended it, 0 at the end of the text or at a malformed code.
    int TextToBinary(const char*& cursor);

private:
    bool Reserve(unsigned extra);

    char* buffer_ = nullptr;
    unsigned length_ = 0;
    unsigned capacity_ = 0;
};

// A DynStr as compiled programs see it. A variable arrives as its size followed by its address.
class IDynStr {
public:
    virtual void MOR_CDECL PushString() = 0;
    virtual char* MOR_CDECL Text() = 0;
    virtual void MOR_CDECL Kill() = 0;
    virtual void MOR_CDECL PopString() = 0;
    virtual void MOR_CDECL Cat(unsigned length, const char* bytes) = 0;
    virtual void MOR_CDECL CatDecimal(unsigned char places, unsigned length, const void* decimal) = 0;
    virtual void MOR_CDECL CatCString(unsigned size, const char* text) = 0;
    virtual void MOR_CDECL CatBase(unsigned long value, unsigned short radix) = 0;
    virtual void MOR_CDECL CatChar(char character) = 0;
    virtual void MOR_CDECL Clip() = 0;
    virtual void MOR_CDECL Trunc(unsigned length) = 0;
    virtual unsigned MOR_CDECL Length() = 0;
    // Pops a text and appends it in literal form.
    virtual void MOR_CDECL Quote() = 0;
    // Pops a text and appends what the literal at the 1-based position stands for. Answers the position after the
    // closing quote, or 0 when there is none.
    virtual long MOR_CDECL UnQuote(long start) = 0;
    virtual void MOR_CDECL PadTo(unsigned length) = 0;
    // Store the first `count` bytes; a count that is negative or too large means the whole text.
    virtual void MOR_CDECL StoreString(unsigned size, char* variable, long count) = 0;
    virtual void MOR_CDECL StoreCString(unsigned size, char* variable, long count) = 0;
    // The byte at a 0-based index; 0 beyond the text.
    virtual unsigned char MOR_CDECL CharAt(unsigned index) = 0;
    virtual char* MOR_CDECL CStr() = 0;
    virtual DynStr* MOR_CDECL GetDynStr() = 0;
    virtual void MOR_CDECL Dispose() = 0;

protected:
    ~IDynStr() = default;
};

// A new empty string, or null without memory.
MOR_API IDynStr* Mor$NewDynStr();
// Destroys it; null is allowed.
MOR_API void Mor$DisposeDynStr(IDynStr* handle);

// DynStr::TextToBinary into a buffer: at most size - 1 bytes and a NUL.
MOR_API int _TextToBinary(unsigned size, char* destination, const char** source);
// Reads a number with an optional sign and radix suffix (H, O, B) and moves the cursor past it. Without a number the
// answer is 0 and the cursor stays.
MOR_API long Wsl$StrToLong(const char** cursor);
