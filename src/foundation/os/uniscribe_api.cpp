#include "foundation/os/uniscribe_api.h"

#include "foundation/os/system_function.h"

namespace {

bool Find(UniscribeApi& api, HMODULE library)
{
    return FindFunction(api.Analyse, library, "ScriptStringAnalyse") &&
           FindFunction(api.Free, library, "ScriptStringFree") &&
           FindFunction(api.Size, library, "ScriptString_pSize") &&
           FindFunction(api.CPtoX, library, "ScriptStringCPtoX") &&
           FindFunction(api.XtoCP, library, "ScriptStringXtoCP") && FindFunction(api.Out, library, "ScriptStringOut");
}

} // namespace

const UniscribeApi* UniscribeApi::Load()
{
    static UniscribeApi api;
    static const bool found = Find(api, LoadLibraryA("usp10.dll"));
    return found ? &api : nullptr;
}
