// The pictures of the window: the three 24 x 24 glyphs of the selection buttons and the
// application icon. All of them are drawn here in code; no image files are shipped.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <array>

#include "form/Design.h"

namespace rm {

// The key colour of the button glyphs; it fills the background and is made transparent.
inline constexpr QRgb kGlyphKeyColour = 0xFF000000u | design::kGlyphKeyRgb;

// The glyphs as drawn, on the key-colour background (what a designer would save to a file).
QImage SelAllGlyphRaw();     // a page with three short blue lines, each followed by a green tick
QImage SelEmptyGlyphRaw();   // the same page with the three lines and no ticks
QImage SelInvertGlyphRaw();  // first and third line ticked, a tick alone in the middle line

// The glyphs as BMP files hold them: bbSelAll in 8 bits a pixel with a 256-colour palette, the
// other two in 24 bits a pixel, each on its key-colour background.
struct GlyphFile {
    const char* fileName;  // selall.bmp, selempty.bmp, selinvert.bmp
    QImage (*image)();
};
const std::array<GlyphFile, 3>& GlyphFiles();

// Every pixel of the lower-left pixel's colour becomes fully transparent.
QImage WithTransparentBackground(const QImage& raw);

// The glyphs ready for a button (transparent background).
QIcon SelAllIcon();
QIcon SelEmptyIcon();
QIcon SelInvertIcon();

// The application icon, drawn on a 32 x 32 design and scaled as a drawing to size x size pixels
// (the desktop's sizes, 16 to 256).
QImage AppIconImage(int size = 32);
QIcon AppIcon();

}  // namespace rm
