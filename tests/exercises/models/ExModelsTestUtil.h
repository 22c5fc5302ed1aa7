// Shared fixtures of the exercise-model tests: pictures, sprite sheets, widget rendering, input.
#pragma once

#include "core/DibProcs.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace pimoli::test {

constexpr QRgb Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Yellow = 0xFFFFFF00, Cyan = 0xFF00FFFF,
               Magenta = 0xFFFF00FF;
constexpr QRgb CellColors[] = {Red, Green, Blue, Yellow, Cyan, Magenta};

inline QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

inline bool Near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// The straight (not premultiplied) colour of a pixel.
inline QRgb Color(const QImage& img, int x, int y)
{
    const QRgb raw = img.pixel(x, y);
    return img.format() == QImage::Format_ARGB32_Premultiplied ? qUnpremultiply(raw) : raw;
}

inline ::testing::AssertionResult PixelIs(const QImage& img, int x, int y, QRgb expected, int tolerance = 6)
{
    const QRgb got = Color(img, x, y);
    if (Near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
                                         << expected;
}

// A strip of n cells of cw x ch pixels, cell i filled with CellColors[i].
inline QImage StripImage(int n, int cw, int ch)
{
    QImage img = Canvas(n * cw, ch);
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                img.setPixel(i * cw + x, y, CellColors[i % 6]);
    return img;
}

inline std::unique_ptr<TDibObject> DibOf(const QImage& img)
{
    auto dib = std::make_unique<TDibObject>(false);
    dib->AssignBitmap(new QImage(img), true);
    return dib;
}

struct SheetFrame {
    QPoint Position, Offset;
    QSize Size, OriginSize;
};

// A sprite sheet: each trimmed frame a solid rectangle of CellColors[i] at its Position.
inline std::unique_ptr<TDibObject> SheetDib(const QSize& sheet, const std::vector<SheetFrame>& frames, const QSize& cell)
{
    QImage img = Canvas(sheet.width(), sheet.height());
    for (size_t i = 0; i < frames.size(); ++i) {
        const SheetFrame& f = frames[i];
        for (int y = 0; y < f.Size.height(); ++y)
            for (int x = 0; x < f.Size.width(); ++x)
                img.setPixel(f.Position.x() + x, f.Position.y() + y, CellColors[i % 6]);
    }
    auto dib = DibOf(img);
    dib->SetFrameDimension(cell.width(), cell.height());
    for (const SheetFrame& f : frames)
        dib->AddFrameInfo(f.Position, f.Offset, f.Size, f.OriginSize, QString());
    return dib;
}

// Three 20 x 20 frames side by side; frame 1 is trimmed to 10 x 10 at offset (5, 5).
inline std::unique_ptr<TDibObject> ThreeFrameSheet()
{
    return SheetDib(QSize(60, 20),
                    {{{0, 0}, {0, 0}, {20, 20}, {20, 20}},
                     {{20, 0}, {5, 5}, {10, 10}, {20, 20}},
                     {{40, 0}, {0, 0}, {20, 20}, {20, 20}}},
                    QSize(20, 20));
}

// Paints a widget and its children into a transparent image, without any window background.
inline QImage Render(QWidget& w)
{
    QImage img = Canvas(w.width(), w.height());
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

inline void SendMouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent ev(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &ev);
}

inline void Enter(QWidget& w)
{
    QEnterEvent ev(QPointF(1, 1), QPointF(1, 1), w.mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(&w, &ev);
}

inline void Leave(QWidget& w)
{
    QEvent ev(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &ev);
}

// Resource package with the given pictures as resources 1.. (current version: one spare byte and
// four inset values follow each picture).
inline QByteArray BuildPackage(const std::vector<QByteArray>& pictures)
{
    constexpr int headerBytes = 9012;
    std::vector<QByteArray> resources;
    for (const QByteArray& dex : pictures) {
        QByteArray r = dex;
        TByteWriter w(r);
        w.Put<uint8_t>(0);
        for (int i = 0; i < 4; ++i)
            w.Put<int32_t>(0);
        resources.push_back(r);
    }
    QByteArray out;
    TByteWriter w(out);
    w.Put<uint32_t>(ResourceFileID);
    w.Put<uint16_t>(headerBytes);
    w.Put<uint32_t>(0);
    w.Put<uint16_t>(uint16_t(resources.size()));
    uint32_t pos = headerBytes;
    for (int n = 0; n < MaxResources; ++n) {
        const bool used = n < int(resources.size());
        w.Put<uint32_t>(used ? pos : 0);
        w.Put<uint32_t>(used ? uint32_t(resources[size_t(n)].size()) : 0);
        w.Put<uint8_t>(0);
        if (used)
            pos += uint32_t(resources[size_t(n)].size());
    }
    for (const QByteArray& r : resources)
        w.Write(r);
    qToLittleEndian<uint32_t>(uint32_t(out.size()), out.data() + 6);
    return out;
}

inline bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace pimoli::test
