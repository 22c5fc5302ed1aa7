// Helpers of the rotation and scale-rotate tests: a picture whose halves tell which way it turned,
// the tone under a pixel, a kind's own property-text lines and script numbers.
#pragma once

#include "../motion/SpriteFixture.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <memory>

namespace pimoli::test {

// The lines of a property text from the first line with key FirstOwnKey on.
inline QString OwnLines(const QString& Text, const char* FirstOwnKey)
{
    const qsizetype at = Text.indexOf(QLatin1Char('\r') + QLatin1String(FirstOwnKey) + QLatin1Char(':'));
    return at < 0 ? QString() : Text.mid(at + 1);
}

// W x H, the left half red and the right half blue, fully opaque.
inline std::unique_ptr<TDibObject> Halves(int W, int H)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image->setPixel(x, y, x < W / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

enum class TTone { Red, Blue, Clear };
inline TTone ToneAt(const QImage& Img, int X, int Y)
{
    const QColor c = QColor::fromRgba(Img.pixel(X, Y));
    if (c.alpha() < 200) return TTone::Clear;
    if (c.red() > 200 && c.blue() < 60) return TTone::Red;
    if (c.blue() > 200 && c.red() < 60) return TTone::Blue;
    return TTone::Clear;
}

// Script property Id read as a number.
inline double Number(TXQObjBase& Obj, uint16_t Id)
{
    double v = -999;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(Obj.GetValue(Id, v, s, o), TXQObjBase::vkNumber) << Id;
    return v;
}

} // namespace pimoli::test
