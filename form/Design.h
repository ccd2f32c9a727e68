// The window's design, in one table that every window and the tests read: each control's name,
// kind, caption or picture, tooltip, place at design size, anchors, tab order, initial state and
// the command its click sends; the window's caption and client size; the grid's columns. No
// toolkit here: the Qt window and the Win32 window make their controls from it.
#pragma once

#include <array>
#include <span>

#include "form/WindowSurface.h"

namespace rm::design {

// Pixels of the design (96 pixels per inch), from the client area's top-left corner.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Which client edges a control keeps its distance to when the window is resized. Anchored to
// both left and right (or top and bottom) it stretches; to neither, it keeps its left (top).
struct Anchors {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
};

enum class Kind { Label, Button, BitmapButton, PathBox, LookupBox, Grid, ProgressBar };

// The pictures of the bitmap buttons (drawn by each window after the same description).
enum class Picture { None, SelAll, SelEmpty, SelInvert };

using Command = void (IWindowEvents::*)();

struct ControlDesign {
    Control control;
    const char* name;  // the design name, e.g. "bDBChangePath"
    Kind kind;
    const char* caption;  // of a label or a push button; nullptr for the others
    Picture picture;      // of a bitmap button
    const char* toolTip;  // nullptr: none
    Rect rect;
    Anchors anchors;
    int tabOrder;     // position in the tab order; -1: takes no focus
    bool enabled;     // at creation
    bool visible;     // at creation
    Command command;  // what a click sends to the window logic; nullptr: none
};

inline constexpr int kControlCount = static_cast<int>(Control::bbSelInvert) + 1;

inline constexpr const char* kWindowCaption = "Изменение ставки НДС для товаров";
inline constexpr Size kClientSize{996, 507};
// The window's font: Tahoma, 8 points, 11 pixels high at 96 pixels per inch.
inline constexpr const char* kFontFace = "Tahoma";
inline constexpr int kFontPixels = 11;
// The bitmap buttons' pictures, and the key colour of their background (drawn transparent).
inline constexpr int kGlyphSize = 24;
inline constexpr unsigned kGlyphKeyRgb = 0xFE00FE;

// Every control, in creation order: where two overlap, the later one lies above (the bitmap
// buttons over the grid of a window taller than designed).
std::span<const ControlDesign> Controls();
const ControlDesign& Of(Control c);
// The controls that take the focus, in tab order.
std::span<const Control> TabOrder();

// The grid's columns: the goods list's field, the title, the width (the operator may drag it).
struct Column {
    const char* field;
    const char* title;
    int width;
    bool checkBox;  // shown as a check box (the tick column); else read-only text
};
inline constexpr int kColumnCount = 4;
const std::array<Column, kColumnCount>& GridColumns();

}  // namespace rm::design
