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
#include <QString>
#include <memory>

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

} // namespace pimoli::test
