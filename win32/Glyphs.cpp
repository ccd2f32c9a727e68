/*
 * Turns a design picture into an icon. The picture's bitmap resource is loaded and read back as
 * 32-bit top-down pixels, then scaled by nearest neighbour to a square of the requested size. It
 * is split into an opaque colour bitmap and a monochrome mask, so that pixels of the key colour
 * become transparent. The key colour is taken from the source's lower-left pixel. The loaded
 * bitmap, the colour bitmap and the mask are deleted before return; the caller owns the icon.
 */
#include "win32/Glyphs.h"

#include <cstdint>
#include <vector>

#include "win32/Resources.h"

namespace rm::win32 {

namespace {

// 0 means "no bitmap" for None and for any value the switch does not list; GlyphIcon stops there.
int ResourceOf(design::Picture picture) {
    switch (picture) {
        case design::Picture::SelAll:
            return RM_IDB_SELALL;
        case design::Picture::SelEmpty:
            return RM_IDB_SELEMPTY;
        case design::Picture::SelInvert:
            return RM_IDB_SELINVERT;
        case design::Picture::None:
            break;
    }
    return 0;
}

// The bitmap's pixels, top row first, 0xAARRGGBB.
std::vector<std::uint32_t> Pixels(HBITMAP bmp, int& width, int& height) {
    BITMAP info{};
    // GetObjectW is used only to learn the bitmap's width and height.
    GetObjectW(bmp, sizeof info, &info);
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes GetDIBits write row 0 as the top row, which the key lookup and the
    // scaling loop rely on.
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
    HDC dc = GetDC(nullptr);
    const int rows =
        GetDIBits(dc, bmp, 0, static_cast<UINT>(height), px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // A partial read empties the vector, so the caller gives up rather than use rows left at zero.
    if (rows != height) {
        px.clear();
    }
    return px;
}

}  // namespace

HICON GlyphIcon(HINSTANCE instance, design::Picture picture, int size) {
    const int id = ResourceOf(picture);
    // A size of 0 or less would make an empty bitmap.
    if (id == 0 || size <= 0) {
        return nullptr;
    }
    auto* bmp = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bmp == nullptr) {
        return nullptr;
    }
    int w = 0;
    int h = 0;
    const std::vector<std::uint32_t> src = Pixels(bmp, w, h);
    // The loaded bitmap is no longer needed once its pixels are copied.
    DeleteObject(bmp);
    if (src.empty() || w <= 0 || h <= 0) {
        return nullptr;
    }
    // The key colour is the one of the lower-left pixel.
    const std::uint32_t key =
        src[static_cast<std::size_t>(h - 1) * static_cast<std::size_t>(w)] & 0x00FFFFFFu;

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The negative height again gives top-down rows, so out[y * size + x] is pixel (x, y).
    HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (colour == nullptr) {
        return nullptr;
    }
    auto* out = static_cast<std::uint32_t*>(bits);
    // The mask: one bit a pixel, 1 where the background shows; rows of whole 16-bit words.
    const int maskStride = ((size + 15) / 16) * 2;
    // Example: size 24 gives (39 / 16) * 2 = 4 bytes a row; size 16 gives 2.
    std::vector<unsigned char> maskBits(static_cast<std::size_t>(maskStride * size), 0);
    // Scaled to the screen's density pixel by pixel: the picture is drawn for 24 x 24.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Nearest neighbour: with w = 24 and size = 32, x = 1 reads column 0 and x = 31 reads
            // column 23. The alpha byte is masked off so only the colour is compared with the key.
            const std::uint32_t p =
                src[static_cast<std::size_t>(y * h / size) * static_cast<std::size_t>(w) +
                    static_cast<std::size_t>(x * w / size)] &
                0x00FFFFFFu;
            const bool clear = p == key;
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                static_cast<std::size_t>(x)] = clear ? 0u : (0xFF000000u | p);
            if (clear) {
                // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1 of the row.
                maskBits[static_cast<std::size_t>(y * maskStride + x / 8)] |=
                    static_cast<unsigned char>(0x80u >> (x % 8));
            }
        }
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmMask = mask;
    ii.hbmColor = colour;
    // The system keeps its own copies of both bitmaps, so they are deleted straight after.
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace rm::win32
