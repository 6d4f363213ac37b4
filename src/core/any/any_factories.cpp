// The built-ins that make and free Ufos.
#include <morvane/any.h>

#include <morvane/errors.h>
#include <morvane/pictures.h>
#include <morvane/ufo_numbers.h>
#include <morvane/ufo_structures.h>
#include <morvane/ufo_values.h>

MOR_API VarUfo* Mor$Mem2Ufo(void* address, unsigned type, unsigned places, unsigned size, char copy)
{
    switch (type) {
    case TypeCode::Byte: return new ByteUfo(address, copy);
    case TypeCode::Short: return new ShortUfo(address, copy);
    case TypeCode::Ushort: return new UshortUfo(address, copy);
    case TypeCode::Date: return new DateUfo(address, copy);
    case TypeCode::Time: return new TimeUfo(address, copy);
    case TypeCode::Long: return new LongUfo(address, copy);
    case TypeCode::Ulong: return new UlongUfo(address, copy);
    case TypeCode::Sreal: return new FloatUfo(address, copy);
    case TypeCode::Real: return new RealUfo(address, copy);
    case TypeCode::Decimal: return new DecimalUfo(address, size, places, copy);
    case TypeCode::Pdecimal: return new PdecimalUfo(address, size, places, copy);
    case TypeCode::Bfloat4: return new Bfloat4Ufo(address, copy);
    case TypeCode::Bfloat8: return new Bfloat8Ufo(address, copy);
    case TypeCode::Any: return new RefUfo(address, sizeof(Ufo*), copy);
    case TypeCode::String:
    case TypeCode::Group: return new StringUfo(address, size, copy);
    case TypeCode::Cstring: return new CstringUfo(address, size, copy);
    case TypeCode::Pstring: return new PstringUfo(address, size, copy);
    case TypeCode::Reference: return new RefUfo(address, size, copy);
    case TypeCode::BString: return new BStringUfo(address, copy);
    case TypeCode::AString: return new AStringUfo(address, copy);
    case TypeCode::Variant: return new VariantUfo(address, copy);
    default: RunTimeError(Error::InternalError01, "Make UFO Error"); return nullptr;
    }
}

MOR_API VarUfo* Mor$Picture2Ufo(void* address, const char* picture, char copy)
{
    return static_cast<VarUfo*>(PicDesc{picture}.GiveUfo(address, copy));
}

MOR_API VarUfo* Mor$PictureUfo(const char* picture)
{
    return Mor$Picture2Ufo(nullptr, picture, true);
}

MOR_API VarUfo* Mor$Group2Ufo(void* record, const void* descriptor)
{
    return new GroupUfo(record, descriptor, false);
}

MOR_API VarUfo* Mor$ArrayOfUfo(VarUfo* element, unsigned count)
{
    return new ArrayUfo(element, count, false);
}

MOR_API Ufo* Mor$Long2Ufo(long value)
{
    return new ValueUfo(value);
}

MOR_API Ufo* Mor$Real2Ufo(double value)
{
    return new ValueUfo(value);
}

MOR_API Ufo* Mor$Stack2Ufo()
{
    Ufo* value = new ValueUfo;
    value->Pop();
    return value;
}

MOR_API Ufo* Mor$DStack2Ufo()
{
    Ufo* value = new ValueUfo;
    value->DPop();
    return value;
}

MOR_API Ufo* Mor$CloneUfo(const Ufo* value, char mode)
{
    return value ? value->Clone(mode) : nullptr;
}

MOR_API Ufo* Mor$SelectUfo(const Ufo* value, unsigned n)
{
    return value->Select(n);
}

MOR_API Ufo* Mor$SelectUfo2(const Ufo* value, unsigned first, unsigned last)
{
    return value->Select(first, last);
}

MOR_API Ufo* Mor$DesignateUfo(const Ufo* value, unsigned n)
{
    return value->Designate(n);
}

MOR_API void Mor$FreeUfo(Ufo* value)
{
    UfoPtr{value}.reset();
}

MOR_API void Mor$FreeUpUfo(Ufo* value)
{
    if (value)
        value->Free();
}
