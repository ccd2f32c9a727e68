// The Windows icon file app/ratemend.ico shows the program's picture at every size it holds.
// When the picture changes, scripts/make-icon.sh writes the file anew.
#include <QFile>
#include <QtTest>

#include "app/IconFile.h"
#include "qt/Pictures.h"

class AppIconTest : public QObject {
    Q_OBJECT

  private slots:
    void iconFileShowsThePicture();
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

QTEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
