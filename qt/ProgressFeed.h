// The progress bar as the window logic sets it, and what of it reaches the widget. The logic
// sets the position twice an item; a bar repaints itself at once on every new value, which over
// a run of thousands of items costs more than the run's own work. So a position reaches the
// widget only when the bar would show it differently: one step of a hundred (a percent) or, on a
// bar narrower than a hundred pixels, one pixel; the two ends always; the range only when it
// changes.
#pragma once

#include <QProgressBar>

namespace rm {

// The run's progress bar, painted plainly: a framed field and the done part in the selection
// colour. A style's own bar (gradients, rounded corners) costs about a fifth of a millisecond a
// paint, as much as a whole item of a run on a fast database; this one costs a few microseconds.
class PlainProgressBar : public QProgressBar {
  public:
    // It paints every pixel of itself: nothing below it is painted first (a step of a run's
    // bar repaints the bar alone).
    explicit PlainProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class ProgressFeed {
  public:
    explicit ProgressFeed(QProgressBar* bar);

    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);

    // Steps of a full bar the operator can tell apart.
    static constexpr int kMostSteps = 100;

  private:
    void Push();

    QProgressBar* fBar;
    int fMin = 0;
    int fMax = 100;
    int fPos = 0;
    long long fShownStep = -1;  // step of the value on the widget, -1: none pushed yet
};

}  // namespace rm
