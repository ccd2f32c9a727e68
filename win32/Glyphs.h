// The pictures of the bitmap buttons on Win32: the program's bitmaps (24 x 24 on a magenta key
// colour, made from the same drawing as the Qt window's) turned into icons whose key colour is
// transparent, so that the system derives the disabled look from them.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "form/Design.h"

namespace rm::win32 {

// The picture as an icon of size x size pixels; nullptr when the program holds no such bitmap.
HICON GlyphIcon(HINSTANCE instance, design::Picture picture, int size);

}  // namespace rm::win32
