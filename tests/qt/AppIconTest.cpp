// The Windows icon file app/ratemend.ico shows the program's picture at every size it holds, and
// the Win32 window's button pictures (win32/glyphs/*.bmp) are the Qt window's, in the colour depths
// of the design. When a picture changes, scripts/make-icon.sh writes the files anew.
#include <QFile>
#include <QtTest>

#include "app/IconFile.h"
#include "qt/Pictures.h"

class AppIconTest : public QObject {
    Q_OBJECT

  private slots:
    void iconFileShowsThePicture();
    void glyphFilesShowTheButtonsPictures();
};

void AppIconTest::iconFileShowsThePicture() {
    QFile file(QStringLiteral(RATEMEND_ICON_FILE));
    QVERIFY2(file.open(QIODevice::ReadOnly), RATEMEND_ICON_FILE);
    const std::vector<QImage> images = rm::icon::ReadIconFile(file.readAll());
    QCOMPARE(images.size(), rm::icon::kSizes.size());
    const QImage picture = rm::AppIconImage();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QImage expected = rm::icon::Scaled(picture, rm::icon::kSizes[i]);
        QCOMPARE(images[i].size(), expected.size());
        // Within a small step per channel: smooth scaling may round otherwise elsewhere.
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = images[i].pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        QVERIFY2(worst <= 8,
                 qPrintable(QStringLiteral("size %1: off by %2; run scripts/make-icon.sh")
                                .arg(rm::icon::kSizes[i])
                                .arg(worst)));
    }
}

void AppIconTest::glyphFilesShowTheButtonsPictures() {
    const int depths[] = {8, 24, 24};
    int i = 0;
    for (const rm::GlyphFile& g : rm::GlyphFiles()) {
        const QString path =
            QStringLiteral(RATEMEND_GLYPHS_DIR "/") + QString::fromLatin1(g.fileName);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        // The bits a pixel, as the file's header says (offset 28 of a BMP file).
        QVERIFY(bytes.size() > 30);
        QCOMPARE(static_cast<int>(static_cast<uchar>(bytes[28])), depths[i++]);
        QImage stored;
        QVERIFY(stored.loadFromData(bytes, "BMP"));
        const QImage drawn = g.image().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(stored.convertToFormat(QImage::Format_RGB32) == drawn,
                 qPrintable(path + QStringLiteral(" differs; run scripts/make-icon.sh")));
        QCOMPARE(drawn.size(), QSize(24, 24));
        QCOMPARE(drawn.pixel(0, 23), rm::kGlyphKeyColour);
    }
}

QTEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
