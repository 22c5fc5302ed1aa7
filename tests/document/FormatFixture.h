// Documents for the format-table suites: a text with chosen format bytes, formats built from the
// defaults, pictures to probe, and a bitmap-font package written with the project's font writer.
#pragma once

#include "canvas/CanvasTestUtil.h" // readable QString failures
#include "core/DibFont.h"
#include "core/DibFontPackageBytes.h"
#include "core/DibFontTest.h"
#include "core/Stream.h"
#include "document/model/FEBuffer.h"
#include "document/model/FEFonts.h"
#include "document/model/FEParas.h"
#include "document/model/FETypes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <utility>

namespace pimoli::test {

// A document holding Text; every unit's format byte 0 (CR, LF and the end pair included).
inline std::unique_ptr<TEditorInfo> MakeDoc(const QString& Text, QRectF Bound = QRectF(0, 0, 600, 400))
{
    auto info = std::make_unique<TEditorInfo>(nullptr, Bound);
    if (!Text.isEmpty())
        info->eiBuffers->InsertChar(reinterpret_cast<const char16_t*>(Text.utf16()), 0, uint32_t(Text.size()), 0);
    return info;
}

inline uint8_t* Bytes(TEditorInfo& Info) { return Info.eiBuffers->FormatData(); }

// Format bytes at the given indexes.
inline void SetBytes(TEditorInfo& Info, std::initializer_list<std::pair<uint32_t, uint8_t>> At)
{
    for (auto [i, b] : At) Bytes(Info)[i] = b;
}

// "A", CR LF, "B", CR LF, "C" with the paragraph bytes of the breaks at 1 and 4 and of the end
// pair at 7.
inline std::unique_ptr<TEditorInfo> ThreeParas(uint8_t P1, uint8_t P2, uint8_t P3)
{
    auto doc = MakeDoc(QStringLiteral("A\r\nB\r\nC"));
    SetBytes(*doc, {{1, P1}, {4, P2}, {7, P3}});
    return doc;
}

// A format as the view hands them over: scale 100, every other field 0.
inline TCharFormat CharFormat(const char* Face = "Times New Roman", int16_t Height = 14)
{
    TCharFormat f{};
    StringToAnsiField(QString::fromLatin1(Face), f.ftFaceName);
    f.ftHeight = Height;
    f.ftScale = 100;
    return f;
}

inline TParaFormat ParaWithLeft(double Left)
{
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptIndent.inLeft = Left;
    return p;
}

inline QImage BlankImage(int W, int H)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

inline bool Painted(const QImage& Img, int X, int Y) { return qAlpha(Img.pixel(X, Y)) > 0; }

// Columns [X0, X1) of row Y that hold paint, as a string of '#' and '.'.
inline QString RowPaint(const QImage& Img, int Y, int X0, int X1)
{
    QString s;
    for (int x = X0; x < X1; ++x) s += Painted(Img, x, Y) ? u'#' : u'.';
    return s;
}

inline QString ColumnPaint(const QImage& Img, int X, int Y0, int Y1)
{
    QString s;
    for (int y = Y0; y < Y1; ++y) s += Painted(Img, X, y) ? u'#' : u'.';
    return s;
}

// A registry with one package "Mono" of fixed-width test fonts: every glyph AdvanceWidth
// pixels wide but the space, SpaceWidth; cells Height high with the baseline at Baseline.
class TMonoFontRegistry {
public:
    static constexpr int AdvanceWidth = 6;
    static constexpr int SpaceWidth = 4;
    static constexpr int Height = 10;
    static constexpr int Baseline = 8;

    explicit TMonoFontRegistry(std::initializer_list<uint16_t> Sizes)
    {
        Manager = new TDibFontManager;
        const QString file = Dir.filePath(QStringLiteral("mono.dfp"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.write(PackageBytes(Sizes));
        f.close();
        Manager->RegisterFontPackage(file);
    }
    ~TMonoFontRegistry() { delete Manager; }
    TMonoFontRegistry(const TMonoFontRegistry&) = delete;
    TMonoFontRegistry& operator=(const TMonoFontRegistry&) = delete;

    static QByteArray PackageBytes(std::initializer_list<uint16_t> Sizes)
    {
        TTestFontSpec mono;
        mono.Name = QStringLiteral("Mono");
        mono.Height = Height;
        mono.Baseline = Baseline;
        mono.Width = [](int g) { return g == SpaceGlyph ? SpaceWidth : AdvanceWidth; };
        mono.Shadow = true;
        const QByteArray font = FontFileBytes(mono);
        std::vector<TPackageFont> fonts;
        for (uint16_t size : Sizes) fonts.push_back({size, false, false, font});
        return DibFontPackageBytes(QStringLiteral("Mono"), fonts);
    }

    QTemporaryDir Dir;
    TDibFontManager* Manager = nullptr;
};

} // namespace pimoli::test
