// The goods grid over a real goods list: what it shows, the columns, ticking by mouse and by
// Space, following the list's current row, and one reset per reload.
#include <QHeaderView>
#include <QtTest>

#include "qt/GoodsGridView.h"
#include "qt/QtWindow.h"
#include "tests/qt/GuiSupport.h"

using namespace rm;
using rm::guitest::Goods;
using rm::guitest::LoadGoods;
using rm::guitest::RecordingEvents;

namespace {

// The first field is the tick value: 1 shows as ticked, an empty Value as shaded, and 0 or 2 as
// not ticked. Row 3 holds 2 so that Space can show that anything but 1 becomes 1, and row 1 is the
// only row with 1, so the filter on SelField = 1 leaves just that row.
const std::vector<Goods> kGoods = {
    {std::int64_t{0}, "Бакалея", "Крупа гречневая ядрица 900 г"},
    {std::int64_t{1}, "Бакалея", "Рис круглозёрный 800 г"},
    {Value{}, "Молочные продукты", "Молоко 3,2% 1 л"},
    {std::int64_t{2}, "Молочные продукты", "Кефир 1% 900 г"},
    {std::int64_t{0}, "Напитки", "Вода минеральная 1,5 л"},
    {std::int64_t{0}, "Напитки", "Сок яблочный 1 л"},
};

}  // namespace

// QtTest calls init before each test slot and cleanup after it, so every slot starts from the six
// rows of kGoods, a fresh window and an empty call record.
class GridTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void showsTheGoodsList();
    void columnsKeepTheirWidths();
    void listNotLoadedShowsNothing();
    void pressAndReleaseOnOneCheckBoxToggles();
    void releaseElsewhereDoesNotToggle_data();
    void releaseElsewhereDoesNotToggle();
    void otherColumnsOnlySelectTheRow();
    void spaceTogglesTheCurrentRow();
    void followsTheListsCurrentRowSilently();
    void oneResetPerReloadAndFilter();
    void largeListScrollsAndTicks();
    void textCellsLookAsTheStyleDrawsThem_data();
    void textCellsLookAsTheStyleDrawsThem();

  private:
    // The cell's centre in viewport coordinates, which is where the QTest mouse calls on
    // fGrid->viewport() deliver their events.
    QPoint CellCentre(int row, int column) const;
    QStringList Calls() const;
    Qt::CheckState Tick(int row) const;

    // The fixture owns all four objects and deletes them in cleanup; fGrid is only the window's
    // grid, borrowed through Grid().
    MemTable* fTable = nullptr;
    QtWindow* fWindow = nullptr;
    // Records the window's calls to the events object as strings such as "GridToggleCheck(4)", in
    // the order they came.
    RecordingEvents* fEvents = nullptr;
    GoodsGridView* fGrid = nullptr;
};

// The table is loaded before the window gets it as its source, so the grid starts with six rows.
// The window must be active, because the key presses and the focus depend on it, and the inactive
// case later turns that state away on purpose.
void GridTest::init() {
    fTable = new MemTable("MemTableData");
    LoadGoods(*fTable, kGoods);
    fEvents = new RecordingEvents(fTable);
    fWindow = new QtWindow(QStringLiteral("Ratemend"));
    fWindow->SetEvents(fEvents);
    fWindow->SetGridSource(fTable);
    fGrid = fWindow->Grid();
    fWindow->show();
    QApplication::setActiveWindow(fWindow);
    QVERIFY(QTest::qWaitForWindowActive(fWindow));
}

// The grid source is cleared before anything is deleted, and the table that the events object was
// built over goes last.
void GridTest::cleanup() {
    fWindow->SetGridSource(nullptr);
    delete fWindow;
    delete fEvents;
    delete fTable;
}

QPoint GridTest::CellCentre(int row, int column) const {
    return fGrid->visualRect(fGrid->model()->index(row, column)).center();
}

// Turns the recorded std::string calls into a QStringList, so QCOMPARE can print both sides when
// they differ.
QStringList GridTest::Calls() const {
    QStringList out;
    for (const auto& c : fEvents->calls) {
        out << QString::fromStdString(c);
    }
    return out;
}

// A row's tick is read from column 0's check-state role; that column shows no text of its own.
Qt::CheckState GridTest::Tick(int row) const {
    return fGrid->model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
}

