// What the window shows during long work, on real widgets: the progress bar of a run, which must
// show the truth without being pushed once an item, and the loading state of the goods list,
// which shows itself (over the grid, or in a window of its own before the main window is up)
// without touching any control.
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "qt/GoodsGridView.h"
#include "qt/LoadingIndicator.h"
#include "qt/QtWindow.h"

using namespace rm;

class FeedbackTest : public QObject {
    Q_OBJECT

  private slots:
    void progressReachesTheBarOnlyWhenItShowsDifferently();
    void loadingShowsOverTheGridAndLeavesControlsAsTheyWere();
    void loadingBeforeTheWindowIsUpHasAWindowOfItsOwn();
};

namespace {

struct ControlLook {
    bool enabled;
    bool visible;
    bool operator==(const ControlLook&) const = default;
};

std::vector<ControlLook> Looks(QtWindow& w) {
    std::vector<ControlLook> looks;
    for (int i = 0; i < kControlCount; ++i) {
        QWidget* c = w.Widget(static_cast<Control>(i));
        looks.push_back({c->isEnabled(), c->isVisibleTo(&w)});
    }
    return looks;
}

void WaitPastTheMoment() {
    std::this_thread::sleep_for(std::chrono::milliseconds(LoadingIndicator::kShownAfterMs + 20));
}

}  // namespace

// A run over 10,000 items sets the position twice an item. The bar gets the position only when a
// hundredth of the bar is crossed, and both ends exactly; on a range of three every item shows.
void FeedbackTest::progressReachesTheBarOnlyWhenItShowsDifferently() {
    QtWindow w;
    w.ShowCentred();
    QProgressBar* bar = w.ProgressBar();
    w.SetVisible(Control::pbChangeProgress, true);
    w.SetWidth(Control::pbChangeProgress, 883);
    int pushes = 0;
    connect(bar, &QProgressBar::valueChanged, [&pushes] { ++pushes; });

    constexpr int kItems = 10000;
    w.SetProgressMin(0);
    w.SetProgressMax(kItems);
    w.SetProgressStep(1);
    w.SetProgressPosition(0);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), kItems);
    QCOMPARE(bar->value(), 0);
    pushes = 0;
    int worstLag = 0;
    for (int item = 1; item <= kItems; ++item) {
        w.SetProgressPosition(item);
        w.SetProgressPosition(item);
        worstLag = std::max(worstLag, std::abs(item - bar->value()));
    }
    QCOMPARE(bar->value(), kItems);
    QVERIFY2(worstLag <= kItems / 100, qPrintable(QString::number(worstLag)));
    QVERIFY2(pushes <= 101, qPrintable(QString::number(pushes)));
    // Back at rest: 0 at once.
    w.SetProgressPosition(0);
    QCOMPARE(bar->value(), 0);

    std::vector<int> shown;
    w.SetProgressMax(3);
    QCOMPARE(bar->maximum(), 3);
    for (int item = 1; item <= 3; ++item) {
        w.SetProgressPosition(item);
        shown.push_back(bar->value());
    }
    QCOMPARE(shown, (std::vector<int>{1, 2, 3}));

    // What the bar paints: the done part in the selection colour, in proportion to the position
    // within the range, from none to the whole field.
    const QColor done = bar->palette().color(QPalette::Highlight);
    auto donePixels = [&] {
        const QImage image = bar->grab().toImage();
        int n = 0;
        for (int x = 0; x < image.width(); ++x) {
            n += image.pixelColor(x, image.height() / 2) == done ? 1 : 0;
        }
        return n;
    };
    const int field = bar->width() - 4;
    w.SetProgressMax(kItems);
    const struct {
        int position;
        int pixels;
    } paints[] = {{0, 0}, {kItems / 4, field / 4}, {kItems, field}};
    for (const auto& p : paints) {
        w.SetProgressPosition(p.position);
        QCOMPARE(donePixels(), p.pixels);
    }
    // Around the field: a one-pixel frame in the palette's mid colour, then a pixel of the base
    // colour, which the done part never covers.
    const QImage image = bar->grab().toImage();
    const int x = image.width() / 2;
    const int y = image.height() / 2;
    const QRgb mid = bar->palette().color(QPalette::Mid).rgb();
    const QRgb base = bar->palette().color(QPalette::Base).rgb();
    QCOMPARE(image.pixel(0, y), mid);
    QCOMPARE(image.pixel(image.width() - 1, y), mid);
    QCOMPARE(image.pixel(x, 0), mid);
    QCOMPARE(image.pixel(x, image.height() - 1), mid);
    QCOMPARE(image.pixel(1, y), base);
    QCOMPARE(image.pixel(image.width() - 2, y), base);
    QCOMPARE(image.pixel(x, 1), base);
    QCOMPARE(image.pixel(x, image.height() - 2), base);
}

// A load on the shown window: the busy cursor at once, the panel only once the load has lasted a
// moment, covering the grid with the count read so far; at the end nothing of it is left, and no
// control changed its state on the way.
void FeedbackTest::loadingShowsOverTheGridAndLeavesControlsAsTheyWere() {
    QtWindow w;
    w.ShowCentred();
    w.SetEnabled(Control::GridItems, false);
    const auto before = Looks(w);

    w.ShowGoodsLoading(0);
    QVERIFY(QApplication::overrideCursor() != nullptr);
    w.ShowGoodsLoading(256);
    QVERIFY2(w.Loading().Panel() == nullptr, "a short load shows no panel");
    WaitPastTheMoment();
    w.ShowGoodsLoading(125000);
    QLabel* panel = w.Loading().Panel();
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->geometry(), w.Grid()->rect());
    QVERIFY2(panel->text().contains(QString::fromUtf8("Загрузка списка товаров")) &&
                 panel->text().contains(QStringLiteral("125")) &&
                 panel->text().contains(QStringLiteral("000")),
             qPrintable(panel->text()));
    QVERIFY(w.Loading().StartupWindow() == nullptr);
    QCOMPARE(Looks(w), before);

    w.ShowGoodsLoading(-1);
    QVERIFY(w.Loading().Panel() == nullptr);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(Looks(w), before);
}

// The first load runs while the main window is not shown (the warning box comes first): a long
// one shows itself in a small window of its own, centred on the screen, which is gone when the
// load is over; the main window stays hidden.
void FeedbackTest::loadingBeforeTheWindowIsUpHasAWindowOfItsOwn() {
    QtWindow w;
    w.ShowGoodsLoading(0);
    WaitPastTheMoment();
    w.ShowGoodsLoading(512);
    QLabel* own = w.Loading().StartupWindow();
    QVERIFY(own != nullptr);
    QVERIFY(own->isWindow());
    QVERIFY(own->text().contains(QStringLiteral("512")));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY((own->frameGeometry().center() - centre).manhattanLength() <= 2);
    QVERIFY(!w.isVisible());
    QVERIFY(w.Loading().Panel() == nullptr);

    w.ShowGoodsLoading(-1);
    QVERIFY(w.Loading().StartupWindow() == nullptr);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(FeedbackTest)
#include "FeedbackTest.moc"
