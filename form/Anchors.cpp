/*
 * Stores each control's rectangle with the client size it was placed at, and shifts or stretches
 * it by how much the client has grown since then. The constructor seeds every control from the
 * design, and the setters rebase one control at the given size.
 */
#include "form/Anchors.h"

#include <algorithm>

namespace rm {

AnchorLayout::AnchorLayout() {
    for (const design::ControlDesign& d : design::Controls()) {
        At(d.control) = Placement{d.rect, design::kClientSize, d.anchors};
    }
}

design::Rect AnchorLayout::Place(Control c, design::Size client) const {
    const Placement& p = At(c);
    // E.g. GridItems (all anchors, 980×378) at client 1096×607 from 996×507: dx = dy = 100, giving
    // 1080×478.
    const int dx = client.width - p.clientAt.width;
    const int dy = client.height - p.clientAt.height;
    design::Rect r = p.rect;
    if (p.anchors.right) {
        if (p.anchors.left) {
            r.width = std::max(0, p.rect.width + dx);
        } else {
            r.left = p.rect.left + dx;
        }
    }
    if (p.anchors.bottom) {
        if (p.anchors.top) {
            r.height = std::max(0, p.rect.height + dy);
        } else {
            r.top = p.rect.top + dy;
        }
    }
    return r;
}

void AnchorLayout::WidenTo(Control c, int width) {
    Placement& p = At(c);
    p.rect.width = std::max(p.rect.width, width);
}

void AnchorLayout::SetLeft(Control c, int left, design::Size client) {
    // Placed first so that anchored edges already moved are kept when clientAt is rebased.
    design::Rect r = Place(c, client);
    r.left = left;
    At(c).rect = r;
    At(c).clientAt = client;
}

void AnchorLayout::SetWidth(Control c, int width, design::Size client) {
    design::Rect r = Place(c, client);
    r.width = std::max(0, width);
    At(c).rect = r;
    At(c).clientAt = client;
}

}  // namespace rm
