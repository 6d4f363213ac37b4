// Which window a property expression or STATUS means.
#include <morvane/event_builtins.h>
#include <morvane/property.h>
#include <morvane/property_access.h>
#include <morvane/reportscreen.h>

MOR_API int Prop$WindowStatus(reportscreen* window)
{
    // No other negative reference can be read, and so each of those counts as bad.
    if (window == PrinterTarget || window == SystemTarget)
        return static_cast<int>(WindowCondition::Open);
    return static_cast<int>(WindowStatus(window ? window : Wsl$GetTargetWindow()));
}

MOR_API reportscreen* Prop$ResolveWindow(reportscreen* window)
{
    if (!window)
        window = Wsl$GetTargetWindow();
    return WindowStatus(window) == WindowCondition::Open ? window : nullptr;
}
