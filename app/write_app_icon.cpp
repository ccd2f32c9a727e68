// Writes the application icon, drawn by the window's own code: a PNG file for the desktop entry
// of the installed program, SIZE pixels square (32 unless given), or, for a name ending in .ico,
// the Windows icon file
// app/ratemend.ico; with --glyphs, the three pictures of the bitmap buttons as the BMP files the
// Win32 window holds as resources (win32/glyphs/; both by scripts/make-icon.sh).
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "app/IconFile.h"
#include "qt/Pictures.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 3 && QString::fromLatin1(argv[1]) == QStringLiteral("--glyphs")) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        for (const rm::GlyphFile& g : rm::GlyphFiles()) {
            if (!g.image().save(dir + QLatin1Char('/') + QString::fromLatin1(g.fileName), "BMP")) {
                std::fprintf(stderr, "write_app_icon: cannot write %s in %s\n", g.fileName,
                             argv[2]);
                return 1;
            }
        }
        return 0;
    }
    const QString name = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool ico = name.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive);
    bool sizeRead = true;
    const int size = argc == 3 ? QString::fromLatin1(argv[2]).toInt(&sizeRead) : 32;
    if (argc < 2 || argc > 3 || (ico && argc == 3) || !sizeRead || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: write_app_icon OUT.png [SIZE] | OUT.ico | --glyphs DIR\n");
        return 2;
    }
    bool written = false;
    if (ico) {
        QFile out(name);
        written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                  out.write(rm::icon::IconFile(rm::AppIconImage())) >= 0;
    } else {
        written = rm::AppIconImage(size).save(name, "PNG");
    }
    if (!written) {
        std::fprintf(stderr, "write_app_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
