// Shared pieces of the running-object tests: pictures whose every column (or row) has a colour of
// its own, drawing an object into a fresh context, and reading a line of the result as the
// indexes of the columns (or rows) it shows.
#pragma once

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/ObjBase.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace pimoli::test {

// Colour of index i (0 .. 25), opaque; the letter that stands for it is 'A' + i.
inline QRgb IndexColour(int i) { return qRgb(10 * i, 250 - 9 * i, (i * 97) % 256); }

// W x H, pixels given unpremultiplied.
inline std::unique_ptr<TDibObject> Picture(int W, int H, const std::function<QRgb(int, int)>& Pixel)
{
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image->setPixel(x, y, qPremultiply(Pixel(x, y)));
    dib->AssignBitmap(image, true);
    return dib;
}

// Column x of the picture has colour x; row y has colour y.
inline std::unique_ptr<TDibObject> ColumnPicture(int W, int H)
{
    return Picture(W, H, [](int x, int) { return IndexColour(x); });
}
inline std::unique_ptr<TDibObject> RowPicture(int W, int H)
{
    return Picture(W, H, [](int, int y) { return IndexColour(y); });
}

// '.' for a transparent pixel, 'A' + i for colour i, '?' for anything else.
inline char IndexLetter(QRgb p)
{
    if (qAlpha(p) == 0) return '.';
    for (int i = 0; i < 26; ++i)
        if (p == IndexColour(i)) return char('A' + i);
    return '?';
}

inline std::string RowLetters(const QImage& Img, int y)
{
    std::string s;
    for (int x = 0; x < Img.width(); ++x) s += IndexLetter(Img.pixel(x, y));
    return s;
}
inline std::string ColumnLetters(const QImage& Img, int x)
{
    std::string s;
    for (int y = 0; y < Img.height(); ++y) s += IndexLetter(Img.pixel(x, y));
    return s;
}

inline QImage Render(TXQObjBase& Obj, int W, int H)
{
    TXQDibContext ctx(W, H);
    ctx.Clear();
    Obj.Draw(&ctx);
    return ctx.Bitmap()->copy();
}

} // namespace pimoli::test
