// Putting the plain text of a value onto the value stack.
#include <morvane/decimal.h>
#include <morvane/pictures.h>
#include <morvane/value_stack.h>

#include <cstring>

void PicDesc::PushDeformatted(const char* source) const
{
    char plain[DeformatBufferSize];
    Mor$PushCString(DeformatPict(plain, source, source ? std::strlen(source) : 0));
}

MOR_API void Mor$DStack2Stack()
{
    char text[DecDigitsSize];
    DecPopText(text, sizeof text);
    Mor$PushCString(text);
}
