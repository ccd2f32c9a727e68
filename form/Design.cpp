/*
 * Holds the design table as constant data and builds, once on first use, an index from each
 * control to its row and from each tab position to its control. Of and TabOrder read through that
 * index, while Controls and GridColumns hand out the constant tables, which live for the whole
 * program.
 */
#include "form/Design.h"

#include <algorithm>
#include <stdexcept>

namespace rm::design {

namespace {

// Fields in order left, top, right, bottom: kLT keeps a control's place, kRB moves it with the
// bottom-right corner, and kLTRB stretches it both ways.
constexpr Anchors kLT{true, true, false, false};
constexpr Anchors kTR{false, true, true, false};
constexpr Anchors kLTR{true, true, true, false};
constexpr Anchors kLTRB{true, true, true, true};
constexpr Anchors kRB{false, false, true, true};
constexpr Anchors kLRB{true, false, true, true};

using E = IWindowEvents;
using C = Control;

// clang-format off
constexpr ControlDesign kControls[] = {
    // control, name, kind, caption, picture, tooltip, place, anchors, tab, enabled, visible, command
    {C::Label2, "Label2", Kind::Label, "Путь к базе данных:", Picture::None, nullptr,
     {8, 13, 106, 13}, kLT, -1, true, true, nullptr},
    {C::Label1, "Label1", Kind::Label, "Отбор  товара со ставкой  НДС", Picture::None, nullptr,
     {8, 57, 160, 13}, kLT, -1, true, true, nullptr},
    {C::Label3, "Label3", Kind::Label, "Новая ставка НДС для выбранных товаров", Picture::None,
     nullptr, {632, 57, 222, 13}, kTR, -1, true, true, nullptr},
    {C::bDBChangePath, "bDBChangePath", Kind::Button, "...", Picture::None, nullptr,
     {946, 8, 42, 25}, kTR, 0, false, true, &E::bDBChangePathClick},
    {C::eDBPath, "eDBPath", Kind::PathBox, nullptr, Picture::None, nullptr,
     {120, 10, 820, 21}, kLTR, 1, true, true, nullptr},
    {C::cblNDSSelectSource, "cblNDSSelectSource", Kind::LookupBox, nullptr, Picture::None, nullptr,
     {174, 54, 121, 21}, kLT, 2, true, true, nullptr},
    {C::cblNDSSelectTarget, "cblNDSSelectTarget", Kind::LookupBox, nullptr, Picture::None, nullptr,
     {865, 54, 121, 21}, kTR, 3, true, true, nullptr},
    {C::GridItems, "GridItems", Kind::Grid, nullptr, Picture::None, nullptr,
     {8, 88, 980, 378}, kLTRB, 4, true, true, nullptr},
    {C::bApplyChangeNDS, "bApplyChangeNDS", Kind::Button, "Применить", Picture::None, nullptr,
     {897, 474, 91, 25}, kRB, 5, true, true, &E::bApplyChangeNDSClick},
    {C::pbChangeProgress, "pbChangeProgress", Kind::ProgressBar, nullptr, Picture::None, nullptr,
     {89, 474, 802, 25}, kLRB, -1, true, false, nullptr},
    {C::bCancelChangeNDS, "bCancelChangeNDS", Kind::Button, "Отменить", Picture::None, nullptr,
     {800, 474, 91, 25}, kLT, 6, true, false, &E::bCancelChangeNDSClick},
    {C::bbSelAll, "bbSelAll", Kind::BitmapButton, nullptr, Picture::SelAll, "Отметить все товары",
     {8, 472, 31, 32}, kLT, 7, true, true, &E::bbSelAllClick},
    {C::bbSelEmpty, "bbSelEmpty", Kind::BitmapButton, nullptr, Picture::SelEmpty,
     "Снять все отметки", {45, 472, 31, 32}, kLT, 8, true, true, &E::bbSelEmptyClick},
    {C::bbSelInvert, "bbSelInvert", Kind::BitmapButton, nullptr, Picture::SelInvert,
     "Обратить отметки", {82, 472, 31, 32}, kLT, 9, true, true, &E::bbSelInvertClick},
};
// clang-format on
static_assert(std::size(kControls) == kControlCount);

// The table, indexed by control.
struct ByControl {
    // Indexed by the control's value; an entry left nullptr has no row, and Of throws for it.
    std::array<const ControlDesign*, kControlCount> of{};
    std::array<Control, kControlCount> tab{};
    // One past the highest tab position: with positions 0 to 9 in the table, this is 10.
    int tabCount = 0;
    ByControl() {
        for (const ControlDesign& d : kControls) {
            of[static_cast<std::size_t>(d.control)] = &d;
        }
        for (const ControlDesign& d : kControls) {
            // A negative position (the labels and the progress bar) takes no focus. A position
            // indexes tab directly, so if a position repeats, the later row keeps it.
            if (d.tabOrder >= 0) {
                tab[static_cast<std::size_t>(d.tabOrder)] = d.control;
                tabCount = std::max(tabCount, d.tabOrder + 1);
            }
        }
    }
};

const ByControl& Index() {
    // Built on the first call, thread-safe by the language's rule for function-local statics.
    static const ByControl index;
    return index;
}

// Column 0 is the tick column GridCells reads ticks from, and each field is found by its name in
// the goods list.
constexpr std::array<Column, kColumnCount> kColumns = {{
    {"SelField", " ", 26, true},
    {"dcItemsGrpName", "Группа товаров", 189, false},
    {"FullName", "Наименовение товара", 568, false},
    {"dcNdsName", "НДС", 155, false},
}};

}  // namespace

std::span<const ControlDesign> Controls() {
    return kControls;
}

const ControlDesign& Of(Control c) {
    const auto i = static_cast<std::size_t>(c);
    // Refuses a value beyond the table as well as a control without a row, rather than reading
    // past the array.
    if (i >= Index().of.size() || Index().of[i] == nullptr) {
        throw std::logic_error("unknown control");
    }
    return *Index().of[i];
}

std::span<const Control> TabOrder() {
    // Only the first tabCount entries: the rest of tab is unused.
    return {Index().tab.data(), static_cast<std::size_t>(Index().tabCount)};
}

const std::array<Column, kColumnCount>& GridColumns() {
    return kColumns;
}

}  // namespace rm::design
