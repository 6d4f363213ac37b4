/*
 * Fills one shared table with the locked forms of the ScriptString functions, and hands it out
 * only when every one of them was found.
 */
#include "foundation/os/uniscribe_api.h"

#include "foundation/os/text_layout_lock.h"

namespace {

bool Find(UniscribeApi& api)
{
    // Stops at the first missing name, leaving the later pointers unset.
    return FindLockedLayoutFunction(api.Analyse, "ScriptStringAnalyse") &&
           FindLockedLayoutFunction(api.Free, "ScriptStringFree") &&
           FindLockedLayoutFunction(api.Size, "ScriptString_pSize") &&
           FindLockedLayoutFunction(api.CPtoX, "ScriptStringCPtoX") &&
           FindLockedLayoutFunction(api.XtoCP, "ScriptStringXtoCP") &&
           FindLockedLayoutFunction(api.Out, "ScriptStringOut");
}

} // namespace

const UniscribeApi* UniscribeApi::Load()
{
    static UniscribeApi api;
    static const bool found = Find(api);
    return found ? &api : nullptr;
}
