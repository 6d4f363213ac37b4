/*
 * Hands out a cell's icon by name or as a pushed path; without one, null, or empty text and 0.
 */
#include <morvane/image.h>
#include <morvane/list_cell.h>
#include <morvane/value_stack.h>

const char* CellInfo::ImageName() const
{
    return icon ? icon->name.c_str() : nullptr;
}

int CellInfo::PushImage()
{
    if (!icon) {
        Mor$PushCString("");
        return 0;
    }
    DynStr path;
    icon->saveasfile(path);
    Mor$PushCString(path.c_str());
    return 1;
}
