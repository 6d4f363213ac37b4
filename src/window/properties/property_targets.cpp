// Which window a property expression or STATUS means.
#include "window/builtins/targets.h"

#include <morvane/property.h>
#include <morvane/property_access.h>
#include <morvane/reportscreen.h>

MOR_API int Prop$WindowStatus(reportscreen* window)
{
    // No other negative reference can be read, and so each of those counts as bad.
    if (window == PrinterTarget || window == SystemTarget)
        return static_cast<int>(WindowCondition::Open);
    return static_cast<int>(FindNamedWindow(window).status);
}

MOR_API reportscreen* Prop$ResolveWindow(reportscreen* window)
{
    const NamedWindowFound found = FindNamedWindow(window);
    return found.status == WindowCondition::Open ? const_cast<reportscreen*>(found.window) : nullptr;
}
