// The pictures that a LIST's icon columns show (PROP:IconList), by icon number from 1, with the names they came from.
#pragma once

#include <morvane/image.h>

#include <string>
#include <vector>

class IconList {
public:
    // The picture of an icon number, or null.
    image* Image(int icon) const;
    // A name loads the picture for the window; none, or an empty one, leaves the number without a picture. False for
    // a number below 1, which changes nothing.
    bool Set(ImageHost* window, int icon, const char* name);
    // Empty for a number that has no name.
    std::string Name(int icon) const;

private:
    std::vector<ImagePtr> images_;
    std::vector<std::string> names_;
};
