#include "qt/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace rm {

namespace {

// The folder the dialog opens in, every time.
#ifdef _WIN32
const char* const kStartFolder = "c:\\";
#else
const char* const kStartFolder = "/";
#endif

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
