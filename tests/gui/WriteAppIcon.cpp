// Writes the program's Windows icon file: write_app_icon FILE (scripts/make-icon.sh).
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "IconFile.h"
#include "Pictures.h"

// Writes IconFile(AppIconImage()) into the one named file, replacing what it held. Returns 2 on a
// wrong argument count and 1 when the file cannot be opened or the write fails.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_app_icon FILE\n");
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(rm::icon::IconFile(rm::AppIconImage())) < 0) {
        std::fprintf(stderr, "write_app_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
