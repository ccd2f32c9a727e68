// Setting the progress bar's range and value only when what it shows changes.
#include "qt/ProgressFeed.h"

#include <QPainter>
#include <QProgressBar>
#include <algorithm>

namespace rm {

void PlainProgressBar::paintEvent(QPaintEvent*) {
    // Solid fills only: an outlined rectangle goes through the painter's general outline
    // drawing, which cost twenty times the fills below and most of a run's repaints.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    p.fillRect(rect().adjusted(1, 1, -1, -1), palette().base());
    const QRect field = rect().adjusted(2, 2, -2, -2);
    const long long span = static_cast<long long>(maximum()) - minimum();
    if (span <= 0 || field.width() <= 0) {
        return;
    }
    const long long done =
        std::clamp<long long>(static_cast<long long>(value()) - minimum(), 0, span);
    const int width = static_cast<int>(field.width() * done / span);
    p.fillRect(QRect(field.left(), field.top(), width, field.height()), palette().highlight());
}

ProgressFeed::ProgressFeed(QProgressBar* bar) : fBar(bar) {
    Push();
}

void ProgressFeed::SetMin(int value) {
    fMin = value;
    Push();
}

void ProgressFeed::SetMax(int value) {
    fMax = value;
    Push();
}

void ProgressFeed::SetPosition(int value) {
    fPos = value;
    Push();
}

// The bar shows the position within its range, clamped. An empty range (minimum at or above the
// maximum) shows an empty bar, not Qt's busy animation.
void ProgressFeed::Push() {
    int lo = fMin;
    int hi = std::max(fMin, fMax);
    int value = std::clamp(fPos, lo, hi);
    if (hi == lo) {
        hi = lo + 1;
        value = lo;
    }
    const bool rangeChanged = fBar->minimum() != lo || fBar->maximum() != hi;
    if (rangeChanged) {
        fBar->setRange(lo, hi);
    }
    const long long span = static_cast<long long>(hi) - lo;
    const long long steps = std::clamp<long long>(fBar->width(), 1, kMostSteps);
    const long long step = (static_cast<long long>(value) - lo) * steps / span;
    if (rangeChanged || value == lo || value == hi || step != fShownStep) {
        fBar->setValue(value);
        fShownStep = step;
    }
}

}  // namespace rm
