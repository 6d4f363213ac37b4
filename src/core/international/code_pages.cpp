// Converting values and records between the OEM and the ANSI code page.
#include <morvane/collation.h>
#include <morvane/ufo_structures.h>

MOR_API void Mor$CONVERTOEMTOANSI(Ufo* value)
{
    if (value)
        value->OEMANSITRANS();
}

MOR_API void Mor$CONVERTANSITOOEM(Ufo* value)
{
    if (value)
        value->ANSIOEMTRANS();
}

MOR_API void Mor$OEMTOANSIdesc(void* record, const void* typeDescriptor)
{
    GroupUfo{record, typeDescriptor, false}.OEMANSITRANS();
}

MOR_API void Mor$ANSITOOEMdesc(void* record, const void* typeDescriptor)
{
    GroupUfo{record, typeDescriptor, false}.ANSIOEMTRANS();
}
