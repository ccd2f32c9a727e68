#include "qt/WindowLayout.h"

#include <QWidget>
#include <algorithm>
#include <stdexcept>

namespace rm {

namespace {

struct ControlDesign {
    QRect rect;
    Anchors anchors;
};

constexpr Anchors kLT{true, true, false, false};
constexpr Anchors kTR{false, true, true, false};
constexpr Anchors kLTR{true, true, true, false};
constexpr Anchors kLTRB{true, true, true, true};
constexpr Anchors kRB{false, false, true, true};
constexpr Anchors kLRB{true, false, true, true};

ControlDesign Design(Control c) {
    switch (c) {
        case Control::Label2:
            return {QRect(8, 13, 106, 13), kLT};
        case Control::Label1:
            return {QRect(8, 57, 160, 13), kLT};
        case Control::Label3:
            return {QRect(632, 57, 222, 13), kTR};
        case Control::bDBChangePath:
            return {QRect(946, 8, 42, 25), kTR};
        case Control::eDBPath:
            return {QRect(120, 10, 820, 21), kLTR};
        case Control::cblNDSSelectSource:
            return {QRect(174, 54, 121, 21), kLT};
        case Control::cblNDSSelectTarget:
            return {QRect(865, 54, 121, 21), kTR};
        case Control::GridItems:
            return {QRect(8, 88, 980, 378), kLTRB};
        case Control::bApplyChangeNDS:
            return {QRect(897, 474, 91, 25), kRB};
        case Control::pbChangeProgress:
            return {QRect(89, 474, 802, 25), kLRB};
        case Control::bCancelChangeNDS:
            return {QRect(800, 474, 91, 25), kLT};
        case Control::bbSelAll:
            return {QRect(8, 472, 31, 32), kLT};
        case Control::bbSelEmpty:
            return {QRect(45, 472, 31, 32), kLT};
        case Control::bbSelInvert:
            return {QRect(82, 472, 31, 32), kLT};
    }
    throw std::logic_error("unknown control");
}

}  // namespace

QRect DesignRect(Control c) {
    return Design(c).rect;
}

Anchors DesignAnchors(Control c) {
    return Design(c).anchors;
}

void WindowLayout::Attach(Control c, QWidget* widget) {
    const ControlDesign d = Design(c);
    Placement& p = At(c);
    p = Placement{widget, d.rect, kDesignClientSize, d.anchors};
    widget->setGeometry(d.rect);
}

void WindowLayout::WidenTo(Control c, int width) {
    Placement& p = At(c);
    p.rect.setWidth(std::max(p.rect.width(), width));
    p.widget->setGeometry(p.rect);
}

QRect WindowLayout::PlacedRect(const Placement& p) const {
    const QSize now = fClient.size();
    const int dx = now.width() - p.clientAt.width();
    const int dy = now.height() - p.clientAt.height();
    QRect r = p.rect;
    if (p.anchors.right) {
        if (p.anchors.left) {
            r.setWidth(std::max(0, p.rect.width() + dx));
        } else {
            r.moveLeft(p.rect.left() + dx);
        }
    }
    if (p.anchors.bottom) {
        if (p.anchors.top) {
            r.setHeight(std::max(0, p.rect.height() + dy));
        } else {
            r.moveTop(p.rect.top() + dy);
        }
    }
    return r;
}

void WindowLayout::Follow() {
    for (const Placement& p : fPlacements) {
        if (p.widget) {
            p.widget->setGeometry(PlacedRect(p));
        }
    }
}

void WindowLayout::Replace(Placement& p, const QRect& rect) {
    p.rect = rect;
    p.clientAt = fClient.size();
    p.widget->setGeometry(rect);
}

void WindowLayout::SetLeft(Control c, int left) {
    Placement& p = At(c);
    QRect r = PlacedRect(p);
    r.moveLeft(left);
    Replace(p, r);
}

void WindowLayout::SetWidth(Control c, int width) {
    Placement& p = At(c);
    QRect r = PlacedRect(p);
    r.setWidth(std::max(0, width));
    Replace(p, r);
}

}  // namespace rm
