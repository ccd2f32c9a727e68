// Writes the application icon, drawn by the window's own code, as a PNG file for the desktop
// entry of the installed program.
#include <QGuiApplication>
#include <cstdio>

#include "Pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_app_icon OUT.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (!rm::AppIconImage().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
