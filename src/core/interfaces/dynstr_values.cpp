// DynStr's dealings with the value stack, and the handle through which compiled programs use it.

#include <morvane/dynstr.h>

#include "core/interfaces/object_support.h"
#include "core/stack/stack_text.h"

#include <morvane/storage.h>
#include <morvane/strings.h>
#include <morvane/ufo.h>
#include <morvane/value_stack.h>

#include <algorithm>

namespace {

class DynStrHandle final : public IDynStr {
public:
    void MOR_CDECL PushString() override { text_.PushString(); }
    char* MOR_CDECL Text() override { return text_; }
    void MOR_CDECL Kill() override { text_.kill(); }
    void MOR_CDECL PopString() override { text_.PopString(); }
    void MOR_CDECL Cat(unsigned length, const char* bytes) override { text_.cat(bytes, length); }
    void MOR_CDECL CatCString(unsigned, const char* text) override { text_.cat(text); }
    void MOR_CDECL CatBase(unsigned long value, unsigned short radix) override { text_.catbase(value, radix); }
    void MOR_CDECL CatChar(char character) override { text_.cat(character); }
    void MOR_CDECL Clip() override { text_.clip(); }
    void MOR_CDECL Trunc(unsigned length) override { text_.trunc(length); }
    unsigned MOR_CDECL Length() override { return text_.length(); }
    void MOR_CDECL Quote() override { text_.BinaryToText(PopText().c_str(), false); }
    void MOR_CDECL PadTo(unsigned length) override { text_.PadTo(length); }
    unsigned char MOR_CDECL CharAt(unsigned index) override { return index < Length() ? text_.view()[index] : 0; }
    char* MOR_CDECL CStr() override { return text_; }
    DynStr* MOR_CDECL GetDynStr() override { return &text_; }
    void MOR_CDECL Dispose() override { delete this; }

    void MOR_CDECL CatDecimal(unsigned char places, unsigned length, const void* decimal) override
    {
        text_.cat(Mor$loaddec(decimal, length, places));
    }

    long MOR_CDECL UnQuote(long start) override
    {
        const std::string literal = PopText();
        const char* cursor = literal.c_str() + std::clamp<long>(start, 1, literal.size() + 1) - 1;
        return text_.TextToBinary(cursor) ? cursor - literal.c_str() + 1 : 0;
    }

    void MOR_CDECL StoreString(unsigned size, char* variable, long count) override
    {
        Mor$storestr(variable, size, text_, Stored(count));
    }

    void MOR_CDECL StoreCString(unsigned size, char* variable, long count) override
    {
        Mor$storecstr(variable, size, text_, Stored(count));
    }

private:
    unsigned Stored(long count) const { return std::min(static_cast<unsigned>(count), text_.length()); }

    DynStr text_;
};

} // namespace

void DynStr::cat(double value)
{
    Mor$PushReal(value);
    PopString();
}

void DynStr::cat(const Ufo* value)
{
    if (!value)
        return;
    value->Push();
    PopString();
}

void DynStr::PushString() const
{
    if (empty())
        Mor$PushNull();
    else
        PushText(view());
}

void DynStr::PushString(unsigned from, unsigned to) const
{
    to = std::min(to, length_);
    if (from < to)
        Mor$PushString(buffer_ + from, to - from);
    else
        Mor$PushNull();
}

// The entry may borrow this very buffer, which cat allows for.
void DynStr::PopString()
{
    cat(PoppedValue().text());
}

IDynStr* Mor$NewDynStr()
{
    return NewOrNull<DynStrHandle>();
}

void Mor$DisposeDynStr(IDynStr* handle)
{
    if (handle)
        handle->Dispose();
}
