#include "qt/FileDialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace rm {

namespace {

// The folder the dialog opens in, every time.
#ifdef _WIN32
const char* const kStartFolder = "c:\\";
#else
const char* const kStartFolder = "/";
#endif

// The dialog's list of files as a Russian operator reads it, whatever the system's language: the
// kind of each entry ("Папка", "Файл", "Диск"), sizes in Russian units with a decimal comma, dates
// as Russian dates. (Qt's own Russian texts leave the kinds in English, and its model takes sizes
// and dates from the system's locale.)
class RussianFileColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr || !index.isValid()) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
            case 1:
                return info.isDir() ? QString() : SizeText(files->size(source));
            case 2:
                return KindText(info);
            case 3:
                return QLocale(QLocale::Russian)
                    .toString(files->lastModified(source), QLocale::ShortFormat);
            default:
                return QIdentityProxyModel::data(index, role);
        }
    }

    static QString SizeText(qint64 bytes) {
        const char* const units[] = {"Б", "КБ", "МБ", "ГБ", "ТБ"};
        double value = static_cast<double>(bytes);
        int unit = 0;
        while (value >= 1024.0 && unit < 4) {
            value /= 1024.0;
            ++unit;
        }
        const QLocale russian(QLocale::Russian);
        const QString number =
            unit == 0 ? russian.toString(bytes) : russian.toString(value, 'f', 2);
        return number + QChar(0x00A0) + QString::fromUtf8(units[unit]);
    }

    static QString KindText(const QFileInfo& info) {
        if (info.isRoot()) {
            return QStringLiteral("Диск");
        }
        return info.isDir() ? QStringLiteral("Папка") : QStringLiteral("Файл");
    }
};

// The columns and the places list wide enough for what they show ("Компьютер", dates).
void WidenColumns(QFileDialog& dialog) {
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < 4; ++c) {
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        }
    }
    if (auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) {
        places->setMinimumWidth(
            places->fontMetrics().horizontalAdvance(QStringLiteral("Компьютер")) + 64);
    }
}

}  // namespace

bool ExecuteFileOpenDialog(QWidget* owner, std::string& path) {
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("fodSelectedFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QStringLiteral("Открыть"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist yet is accepted too.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("FDB (*.fdb)"));
    dialog.setDirectory(QString::fromLatin1(kStartFolder));
    dialog.setProxyModel(new RussianFileColumns(&dialog));
    WidenColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) {
        return false;
    }
    path = QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath()).toStdString();
    return true;
}

}  // namespace rm
