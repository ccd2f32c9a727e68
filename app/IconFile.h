// The program's icon as a Windows .ico file, made from its picture (AppIconImage): one image
// per size, each a 32-bit bitmap with its alpha channel and an empty mask, the form every
// Windows version and resource compiler reads.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <vector>

namespace rm::icon {

inline const std::vector<int> kSizes = {16, 32, 48};

// The picture at one size of the file.
inline QImage Scaled(const QImage& picture, int size) {
    return picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

namespace detail {
inline void Put16(QByteArray& out, quint16 v) {
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}
inline void Put32(QByteArray& out, quint32 v) {
    Put16(out, static_cast<quint16>(v & 0xFFFF));
    Put16(out, static_cast<quint16>(v >> 16));
}
}  // namespace detail

inline QByteArray IconFile(const QImage& picture) {
    using detail::Put16;
    using detail::Put32;
    std::vector<QByteArray> images;
    for (const int size : kSizes) {
        const QImage img = Scaled(picture, size);
        QByteArray dib;
        Put32(dib, 40);                              // BITMAPINFOHEADER
        Put32(dib, static_cast<quint32>(size));      // width
        Put32(dib, static_cast<quint32>(2 * size));  // height: colour and mask
        Put16(dib, 1);                               // planes
        Put16(dib, 32);                              // bits per pixel
        Put32(dib, 0);                               // BI_RGB
        Put32(dib, 0);
        Put32(dib, 0);
        Put32(dib, 0);
        Put32(dib, 0);
        Put32(dib, 0);
        for (int y = size - 1; y >= 0; --y) {  // bottom-up, BGRA
            for (int x = 0; x < size; ++x) {
                Put32(dib, img.pixel(x, y));
            }
        }
        const int maskRow = ((size + 31) / 32) * 4;
        dib.append(QByteArray(maskRow * size, '\0'));
        images.push_back(dib);
    }
    QByteArray out;
    Put16(out, 0);  // ICONDIR
    Put16(out, 1);
    Put16(out, static_cast<quint16>(kSizes.size()));
    quint32 offset = static_cast<quint32>(6 + 16 * kSizes.size());
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        out.append(static_cast<char>(kSizes[i])).append(static_cast<char>(kSizes[i]));
        out.append('\0').append('\0');  // no palette
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<quint32>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& dib : images) {
        out.append(dib);
    }
    return out;
}

// The images of an .ico file in the form IconFile writes, in order; empty when it is not one.
inline std::vector<QImage> ReadIconFile(const QByteArray& file) {
    const auto u16 = [&](qsizetype at) {
        return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(file.constData()) + at);
    };
    const auto u32 = [&](qsizetype at) {
        return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(file.constData()) + at);
    };
    std::vector<QImage> images;
    if (file.size() < 6 || u16(0) != 0 || u16(2) != 1) {
        return images;
    }
    const int count = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * i;
        if (file.size() < entry + 16) {
            return {};
        }
        const int size = static_cast<uchar>(file[entry]);
        const qsizetype at = u32(entry + 12);
        if (u16(entry + 6) != 32 || file.size() < at + 40 + 4 * size * size) {
            return {};
        }
        QImage img(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                img.setPixel(x, size - 1 - y, u32(at + 40 + 4 * (y * size + x)));
            }
        }
        images.push_back(img);
    }
    return images;
}

}  // namespace rm::icon