void GridTest::showsTheGoodsList() {
    QAbstractItemModel* m = fGrid->model();
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(m->columnCount(), 4);
    // The tick column's header is a single space, not an empty string.
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" "));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Группа товаров"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Наименовение товара"));
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("НДС"));
    // 1 ticked, an empty value shaded, anything else not ticked.
    QCOMPARE(Tick(0), Qt::Unchecked);
    QCOMPARE(Tick(1), Qt::Checked);
    QCOMPARE(Tick(2), Qt::PartiallyChecked);
    QCOMPARE(Tick(3), Qt::Unchecked);
    // Row 1 is ticked, yet its tick cell has no display text: the tick exists only as a check
    // state.
    QVERIFY(!m->index(1, 0).data(Qt::DisplayRole).isValid());
    QCOMPARE(m->index(2, 1).data().toString(), QStringLiteral("Молочные продукты"));
    QCOMPARE(m->index(2, 2).data().toString(), QStringLiteral("Молоко 3,2% 1 л"));
    QCOMPARE(m->index(2, 3).data().toString(), QStringLiteral("НДС 20%"));
    for (int c = 0; c < 4; ++c) {
        const Qt::ItemFlags f = m->flags(m->index(0, c));
        QVERIFY(!(f & Qt::ItemIsEditable));
        QVERIFY(!(f & Qt::ItemIsUserCheckable));  // ticks go through the window's logic
    }
    QCOMPARE(fGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(fGrid->showGrid());
    QVERIFY(fGrid->verticalHeader()->isVisible());
    QVERIFY(fGrid->horizontalHeader()->isVisible());
    QVERIFY(fGrid->tabKeyNavigation());
    // The indicator column is on the current row.
    QCOMPARE(fGrid->CurrentRow(), fTable->CurrentIndex());
}

void GridTest::columnsKeepTheirWidths() {
    QHeaderView* h = fGrid->horizontalHeader();
    // These are the starting widths in pixels. Every column is Interactive and none stretches, so
    // a wider window leaves them unchanged.
    const int widths[] = {26, 189, 568, 155};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(h->sectionSize(c), widths[c]);
        QCOMPARE(h->sectionResizeMode(c), QHeaderView::Interactive);
    }
    QVERIFY(!h->stretchLastSection());
    fWindow->resize(1400, 600);
    // Resizing the window is not instant, so QTRY_COMPARE waits until the grid reaches its new
    // width before the columns are checked.
    QTRY_COMPARE(fGrid->width(), 1384);
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(h->sectionSize(c), widths[c]);
    }
    // A reload keeps the columns as they are.
    LoadGoods(*fTable, kGoods);
    QCOMPARE(h->sectionSize(2), 568);
}

