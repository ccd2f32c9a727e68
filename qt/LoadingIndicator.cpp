// The loading state of the window: busy cursor, the panel over the grid, the start-up window.
#include "qt/LoadingIndicator.h"

#include "form/Texts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QWidget>

namespace rm {

namespace {

QString LoadingText(int rows) {
    return QString::fromStdString(texts::GoodsLoading(rows));
}

void Decorate(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Window);
    label->setMargin(24);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace

// No label is made here; the panel and the start-up window come with the first count shown.
LoadingIndicator::LoadingIndicator(QWidget* window, QWidget* grid) : fWindow(window), fGrid(grid) {}

LoadingIndicator::~LoadingIndicator() {
    // Ending any load in progress pops the busy cursor and drops the start-up window.
    Show(-1);
}

QLabel* LoadingIndicator::Panel() const {
    // A panel that exists but is hidden counts as nothing on screen.
    return fPanel && fPanel->isVisible() ? fPanel : nullptr;
}

QLabel* LoadingIndicator::StartupWindow() const {
    // The QPointer turns null if the window is deleted elsewhere, for instance on close with
    // WA_DeleteOnClose.
    return fStartupWindow && fStartupWindow->isVisible() ? fStartupWindow.data() : nullptr;
}

void LoadingIndicator::Show(int rows) {
    // Invalidating both clocks makes the next load time itself from its own start.
    if (rows < 0) {
        if (fPanel) {
            fPanel->hide();
        }
        if (fStartupWindow) {
            fStartupWindow->hide();
            // Deleted, not only hidden: the next load that needs one builds it afresh.
            fStartupWindow->deleteLater();
            fStartupWindow = nullptr;
        }
        if (fCursorSet) {
            QApplication::restoreOverrideCursor();
            fCursorSet = false;
        }
        fClock.invalidate();
        fCountClock.invalidate();
        return;
    }
    // A 0 restarts the clock even mid-load; a first count with no start also starts it.
    if (!fClock.isValid() || rows == 0) {
        fClock.start();
    }
    // Qt stacks override cursors, so the flag keeps one set and one restore per load.
    if (!fCursorSet) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        fCursorSet = true;
    }
    // With 300 and 250 ms: a count at 100 ms shows nothing, at 320 ms it is shown and the count
    // clock starts, at 450 ms it is skipped, at 580 ms shown again.
    if (rows > 0 && fClock.elapsed() >= kShownAfterMs &&
        (!fCountClock.isValid() || fCountClock.elapsed() >= kCountEveryMs)) {
        ShowText(rows);
        fCountClock.start();
    }
}

void LoadingIndicator::ShowText(int rows) {
    const QString text = LoadingText(rows);
    if (fWindow->isVisible()) {
        if (!fPanel) {
            fPanel = new QLabel(fGrid);
            fPanel->setObjectName(QStringLiteral("GoodsLoadingPanel"));
            Decorate(fPanel);
        }
        fPanel->setText(text);
        // The geometry is reset on every count so the panel follows a resized grid.
        fPanel->setGeometry(fGrid->rect());
        fPanel->raise();
        fPanel->show();
        return;
    }
    // The window appears only after the start-up warning box: until then the load shows itself
    // in a small window of its own, with no buttons, which goes before the warning box comes.
    if (!fStartupWindow) {
        fStartupWindow = new QLabel(
            nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        fStartupWindow->setObjectName(QStringLiteral("GoodsLoadingWindow"));
        fStartupWindow->setAttribute(Qt::WA_DeleteOnClose);
        fStartupWindow->setFont(fWindow->font());
        fStartupWindow->setWindowTitle(fWindow->windowTitle());
        fStartupWindow->setFrameStyle(QFrame::Panel | QFrame::Raised);
        fStartupWindow->setLineWidth(2);
        Decorate(fStartupWindow);
        // Sized once for a nine-digit count, so later counts fit without a resize.
        fStartupWindow->setText(LoadingText(999999999));  // room for any count
        fStartupWindow->adjustSize();
        // Without a primary screen the window stays where Qt puts it.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = fStartupWindow->frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            fStartupWindow->move(r.topLeft());
        }
    }
    fStartupWindow->setText(text);
    fStartupWindow->show();
}

}  // namespace rm
