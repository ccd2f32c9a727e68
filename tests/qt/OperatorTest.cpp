// What the operator meets around the window: Qt's own dialogs and buttons in Russian, the file
// list's columns in Russian whatever the system's language, boxes shown before the window centred
// on the screen and as wide as their captions, drop-down lists as wide as their names, and a
// keyboard way out of the grid.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "qt/GoodsGridView.h"
#include "qt/QtWindow.h"
#include "qt/Translations.h"
#include "tests/qt/GuiSupport.h"

using namespace rm;
using rm::guitest::Goods;
using rm::guitest::LoadGoods;
using rm::guitest::OnNextModal;
using rm::guitest::RecordingEvents;

Q_DECLARE_METATYPE(rm::Control)

namespace {

// Every text a dialog shows: labels, button captions and tips, column titles of its lists.
QStringList ShownTexts(QWidget* dialog) {
    QStringList texts;
    for (auto* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            texts << label->text();
        }
    }
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            texts << button->text() << button->toolTip();
        }
    }
    for (auto* view : dialog->findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        for (int i = 0; i < header->count(); ++i) {
            texts << view->model()->headerData(i, Qt::Horizontal).toString();
        }
    }
    texts.removeAll(QString());
    return texts;
}

}  // namespace

class OperatorTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void fileDialogAndButtonsAreRussian();
    void boxesBeforeTheWindowAreCentredOnTheScreen();
    void fileDialogListsFilesInRussian();
    void boxesAndDropDownsShowTheirWholeTexts();
    void ctrlTabLeavesTheGrid_data();
    void ctrlTabLeavesTheGrid();
};

void OperatorTest::initTestCase() {
    // As the program does, on a system whose language is not Russian.
    QLocale::setDefault(QLocale::English);
    QVERIFY(InstallRussianQtTranslations(*QCoreApplication::instance()));
}

void OperatorTest::fileDialogAndButtonsAreRussian() {
    QtWindow w;
    QStringList texts;
    QMap<QString, QString> named;
    OnNextModal([&](QWidget* modal) {
        texts = ShownTexts(modal);
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            if (auto* label = modal->findChild<QLabel*>(QString::fromLatin1(name))) {
                named[QString::fromLatin1(name)] = label->text();
            }
        }
        for (auto* button : modal->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty()) {
                named[QStringLiteral("button ") + button->text()] = button->text();
            }
        }
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    std::string path;
    QVERIFY(!w.ExecuteFileDialog(path));

    QCOMPARE(named.value("lookInLabel"), QStringLiteral("Перейти к:"));
    QCOMPARE(named.value("fileNameLabel"), QStringLiteral("&Имя файла:"));
    QCOMPARE(named.value("fileTypeLabel"), QStringLiteral("Типы файлов:"));
    QVERIFY2(named.contains(QStringLiteral("button &Открыть")),
             qPrintable(named.keys().join(" | ")));
    QVERIFY2(named.contains(QStringLiteral("button Отмена")), qPrintable(named.keys().join(" | ")));
    // Nothing the operator reads is left in English.
    QVERIFY(texts.size() > 8);
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString& t : texts) {
        QVERIFY2(!latin.match(t).hasMatch(), qPrintable(t));
    }
}

void OperatorTest::boxesBeforeTheWindowAreCentredOnTheScreen() {
    QtWindow w;
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QPoint screenCentre = screen->availableGeometry().center();
    QPoint centre;
    auto readCentre = [&] {
        OnNextModal([&](QWidget* modal) {
            centre = modal->frameGeometry().center();
            QTest::keyClick(modal, Qt::Key_Return);
        });
    };
    // Before the window is shown: on the screen's centre.
    readCentre();
    w.MessageBox("Файл настроек не найден", "Ошибка", mb::OK | mb::ICONERROR);
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2; screen centre %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(screenCentre.x())
                            .arg(screenCentre.y())));
    // Once the window is up, a box is centred on it, wherever it stands.
    w.resize(kDesignClientSize);
    w.move(screen->availableGeometry().topLeft() + QPoint(150, 100));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    readCentre();
    w.ShowMessage("Нет выбраных записей");
    QVERIFY((centre - w.frameGeometry().center()).manhattanLength() <= 2);
}