void GridTest::listNotLoadedShowsNothing() {
    // A MemTable that was never loaded gives the grid no rows. A click and Space on the empty grid
    // must then reach the events object with no call at all.
    MemTable closed("MemTableData");
    fWindow->SetGridSource(&closed);
    QCOMPARE(fGrid->model()->rowCount(), 0);
    fWindow->repaint();
    QTest::mouseClick(fGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(fGrid, Qt::Key_Space);
    QVERIFY(fEvents->calls.empty());
    fWindow->SetGridSource(nullptr);
    QCOMPARE(fGrid->model()->rowCount(), 0);
}

void GridTest::pressAndReleaseOnOneCheckBoxToggles() {
    // Row 4 is not current yet, so the click first selects it and then toggles it, from 0 to 1.
    QTest::mouseClick(fGrid->viewport(), Qt::LeftButton, {}, CellCentre(4, 0));
    QCOMPARE(Calls(), QStringList({"GridRowSelected(4)", "GridToggleCheck(4)"}));
    QCOMPARE(Tick(4), Qt::Checked);

    QTest::mouseClick(fGrid->viewport(), Qt::LeftButton, {}, CellCentre(4, 0));
    QCOMPARE(Tick(4), Qt::Unchecked);
    // mid(2) skips the two calls of the first click. A second click on the row that is already
    // current only toggles it, and selects nothing again.
    QCOMPARE(Calls().mid(2), QStringList({"GridToggleCheck(4)"}));

    // An empty tick becomes 1.
    QTest::mouseClick(fGrid->viewport(), Qt::LeftButton, {}, CellCentre(2, 0));
    QCOMPARE(Tick(2), Qt::Checked);
    QCOMPARE(fGrid->CurrentRow(), 2);
    // The edit of row 2 was posted when the list left it for row 5.
    QTest::mouseClick(fGrid->viewport(), Qt::LeftButton, {}, CellCentre(5, 1));
    QVERIFY(!fTable->Editing());
    QCOMPARE(Tick(2), Qt::Checked);

    // A double click, as the platform delivers it (press, release, press, double click,
    // release), is two clicks: two toggles.
    const QPoint inWindow = fGrid->viewport()->mapTo(fWindow, CellCentre(0, 0));
    // The double click goes to the window handle, so the whole platform sequence passes through
    // the window. Row 0 goes from 0 to 1 and back, which ends unchecked.
    QTest::mouseDClick(fWindow->windowHandle(), Qt::LeftButton, {}, inWindow);
    QCOMPARE(Calls().count("GridToggleCheck(0)"), 2);
    QCOMPARE(Tick(0), Qt::Unchecked);
}

// The press is always on row 1's check box; only where the button is released changes between
// these cases.
void GridTest::releaseElsewhereDoesNotToggle_data() {
    QTest::addColumn<int>("releaseRow");
    QTest::addColumn<int>("releaseColumn");
    QTest::newRow("another row's check box") << 3 << 0;
    QTest::newRow("same row, another column") << 1 << 2;
    QTest::newRow("outside the rows") << -1 << 0;
}

void GridTest::releaseElsewhereDoesNotToggle() {
    QFETCH(int, releaseRow);
    QFETCH(int, releaseColumn);
    // A negative row stands for a release in the tick column near the viewport's bottom edge,
    // below the six rows.
    const QPoint release = releaseRow >= 0
                               ? CellCentre(releaseRow, releaseColumn)
                               : QPoint(CellCentre(0, 0).x(), fGrid->viewport()->height() - 3);
    QTest::mousePress(fGrid->viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    QTest::mouseRelease(fGrid->viewport(), Qt::LeftButton, {}, release);
    QVERIFY(!Calls().join(' ').contains("GridToggleCheck"));
    // Row 1 keeps its 1 and row 3 keeps its 2, which shows as not ticked, so neither row was
    // toggled.
    QCOMPARE(Tick(1), Qt::Checked);
    QCOMPARE(Tick(3), Qt::Unchecked);
}

void GridTest::otherColumnsOnlySelectTheRow() {
    // Taking row = column + 1 clicks rows 2, 3 and 4. Each click moves the current row, so each
    // one fires exactly one GridRowSelected and no toggle.
    for (int column : {1, 2, 3}) {
        const int row = column + 1;
        QTest::mouseClick(fGrid->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
        QCOMPARE(fTable->CurrentIndex(), row);
        QCOMPARE(fGrid->CurrentRow(), row);
    }
    QCOMPARE(Calls(),
             QStringList({"GridRowSelected(2)", "GridRowSelected(3)", "GridRowSelected(4)"}));
    // The whole row is selected.
    QCOMPARE(fGrid->selectionModel()->selectedIndexes().size(), 4);
    // Arrow keys move the current row too.
    fGrid->setFocus();
    QTest::keyClick(fGrid, Qt::Key_Down);
    QCOMPARE(fTable->CurrentIndex(), 5);
    QCOMPARE(Calls().last(), QStringLiteral("GridRowSelected(5)"));
}

void GridTest::spaceTogglesTheCurrentRow() {
    // A click on a text column only makes row 3 current; the toggle that follows comes from Space
    // alone.
    QTest::mouseClick(fGrid->viewport(), Qt::LeftButton, {}, CellCentre(3, 2));
    fGrid->setFocus();
    QTRY_VERIFY(fGrid->hasFocus());
    QTest::keyClick(fGrid, Qt::Key_Space);
    QCOMPARE(Calls(), QStringList({"GridRowSelected(3)", "GridToggleCheck(3)"}));
    QCOMPARE(Tick(3), Qt::Checked);  // it held 2: anything but 1 becomes 1
    QTest::keyClick(fGrid, Qt::Key_Space);
    QCOMPARE(Tick(3), Qt::Unchecked);
    // With a modifier Space is not a tick.
    QTest::keyClick(fGrid, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(Tick(3), Qt::Unchecked);
}

void GridTest::followsTheListsCurrentRowSilently() {
    // The list's own moves reach the grid, but the grid reports none of them back, so the call
    // record stays empty.
    fTable->MoveTo(5);
    QCOMPARE(fGrid->CurrentRow(), 5);
    fTable->First();
    QCOMPARE(fGrid->CurrentRow(), 0);
    QVERIFY(fEvents->calls.empty());
    // The filter of an apply run: only the ticked rows; the grid shows them and nothing else.
    fTable->SetFilter("(SelField = 1)");
    QCOMPARE(fGrid->model()->rowCount(), 1);
    QCOMPARE(fGrid->model()->index(0, 2).data().toString(),
             QStringLiteral("Рис круглозёрный 800 г"));
    fTable->SetFilter("");
    QCOMPARE(fGrid->model()->rowCount(), 6);
    QVERIFY(fEvents->calls.empty());
}

void GridTest::oneResetPerReloadAndFilter() {
    GoodsModel* model = fWindow->Model();
    // Resets() counts the model's resets; the test compares against its value before the reload.
    const int before = model->Resets();
    std::vector<Goods> more(250, Goods{std::int64_t{0}, "Хлеб", "Батон нарезной 400 г"});
    fTable->DisableControls();  // the reload suspends twice: dataset and list
    LoadGoods(*fTable, more);
    // While the controls are disabled the reload does not reset the model at all, and enabling
    // them brings exactly one reset for the whole reload.
    QCOMPARE(model->Resets(), before);
    fTable->EnableControls();
    QCOMPARE(model->Resets(), before + 1);
    QCOMPARE(model->rowCount(), 250);
    QCOMPARE(fGrid->CurrentRow(), 0);
}

void GridTest::largeListScrollsAndTicks() {
    std::vector<Goods> many;
    // One hundred thousand rows: Ctrl+End has to reach the last one, tick it, and scroll it into
    // view.
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        many.push_back({std::int64_t{0}, "Бакалея", "Товар"});
    }
    LoadGoods(*fTable, many);
    QCOMPARE(fGrid->model()->rowCount(), 100000);
    fGrid->setFocus();
    QTest::keyClick(fGrid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(fTable->CurrentIndex(), 99999);
    QTest::keyClick(fGrid, Qt::Key_Space);
    QCOMPARE(Tick(99999), Qt::Checked);
    QVERIFY(
        fGrid->visualRect(fGrid->model()->index(99999, 0)).intersects(fGrid->viewport()->rect()));
}

void GridTest::textCellsLookAsTheStyleDrawsThem_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("active, a row current") << "active";
    QTest::newRow("inactive window") << "inactive";
    QTest::newRow("grid disabled") << "disabled";
}

// The grid's own text cells are drawn as the style draws an item view's cell, pixel for pixel:
// texts that fit, elided, on two lines, empty, in selected and other rows, the focused cell.
void GridTest::textCellsLookAsTheStyleDrawsThem() {
    QFETCH(QString, state);
    // The five rows cover a text that fits, an empty group, a long group that is elided, a name on
    // two lines, a name of 300 W's and a name starting with a space.
    LoadGoods(*fTable, {
                           {std::int64_t{0}, "Бакалея", "Крупа гречневая ядрица 900 г"},
                           {std::int64_t{1}, "", "Рис"},
                           {std::int64_t{0}, "Молочные продукты, сыры, масло сливочное и сметана",
                            "Молоко\nпастеризованное"},
                           {std::int64_t{0}, "Напитки", std::string(300, 'W').c_str()},
                           {std::int64_t{0}, "Wide Ш", " начало с пробела"},
                       });
    fGrid->setFocus();
    // Down makes row 1 current and Right moves the focused cell to column 1, so the focus frame
    // falls on a selected text cell.
    QTest::keyClick(fGrid, Qt::Key_Down);
    QTest::keyClick(fGrid, Qt::Key_Right);
    QCOMPARE(fTable->CurrentIndex(), 1);
    if (state == "inactive") {
        // Another window takes the activation so the grid paints with its inactive palette. Hiding
        // that window afterwards does not give the activation back to the grid.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!fWindow->isActiveWindow());
        other.hide();
    } else if (state == "disabled") {
        fGrid->setEnabled(false);
    }
    const QImage ours = fGrid->viewport()->grab().toImage();
    // The stock delegate, owned by the grid, takes over only the text columns 1 to ColumnCount -
    // 1. Column 0 keeps its own drawing, so both grabs show the same ticks and only the text cells
    // can differ.
    auto* stock = new QStyledItemDelegate(fGrid);
    for (int c = 1; c < GoodsModel::ColumnCount; ++c) {
        fGrid->setItemDelegateForColumn(c, stock);
    }
    const QImage styles = fGrid->viewport()->grab().toImage();
    QCOMPARE(ours.size(), styles.size());
    // The test fails at the first pixel that differs and names its position.
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            if (ours.pixel(x, y) != styles.pixel(x, y)) {
                QFAIL(qPrintable(QStringLiteral("the cells differ at %1,%2").arg(x).arg(y)));
            }
        }
    }
}

// QTEST_MAIN builds the QApplication that the widgets need and runs each private slot in turn.
QTEST_MAIN(GridTest)
#include "GridTest.moc"
