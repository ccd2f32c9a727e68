// Turns pictures into PNG files beside them (the Windows tests' screenshots, saved as BMP under
// Wine): image_to_png FILE...
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString in = QString::fromLocal8Bit(argv[i]);
        QString out = in;
        out.replace(out.lastIndexOf(QLatin1Char('.')), out.size(), QStringLiteral(".png"));
        const QImage image(in);
        if (image.isNull() || !image.save(out, "PNG")) {
            std::fprintf(stderr, "image_to_png: cannot turn %s into %s\n", argv[i],
                         qPrintable(out));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
