#pragma once

#include <morvane/api.h>

#include <windows.h>

// The root of the base library's reference-counted objects. A new object has one use.
class MOR_CLASS SimpleObject {
public:
    SimpleObject();
    SimpleObject(const SimpleObject&) = delete;
    SimpleObject& operator=(const SimpleObject&) = delete;

    // Adds a use and answers the new count.
    virtual long MOR_CDECL Link();
    // Drops a use and answers the count left; the last one destroys the object. An object that had no use left
    // answers -1 and is not destroyed again.
    virtual long MOR_CDECL Release();
    virtual long MOR_CDECL Usage() const;
    virtual void MOR_CDECL Destroy();
    virtual ~SimpleObject();

    // Replaces the count.
    void Set(long value);

private:
    volatile LONG usage_ = 1;
};
