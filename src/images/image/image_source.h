// The bytes from which an image is made.
#pragma once

#include "foundation/support/byte_reader.h"
#include "foundation/support/scopes.h"

#include <morvane/image.h>

// Of an extension with its dot, as `defaultext` writes it.
constexpr std::size_t longestExtension = 4;

// The source bytes of an image; none when it keeps none.
class LockedSource : Pinned {
public:
    explicit LockedSource(image& owner) : owner{owner}
    {
        if (const std::uint8_t* start = owner.lockdata())
            bytes = {start, owner.sourceSize};
    }
    ~LockedSource() { owner.unlockdata(); }

    Bytes bytes;

private:
    image& owner;
};

// Replaces a resource, which is read-only, by a copy in a global block.
bool MakeSourcePrivate(image& picture);

// Pushes a copy of the bytes on the value stack.
void PushBytes(Bytes bytes);

// Loads the "IMAGE" resource of that name, or else the file.
image* LoadImageSource(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags,
                       graphictarget* target, graphicfilterlist::MemoryLoader load);

// The name loader of a format whose images leave it to the caller whether the source bytes stay.
template <graphicfilterlist::MemoryLoader load>
image* LoadByName(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags, graphictarget* target)
{
    return LoadImageSource(window, module, name, flags, target, load);
}

// The name loader of a format whose images always keep their source bytes.
template <graphicfilterlist::MemoryLoader load>
image* LoadByNameKeepingSource(ImageHost* window, HINSTANCE module, const char* name, std::uint16_t flags,
                               graphictarget* target)
{
    return LoadImageSource(window, module, name, flags & ~ImageFlag::DropSource, target, load);
}