// The file list's columns, whatever the system's language: the kind of each entry, its size in
// Russian units, its date; and columns wide enough for what they show.
void OperatorTest::fileDialogListsFilesInRussian() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Архив")));
    {
        QFile file(dir.filePath(QStringLiteral("база.fdb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(6144000));
    }
    QtWindow w;
    QStringList cells;
    bool wide = false;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* view = modal->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (dialog != nullptr && view != nullptr) {
            dialog->setDirectory(dir.path());
            QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), 2, 5000);
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 4; ++c) {
                    cells << view->model()->index(r, c, view->rootIndex()).data().toString();
                }
            }
            const QFontMetrics metrics(view->font());
            wide = view->header()->sectionSize(3) >= metrics.horizontalAdvance(cells.value(3));
        }
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    std::string path;
    QVERIFY(!w.ExecuteFileDialog(path));
    QCOMPARE(cells.size(), 8);
    const int folder = cells[0] == QStringLiteral("Архив") ? 0 : 4;
    const int file = 4 - folder;
    QCOMPARE(cells[folder + 2], QStringLiteral("Папка"));
    QCOMPARE(cells[file + 2], QStringLiteral("Файл"));
    QCOMPARE(cells[file + 1], QStringLiteral("5,86\u00A0МБ"));
    // Nothing but the names in Latin letters.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int i = 0; i < cells.size(); ++i) {
        QVERIFY2(i % 4 == 0 || !latin.match(cells[i]).hasMatch(), qPrintable(cells[i]));
    }
    QVERIFY(wide);
}

// A box as wide as its caption needs, a drop-down list of rates as wide as its longest name.
void OperatorTest::boxesAndDropDownsShowTheirWholeTexts() {
    QtWindow w(QStringLiteral("Ratemend"));
    int boxWidth = 0;
    OnNextModal([&](QWidget* modal) {
        boxWidth = modal->width();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    w.MessageBox("Операция прервана", "Утилита изменения ставки НДС", mb::OK);
    QFont bold = w.font();
    bold.setBold(true);
    QVERIFY2(boxWidth >= QFontMetrics(bold).horizontalAdvance(
                             QStringLiteral("Утилита изменения ставки НДС")) +
                             100,
             qPrintable(QString::number(boxWidth)));

    const QString longest = QStringLiteral("НДС 18% (до 2019 г.), товары для детей");
    w.SetLookupItems(Control::cblNDSSelectSource, {"Без НДС", longest.toStdString()});
    QComboBox* box = w.LookupBox(Control::cblNDSSelectSource);
    QVERIFY(box->view()->minimumWidth() >=
            QFontMetrics(box->view()->font()).horizontalAdvance(longest));
    QCOMPARE(box->width(), DesignRect(Control::cblNDSSelectSource).width());
}

void OperatorTest::ctrlTabLeavesTheGrid_data() {
    QTest::addColumn<bool>("running");  // the progress layout: "Применить" hidden
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focused");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+Tab") << false << int(Qt::Key_Tab) << ctrl << "bApplyChangeNDS";
    QTest::newRow("Ctrl+Shift+Tab")
        << false << int(Qt::Key_Tab) << ctrlShift << "cblNDSSelectTarget";
    QTest::newRow("Ctrl+Shift+Backtab")
        << false << int(Qt::Key_Backtab) << ctrlShift << "cblNDSSelectTarget";
    QTest::newRow("Ctrl+Tab during a run")
        << true << int(Qt::Key_Tab) << ctrl << "bCancelChangeNDS";
    QTest::newRow("Tab stays") << false << int(Qt::Key_Tab) << 0 << "GridItems";
    QTest::newRow("Shift+Tab stays")
        << false << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "GridItems";
}

void OperatorTest::ctrlTabLeavesTheGrid() {
    QFETCH(bool, running);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focused);
    MemTable table("MemTableData");
    LoadGoods(table, {{std::int64_t{0}, "Бакалея", "Соль"},
                      {std::int64_t{0}, "Бакалея", "Сахар"},
                      {std::int64_t{0}, "Напитки", "Квас"}});
    RecordingEvents events(&table);
    QtWindow w;
    w.SetEvents(&events);
    w.SetGridSource(&table);
    w.SetVisible(Control::bApplyChangeNDS, !running);
    w.SetVisible(Control::bCancelChangeNDS, running);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // In the middle of a filled grid, where Tab has a cell to go to either way.
    table.MoveTo(1);
    w.Grid()->setCurrentIndex(w.Model()->index(1, 1));
    w.Grid()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Grid()));
    const QModelIndex before = w.Grid()->currentIndex();

    QTest::keyClick(w.Grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    if (focused == QStringLiteral("GridItems")) {
        QVERIFY(w.Grid()->currentIndex() != before);  // moved to another cell
    } else {
        QCOMPARE(w.Grid()->currentIndex(), before);  // the grid's cell stays
    }
    w.SetGridSource(nullptr);
}

QTEST_MAIN(OperatorTest)
#include "OperatorTest.moc"
