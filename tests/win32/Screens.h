// Pictures of the screen for a maintainer to look at: the whole screen, or one window, written as
// a 24-bit BMP file (scripts/test-windows.sh turns them into PNG files).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rm::test {

// The screen's rectangle `area` (screen coordinates) into `file`; false when it cannot be had.
inline bool SaveScreenArea(const RECT& area, const std::wstring& file) {
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    if (w <= 0 || h <= 0) {
        return false;
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;  // bottom-up, as a BMP file holds it
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    const bool copied = BitBlt(dc, 0, 0, w, h, screen, area.left, area.top, SRCCOPY) != FALSE;
    GdiFlush();
    const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    const std::uint32_t size = stride * static_cast<std::uint32_t>(h);
    bool written = false;
    if (copied && bits != nullptr) {
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;  // "BM"
        fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
        fh.bfSize = fh.bfOffBits + size;
        std::ofstream out(std::filesystem::path(file), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
        out.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
        out.write(static_cast<const char*>(bits), size);
        written = static_cast<bool>(out);
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return written;
}

// A window as it stands on the screen (frame included).
inline bool SaveWindow(HWND window, const std::wstring& file) {
    RECT r{};
    GetWindowRect(window, &r);
    return SaveScreenArea(r, file);
}

inline bool SaveScreen(const std::wstring& file) {
    const RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return SaveScreenArea(r, file);
}

}  // namespace rm::test
