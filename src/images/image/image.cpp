/*
 * Manages the source bytes that an image may keep beside its picture, and hands them out as
 * values, handles or files. The bytes lie either in a module's resource or in a global block owned
 * by the image, and ImageFlag::FromResource tells which. Locking, unlocking and freeing all depend
 * on that flag, so `source` and the flag must change together.
 */
#include <morvane/resources.h>
#include <morvane/image.h>

#include "foundation/support/clipboard.h"
#include "foundation/support/owned.h"
#include "images/image/image_source.h"
#include "images/comments/meta_comments.h"

#include <morvane/dynstr.h>
#include <morvane/value_stack.h>

namespace {

constexpr std::uint32_t largestPushedSource = 0xFFFFF;
constexpr float reportPixelsPerInch = 75;

int ScaleForReport(int pixels, int dotsPerInch)
{
    // At 300 dots per inch the divisor is 0.25, so 150 pixels become 600. The limit is applied
    // while the value is still a double, since converting one beyond the int range is undefined.
    return static_cast<int>(std::min<double>(pixels / static_cast<double>(reportPixelsPerInch / dotsPerInch), INT_MAX));
}

} // namespace

void PushBytes(Bytes bytes)
{
    Mor$PushString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Mor$StackHeap();
}

image::~image()
{
    freedata();
}

const std::uint8_t* image::lockdata()
{
    if (!source)
        return nullptr;
    return static_cast<const std::uint8_t*>(flags & ImageFlag::FromResource ? LockResource(source)
                                                                            : GlobalLock(source));
}

void image::unlockdata()
{
    // Only GlobalLock has to be balanced; memory from LockResource needs no unlocking.
    if (source && !(flags & ImageFlag::FromResource))
        GlobalUnlock(source);
}

void image::freedata()
{
    // The handle is cleared first, so a second call does nothing. A resource belongs to its module
    // and is merely forgotten.
    const HGLOBAL old = std::exchange(source, nullptr);
    if (old && !(flags & ImageFlag::FromResource))
        GlobalFree(old);
}

bool image::copydata(const void* bytes, std::uint32_t size)
{
    // Copied before the old source is released, because the bytes may be that very source, as in
    // MakeSourcePrivate. If the copy fails, the image is unchanged.
    OwnedGlobal copy = GlobalCopyOf(BytesAt(bytes, size));
    if (!copy)
        return false;
    freedata();
    source = copy.release();
    sourceSize = size;
    // Must follow freedata, which would otherwise pass a resource handle to GlobalFree.
    flags &= ~ImageFlag::FromResource;
    return true;
}

void image::setdatainfo(std::uint32_t size, std::uint32_t date)
{
    sourceSize = size;
    fileDate = date;
}

void image::getdatainfo(std::uint32_t* size, std::uint32_t* date) const
{
    *size = sourceSize;
    *date = fileDate;
}

int image::pushdata()
{
    const LockedSource locked{*this};
    if (locked.bytes.empty() || sourceSize > largestPushedSource)
        return 0;
    PushBytes(locked.bytes);
    return 1;
}

int image::pushhandle()
{
    if (!source || !MakeSourcePrivate(*this))
        return 0;
    // The image still owns the block: the handle is good only until freedata or copydata replaces
    // it.
    Mor$PushLong(reinterpret_cast<std::intptr_t>(source));
    return 1;
}

bool MakeSourcePrivate(image& picture)
{
    return !(picture.flags & ImageFlag::FromResource) || picture.copydata(picture.lockdata(), picture.sourceSize);
}

void image::fitreport(ImageHost* window)
{
    if (!window || !window->ImageTraits().isReport)
        return;
    const SIZE resolution = window->ImageResolution();
    width = ScaleForReport(width, resolution.cx);
    height = ScaleForReport(height, resolution.cy);
}

void image::writenamecomment(HDC dc) const
{
    if (!name.empty())
        WriteImageName(dc, name);
}

int image::saveasfile(DynStr& path)
{
    const LockedSource locked{*this};
    if (locked.bytes.empty())
        return 0;
    if (name.empty()) {
        char extension[longestExtension + 1];
        defaultext(extension);
        path.cat("anon");
        path.cat(extension);
    } else {
        // A leading tilde is not part of the file name: "~a.gif" is appended as "a.gif".
        path.cat(name.c_str() + name.starts_with('~'));
    }
    return CacheImageFile(ImageCache::Images, locked.bytes.data(), path, sourceSize, fileDate);
}

CursorHolder::~CursorHolder()
{
    // The cursor must not be on the screen any more when it is destroyed.
    if (GetCursor() == cursor)
        RefreshCursor();
    Discard(cursor, ReleaseCursor{});
}

void RefreshCursor()
{
    POINT place{};
    GetCursorPos(&place);
    SetCursor(nullptr);
    // Moving the pointer to where it already is makes Windows ask the window below for its cursor
    // again.
    SetCursorPos(place.x, place.y);
}
