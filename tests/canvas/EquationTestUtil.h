// Shared helpers of the equation tests: expected forms spelled field by field, rows built from
// elements, and a canvas to lay them out on.
#pragma once

#include "canvas/DibCanvas.h"
#include "canvas/EQScript.h"
#include "canvas/EQSymbol.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"

#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace pimoli::test {

// Little-endian bytes of an expected form, written field by field.
class TFormBytes {
public:
    TFormBytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i) FBytes.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    TFormBytes& U8(uint8_t v)
    {
        FBytes.append(char(v));
        return *this;
    }
    TFormBytes& Units(const QString& s)
    {
        for (QChar c : s) {
            FBytes.append(char(c.unicode() & 0xFF));
            FBytes.append(char(c.unicode() >> 8));
        }
        return *this;
    }
    // Stream string: byte count, units, NUL unit; empty: 0 alone.
    TFormBytes& StreamStr(const QString& s)
    {
        if (s.isEmpty()) return I32(0);
        I32(int32_t(2 * s.size() + 2)).Units(s);
        return U8(0).U8(0);
    }
    // Buffer string: character count, units.
    TFormBytes& BufferStr(const QString& s) { return I32(int32_t(s.size())).Units(s); }
    TFormBytes& Raw(const QByteArray& b)
    {
        FBytes.append(b);
        return *this;
    }
    const QByteArray& Bytes() const { return FBytes; }
    operator QByteArray() const { return FBytes; }

private:
    QByteArray FBytes;
};

inline std::unique_ptr<TEQSimpleExpression> Text(const QString& s, TColor color = 0, TColor textColor = 0)
{
    auto e = std::make_unique<TEQSimpleExpression>(s);
    e->SetColor(color);
    e->SetTextColor(textColor);
    return e;
}

template <class TScript> std::unique_ptr<TScript> Script(const QString& s)
{
    return std::make_unique<TScript>(Text(s));
}

inline std::unique_ptr<TEQSymbolChar> Symbol(uint8_t code)
{
    auto e = std::make_unique<TEQSymbolChar>();
    e->SetCharCode(code);
    return e;
}

inline QByteArray StreamForm(const TEquation& eq)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    eq.Write(b);
    return out;
}

inline bool ReadStream(TEquation& eq, const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return eq.Read(b);
}

// The row's buffer form without the font record and the spare bytes.
inline QByteArray RowBufferForm(TEquation& eq)
{
    QByteArray out;
    TEQBufferOut w(out);
    eq.SaveRow(w);
    return out;
}

inline bool LoadRowBuffer(TEquation& eq, const QByteArray& bytes)
{
    TEQBufferIn in(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    eq.LoadRow(in);
    return in.Ok();
}

inline QString TextForm(const TEquation& eq)
{
    QString st;
    int index = 0;
    eq.ExportTo(st, index);
    return st;
}

// A canvas of 400 x 200 device pixels at scale 2 with a fixed vector font.
inline std::unique_ptr<TDibCanvas> EquationCanvas(float fontSize = 12)
{
    auto c = std::make_unique<TDibCanvas>();
    c->SetCanvasSize(400, 200);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(fontSize);
    c->SetFont(f);
    return c;
}

// Sets the size and spacing every caller sets first, then lays the row out at Base.
inline void Layout(TEquation& eq, TDibCanvas& c, QPointF base, float fontSize = 12, float spacing = 8)
{
    eq.SetFontSize(fontSize);
    eq.UpdateSpacing(spacing);
    eq.SetBasePoint(base);
    c.SetFontSize(fontSize);
    eq.Invalidate(&c);
}

// One element's three stored forms each read back and written again byte for byte; the buffer
// read is handed to Check (for extra expectations on what was read).
template <class TCheck>
void ExpectFormsReadBack(const QByteArray& Stream, const QByteArray& Buffer, const QString& Text, TCheck Check)
{
    TEquation fromStream;
    ASSERT_TRUE(ReadStream(fromStream, Stream));
    ASSERT_EQ(fromStream.Count(), 1);
    EXPECT_EQ(StreamForm(fromStream).toHex(), Stream.toHex());

    TEquation fromBuffer;
    ASSERT_TRUE(LoadRowBuffer(fromBuffer, Buffer));
    Check(fromBuffer);
    EXPECT_EQ(RowBufferForm(fromBuffer).toHex(), Buffer.toHex());

    TEquation fromText;
    int index = 0;
    ASSERT_TRUE(fromText.ImportFrom(Text, index));
    EXPECT_EQ(index, Text.size());
    EXPECT_EQ(TextForm(fromText), Text);
}

// Pixels of colour (alpha above 200) inside a logical rectangle of a picture drawn at scale.
inline int InkIn(const QImage& img, QRectF logical, float scale, QRgb colour)
{
    const QRect r = QRectF(logical.topLeft() * scale, logical.bottomRight() * scale).toAlignedRect() & img.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) > 200 && (p & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        }
    return n;
}

// Every element rectangle and row region of a tree, depth first.
inline void CollectGeometry(const TEquation& row, std::vector<QRectF>& out)
{
    out.push_back(row.Region());
    for (int i = 0; i < row.Count(); ++i) {
        const TEquationItem* e = row.GetItem(i);
        out.push_back(e->Rect());
        for (int k = 0; k < e->Count(); ++k) CollectGeometry(*e->GetItem(k), out);
    }
}

// The row drawn on a cleared canvas, as a picture.
inline QImage Render(TEquation& eq, TDibCanvas& c)
{
    c.Clear();
    c.BeginScene();
    eq.Draw(&c);
    c.EndScene();
    return c.Bitmap()->copy();
}

} // namespace pimoli::test
