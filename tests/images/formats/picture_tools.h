/*
 * Loads a picture from file bytes and draws it on a canvas that is read back as letters, so that a
 * test compares a whole picture as one string.
 */
#pragma once

#include "support/canvas.h"
#include "support/faults.h"
#include "support/pictures/picture_files.h"

#include <morvane/image.h>

#include <gtest/gtest.h>

// The bytes lie against a no-access page, and are gone when this returns.
inline ImagePtr Load(const std::string& file, std::uint16_t flags = 0, ImageHost* host = nullptr)
{
    const GuardedBytes bytes{file.data(), file.size()};
    return ImagePtr{graphicfilterlist::Create().loadimagedata(host, bytes.data(), bytes.size(), flags, nullptr)};
}

inline std::string Drawn(const ImagePtr& picture, int width, int height, ImageLayout layout = ImageLayout::Stretched,
                         ImageEffect effect = ImageEffect::Plain)
{
    const Canvas canvas{width, height};
    DrawImage(picture.get(), canvas.dc(), &canvas.area, effect, layout);
    return canvas.Letters();
}

// Draws at the picture's own size. A failed load gives "null", which shows up as a mismatch
// instead of a null pointer being read.
inline std::string Drawn(const ImagePtr& picture)
{
    return picture ? Drawn(picture, picture->width, picture->height) : "null";
}
