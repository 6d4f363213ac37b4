// The operations of the interface objects as exported procedures.

#include <morvane/interface.h>

unsigned ThreadedCInterface$Link(IInterface* object)
{
    return object->Link();
}

unsigned ThreadedCInterface$Release(IInterface* object)
{
    return object->Release();
}

unsigned ThreadedCInterface$GetUsage(const IInterface* object)
{
    return object->GetUsage();
}

const char* CStringVal$GetValue(const IStringVal* string)
{
    return string->GetValue();
}

const char* CStringVal$GetValue1(const IStringVal* string, unsigned from)
{
    return string->GetValue1(from);
}

const char* CStringVal$GetValue2(IStringVal* string, unsigned from, unsigned to)
{
    return string->GetValue2(from, to);
}

void CStringVal$SetValue(IStringVal* string, const char* text)
{
    string->SetValue(text);
}

void CStringVal$SetValueI(IStringVal* string, const IStringVal* other)
{
    string->SetValueI(other);
}

void CStringVal$SetMorValue(IStringVal* string)
{
    string->SetMorValue();
}

void CStringVal$AppendMorValue(IStringVal* string)
{
    string->AppendMorValue();
}

void CStringVal$AppendValueS(IStringVal* string, const char* text)
{
    string->AppendValueS(text);
}

void CStringVal$AppendValueUL(IStringVal* string, unsigned long value)
{
    string->AppendValueUL(value);
}

void CStringVal$AppendValueL(IStringVal* string, long value)
{
    string->AppendValueL(value);
}

void CStringVal$AppendValueC(IStringVal* string, char character)
{
    string->AppendValueC(character);
}

void CStringVal$AppendValueI(IStringVal* string, const IStringVal* other)
{
    string->AppendValueI(other);
}

void CStringVal$AppendValue(IStringVal* string, const char* bytes, unsigned count)
{
    string->AppendValue(bytes, count);
}

void CStringVal$ClearValue(IStringVal* string)
{
    string->ClearValue();
}

unsigned CStringVal$Length(const IStringVal* string)
{
    return string->Length();
}

const char* CStringVal$Upper(IStringVal* string)
{
    return string->Upper();
}

int CStringVal$Equals(const IStringVal* string, const char* text)
{
    return string->Equals(text);
}

int CStringVal$EqualsNoCase(const IStringVal* string, const char* text)
{
    return string->EqualsNoCase(text);
}

int CStringVal$EqualsI(const IStringVal* string, const IStringVal* other)
{
    return string->EqualsI(other);
}

int CStringVal$EqualsNoCaseI(const IStringVal* string, const IStringVal* other)
{
    return string->EqualsNoCaseI(other);
}

void CStringVal$PopString(IStringVal* string)
{
    string->PopString();
}

void CStringVal$PushString(const IStringVal* string)
{
    string->PushString();
}
