/*
 * Moves each attached widget to where the anchor layout places its control for the client widget's
 * present size. WidenTo, SetLeft and SetWidth change the anchors first, then move that one widget.
 */
#include "qt/WindowLayout.h"

#include <QWidget>

namespace rm {

design::Size WindowLayout::ClientSize() const {
    return {fClient.width(), fClient.height()};
}

void WindowLayout::Place(Control c) {
    // A control with no attached widget is skipped, so Follow may run before every control has
    // been attached.
    if (QWidget* w = fWidgets[static_cast<std::size_t>(c)]) {
        w->setGeometry(ToQRect(fAnchors.Place(c, ClientSize())));
    }
}

void WindowLayout::Attach(Control c, QWidget* widget) {
    fWidgets[static_cast<std::size_t>(c)] = widget;
    widget->setGeometry(DesignRect(c));
}

void WindowLayout::WidenTo(Control c, int width) {
    fAnchors.WidenTo(c, width);
    // At design size, as when it was attached.
    fWidgets[static_cast<std::size_t>(c)]->setGeometry(
        ToQRect(fAnchors.Place(c, design::kClientSize)));
}

void WindowLayout::Follow() {
    for (const design::ControlDesign& d : design::Controls()) {
        Place(d.control);
    }
}

void WindowLayout::SetLeft(Control c, int left) {
    fAnchors.SetLeft(c, left, ClientSize());
    Place(c);
}

void WindowLayout::SetWidth(Control c, int width) {
    fAnchors.SetWidth(c, width, ClientSize());
    Place(c);
}

}  // namespace rm
