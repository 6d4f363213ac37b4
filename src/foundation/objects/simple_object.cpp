/*
 * Counts an object's users with interlocked steps, and deletes it through Destroy on the release
 * that brings the count to exactly 0.
 */
#include <morvane/simple_object.h>

// Program classes derive from these and embed them, to this size.
static_assert(sizeof(SimpleObject) == 8);

SimpleObject::SimpleObject() = default;

SimpleObject::~SimpleObject() = default;

long SimpleObject::Link()
{
    return InterlockedIncrement(&usage_);
}

long SimpleObject::Release()
{
    const long left = InterlockedDecrement(&usage_);
    // A release at 0 gives -1: the count is put back to 0 and nothing is destroyed.
    if (left < 0) {
        Set(0);
        return -1;
    }
    if (left == 0)
        Destroy();
    // Answers from the local copy, as the object may be gone by now.
    return left;
}

long SimpleObject::Usage() const
{
    return usage_;
}

void SimpleObject::Destroy()
{
    delete this;
}

void SimpleObject::Set(long value)
{
    InterlockedExchange(&usage_, value);
}
