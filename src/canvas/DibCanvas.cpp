// Text canvas: scale arithmetic, font selection, the two text engines, shapes and bitmaps.
#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"

#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>
#include <QTransform>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace pimoli {

// ---- font styles -------------------------------------------------------------------------------

TFontStyles FontStyles(const QFont& AFont)
{
    TFontStyles s = 0;
    if (AFont.bold()) s |= fsBold;
    // Oblique counts as italic too. Reading the styles and writing them back with SetFontStyles is
    // therefore not exact: an oblique font returns as italic, and a demi-bold one returns as bold.
    if (AFont.style() != QFont::StyleNormal) s |= fsItalic;
    if (AFont.underline()) s |= fsUnderline;
    if (AFont.strikeOut()) s |= fsStrikeOut;
    return s;
}

void SetFontStyles(QFont& AFont, TFontStyles AStyles)
{
    // The four bits replace the font's whole style: a bit that is absent switches its style off.
    // Clearing bold also sets the normal weight, whatever weight the font had.
    AFont.setBold(AStyles & fsBold);
    AFont.setItalic(AStyles & fsItalic);
    AFont.setUnderline(AStyles & fsUnderline);
    AFont.setStrikeOut(AStyles & fsStrikeOut);
}

// ---- the vector text layout ----------------------------------------------------------------------

namespace {

// Layout fonts are resolved at 96 dots per inch, so that a point size maps onto the pixel size
// the canvas asks for whatever the screen reports.
const QPaintDevice& LayoutDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 3780 dots per metre times 0.0254 is 96 dots per inch. At that resolution 12 points are
        // 16 pixels, the relation SelectLayoutFont relies on.
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return device;
}

QString LayoutText(QString Text)
{
    if (Text.contains(u'\r') || Text.contains(u'\n')) {
        // The pair goes first. Replaced one by one, the two characters of "a\r\nb" would become
        // two separators and leave an empty line between a and b.
        Text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        Text.replace(u'\r', QChar::LineSeparator);
        Text.replace(u'\n', QChar::LineSeparator);
    }
    return Text;
}

// The bound is tested before the character, so p[Max] is not read. Callers that pass the largest
// int as Max depend on a NUL at the end of the text.
int CharsBeforeNul(const QChar* p, int Max)
{
    int n = 0;
    while (n < Max && !p[n].isNull()) ++n;
    return n;
}

bool IsTrimmedAtRight(QChar c) { return c.unicode() <= 0x20; }

QColor AlphaColor(TAlphaColor C) { return QColor::fromRgba(C); }

// Opens a drawing pass on the context for one operation unless the caller has one open.
class TPass {
public:
    // Passes may nest, as when TextOut reaches DoDrawJustifyText. The inner one finds the scene
    // open, leaves FOpened false and so does not end the scene under the outer one.
    explicit TPass(TXQDibContext* C) : FC(C)
    {
        if (FC && !FC->InScene()) {
            FC->BeginScene();
            // Asks the context again instead of assuming success, so EndScene is called only for a
            // scene that did open.
            FOpened = FC->InScene();
        }
    }
    ~TPass()
    {
        if (FOpened) FC->EndScene();
    }
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;
    // The active painter under the identity transform, or null.
    QPainter* Painter() const
    {
        QPainter* P = FC ? FC->Canvas() : nullptr;
        if (!P || !P->isActive()) return nullptr;
        // The canvas works out scale and origin itself and hands over device pixels, so a
        // transform left on the painter would apply a second time. It is not put back afterwards.
        if (!P->worldTransform().isIdentity()) P->setWorldTransform(QTransform());
        return P;
    }

private:
    TXQDibContext* FC;
    bool FOpened = false;
};

class TOpacityScope {
public:
    // The opacity replaces the painter's own and is not multiplied with it; the old value returns
    // when the scope ends.
    TOpacityScope(QPainter& P, qreal Opacity) : FP(P), FOld(P.opacity())
    {
        if (Opacity != FOld) FP.setOpacity(Opacity);
    }
    ~TOpacityScope()
    {
        if (FP.opacity() != FOld) FP.setOpacity(FOld);
    }
    TOpacityScope(const TOpacityScope&) = delete;
    TOpacityScope& operator=(const TOpacityScope&) = delete;

private:
    QPainter& FP;
    qreal FOld;
};

} // namespace

// The platform text layout of the canvas: the resolved font in use with its metrics, the colour,
// the opacity and the vertical alignment last used, and per font a cache of word widths (the
// formatted text measures word by word) and of shaped lines. Formatted text switches among a few
// styles and sizes many times a line, so every font met recently keeps its metrics and caches.
class TCanvasTextLayout {
public:
    // Selects a font at once, so FCurrent is set before the metric accessors dereference it.
    TCanvasTextLayout() { SetFont(QFont()); }

    // True when the font differs from the one in use.
    bool SetFont(const QFont& AFont)
    {
        if (FCurrent && AFont == FCurrent->Requested) return false;
        // Resolved against the 96 dpi device before the comparison. Two requests that resolve
        // alike share one state, and Requested is updated so that the same request takes the short
        // way next time.
        QFont f(AFont, &LayoutDevice());
        if (FCurrent && f == FCurrent->Font) {
            FCurrent->Requested = AFont;
            return false;
        }
        for (auto it = FFonts.begin(); it != FFonts.end(); ++it) {
            if ((*it)->Font != f) continue;
            FCurrent = it->get();
            FCurrent->Requested = AFont;
            return true;
        }
        // FCurrent may point to the state erased here, so it must not be read until it is set
        // below. The other states are held by pointer and keep their addresses when the vector
        // moves its elements.
        if (FFonts.size() >= MaxCachedFonts) FFonts.erase(FFonts.begin()); // the one made first
        FFonts.push_back(std::make_unique<TFontState>(AFont, f));
        FCurrent = FFonts.back().get();
        return true;
    }
    const QFont& Font() const { return FCurrent->Font; }
    qreal LineHeight() const { return FCurrent->LineHeight; }
    qreal Ascent() const { return FCurrent->Ascent; }
    qreal SpaceWidth() const { return FCurrent->SpaceWidth; }

    // Width of one unwrapped line of text. The platform adds advances in 26.6 fixed point, which
    // wraps past 2^25 pixels; a text long enough to come near that in the font in use is measured
    // in pieces far below it, added in floating point, so a width never wraps negative.
    qreal Advance(const QString& Text)
    {
        if (Text.isEmpty()) return 0;
        if (Text.size() > FCurrent->SafePiece) {
            qreal w = 0;
            for (qsizetype i = 0; i < Text.size();) {
                qsizetype n = std::min(FCurrent->SafePiece, Text.size() - i);
                // A piece must not end between the two halves of a surrogate pair, or both halves
                // would be measured as broken characters. The test for n above 1 keeps the loop
                // advancing.
                if (n > 1 && i + n < Text.size() && Text[i + n - 1].isHighSurrogate()) --n; // pairs stay whole
                w += FCurrent->Metrics.horizontalAdvance(Text.mid(i, n));
                i += n;
            }
            return w;
        }
        if (Text.size() > MaxCachedLength) return FCurrent->Metrics.horizontalAdvance(Text);
        QHash<QString, qreal>& widths = FCurrent->Widths;
        auto it = widths.constFind(Text);
        if (it != widths.constEnd()) return it.value();
        // The width cache is emptied as a whole when it is full. Texts over 48 characters were
        // measured above without being stored, which keeps the keys short.
        if (widths.size() >= MaxCachedWords) widths.clear();
        const qreal w = FCurrent->Metrics.horizontalAdvance(Text);
        widths.insert(Text, w);
        return w;
    }

    // Lays Text out in lines of LineWidth (wrapped at words when Wrap); returns the height.
    qreal Lay(QTextLayout& L, const QString& Text, qreal LineWidth, bool Wrap, Qt::Alignment HAlign) const
    {
        L.setText(LayoutText(Text));
        L.setFont(FCurrent->Font);
        QTextOption opt(HAlign);
        opt.setWrapMode(Wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        L.setTextOption(opt);
        L.setCacheEnabled(true);
        qreal y = 0;
        L.beginLayout();
        for (QTextLine line = L.createLine(); line.isValid(); line = L.createLine()) {
            // A rectangle narrower than nothing gives a negative width, which is held at 0. The
            // height returned is the sum of the line heights, so a line separator adds a line even
            // when Wrap is off.
            line.setLineWidth(std::max<qreal>(LineWidth, 0));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        L.endLayout();
        return y;
    }

    void Render(QPainter& P, QTextLayout& L, QPointF TopLeft) const
    {
        TOpacityScope op(P, Opacity);
        // The pen carries the text colour and is set at drawing time. A shaped line in the cache
        // is therefore independent of colour and opacity and serves them all.
        if (P.pen().color() != Color || P.pen().style() != Qt::SolidLine) P.setPen(Color);
        L.draw(&P, TopLeft);
    }

    // One unwrapped line with its top left at TopLeft. Scenes draw the same texts frame after
    // frame, so the shaped lines are kept with their font.
    void DrawLine(QPainter& P, const QString& Text, QPointF TopLeft)
    {
        if (Text.isEmpty()) return;
        auto& lines = FCurrent->Lines;
        // This inserts an empty entry when the text is new, so the size tested below already
        // includes it.
        std::shared_ptr<QTextLayout>& L = lines[Text];
        if (!L) {
            if (lines.size() > MaxCachedLines) {
                // Clearing destroys the entry that L refers to, so L must not be used again. The
                // nested call inserts the text afresh into an empty cache and cannot come back to
                // this branch.
                lines.clear();
                DrawLine(P, Text, TopLeft);
                return;
            }
            L = std::make_shared<QTextLayout>();
            Lay(*L, Text, MaxLayoutSize, false, Qt::AlignLeft);
        }
        Render(P, *L, TopLeft);
    }

    QColor Color = Qt::black;
    qreal Opacity = 1;
    Qt::Alignment VAlign = Qt::AlignTop;

    static constexpr qreal MaxLayoutSize = 65535;

private:
    static constexpr int MaxCachedLength = 48;
    static constexpr int MaxCachedWords = 4096;
    static constexpr int MaxCachedLines = 256;
    static constexpr size_t MaxCachedFonts = 16;

    struct TFontState {
        TFontState(const QFont& ARequested, const QFont& AFont)
            : Requested(ARequested), Font(AFont), Metrics(AFont, &LayoutDevice())
        {
            // The height of a one-line layout, which is what wrapped lines add up to.
            QTextLayout probe(QStringLiteral("A"), Font);
            probe.beginLayout();
            QTextLine line = probe.createLine();
            line.setLineWidth(MaxLayoutSize);
            probe.endLayout();
            LineHeight = line.height();
            Ascent = Metrics.ascent();
            SpaceWidth = Metrics.horizontalAdvance(QStringLiteral("  ")) / 2;
            // Characters of a piece measured at once: at most 2^22 pixels at four times the
            // widest glyph, room for fallback glyphs wider than the font's own.
            const qreal widest = std::max({Metrics.maxWidth(), Metrics.height(), qreal(1)});
            // For a widest glyph of 20 pixels this is 4194304 / 80, or 52428 characters. The lower
            // bound of 1 keeps Advance moving with a huge font.
            SafePiece = std::max<qsizetype>(1, qsizetype(qreal(1 << 22) / (4 * widest)));
        }
        QFont Requested; // the font last asked for that resolved to this one
        QFont Font;
        QFontMetricsF Metrics;
        QHash<QString, qreal> Widths;
        QHash<QString, std::shared_ptr<QTextLayout>> Lines;
        qreal LineHeight = 0;
        qreal Ascent = 0;
        qreal SpaceWidth = 0;
        qsizetype SafePiece = 1;
    };

    std::vector<std::unique_ptr<TFontState>> FFonts;
    TFontState* FCurrent = nullptr;
};

// ---- construction and surface ---------------------------------------------------------------------

TDibCanvas::TDibCanvas(TCanvasQuality AQuality)
    : FQuality(AQuality), FTextLayout(std::make_unique<TCanvasTextLayout>())
{
    FContext = new TXQDibContext(10, 10, AQuality);
    FOwnContext = true;
    AdoptContextSize();
    FFont = QGuiApplication::font();
    FFont.setPointSizeF(12);
    // Size, family and style are recorded before FontChanged runs. It then sees no difference and
    // keeps the font SelectDibFont has just chosen instead of releasing it.
    FCurrentFontSize = RoundBounded<int>(std::trunc(FFont.pointSizeF()));
    FCurrentFontName = FFont.family();
    FCurrentFontStyle = FontStyles(FFont);
    SetCanvasSize(20, 20);
    SelectDibFont();
    FontChanged();
}

std::unique_ptr<TDibCanvas> TDibCanvas::CreateFromBitmap(QImage* ABitmap, TCanvasQuality AQuality)
{
    auto c = std::make_unique<TDibCanvas>(AQuality);
    // The ordinary constructor has already made a surface of its own. It is deleted here before
    // the one wrapped around the bitmap takes its place, and the canvas owns that one as well.
    delete c->FContext;
    c->FContext = TXQDibContext::CreateFrom(ABitmap, AQuality).release();
    c->FOwnContext = true;
    c->AdoptContextSize();
    return c;
}

TDibCanvas::~TDibCanvas()
{
    // The bitmap fonts come from the shared manager and are handed back to it. A context set
    // through SetCanvasContext is not owned and stays with its owner.
    ReleaseDibFonts();
    if (FOwnContext) delete FContext;
}

void TDibCanvas::AdoptContextSize()
{
    FCanvasWidth = FContext ? FContext->Width() : 0;
    FCanvasHeight = FContext ? FContext->Height() : 0;
    FCanvasRect = QRectF(0, 0, FCanvasWidth, FCanvasHeight);
}

void TDibCanvas::SetBitmap(QImage* Value)
{
    if (!FContext) return;
    FContext->SetBitmap(Value);
    AdoptContextSize();
}

void TDibCanvas::SetCanvasSize(int AWidth, int AHeight)
{
    // An unchanged size keeps the surface and what is drawn on it. A different size starts with a
    // new surface, and the old drawing is not carried over.
    if (FContext && AWidth == FCanvasWidth && AHeight == FCanvasHeight) return;
    if (FOwnContext) delete FContext;
    FContext = new TXQDibContext(ClampCanvasDimension(AWidth), ClampCanvasDimension(AHeight), TCanvasQuality::HighQuality);
    FOwnContext = true;
    AdoptContextSize();
}

void TDibCanvas::SetCanvasContext(TXQDibContext* AContext)
{
    // Being handed the context it already holds, the canvas gives up ownership without deleting
    // it: from then on the caller must free it. Deleting here would leave FContext dangling.
    if (AContext == FContext) {
        if (AContext) FOwnContext = false;
        return;
    }
    if (FOwnContext) delete FContext;
    FContext = AContext;
    FOwnContext = false;
    // With null the recorded width, height and rectangle keep their former values, while drawing
    // calls find no context and do nothing.
    if (AContext) AdoptContextSize();
}

void TDibCanvas::Clear()
{
    if (FContext) FContext->Clear();
}

bool TDibCanvas::BeginScene()
{
    if (!FContext) return false;
    FContext->BeginScene();
    return FContext->InScene();
}

void TDibCanvas::EndScene()
{
    if (FContext) FContext->EndScene();
}

void TDibCanvas::Draw(QPainter& ACanvas, float X, float Y, float AOpacity)
{
    if (FContext) FContext->DrawOn(ACanvas, X, Y, AOpacity);
}

void TDibCanvas::DrawStretchOn(QPainter& ACanvas, float X, float Y, float W, float H, float AOpacity)
{
    if (FContext) FContext->DrawStretchOn(ACanvas, X, Y, W, H, AOpacity);
}

void TDibCanvas::ScrollContent(int dx, int dy)
{
    if (FContext) FContext->ScrollContent(RoundInt(dx * FScale), RoundInt(dy * FScale));
}

void TDibCanvas::SetViewPort(int ox, int oy)
{
    FOriginX = ox;
    FOriginY = oy;
}

void TDibCanvas::SetScaleFactor(float Value)
{
    if (Value == FScale) return;
    FScale = Value;
    // The bitmap fonts were made at point size times scale, so they are wrong for the new scale.
    // FontChanged compares unscaled sizes and would not notice; releasing them forces new ones.
    ReleaseDibFonts();
    FontChanged();
}

// ---- font selection ---------------------------------------------------------------------------------

void TDibCanvas::SetFont(const QFont& Value)
{
    FFont = Value;
    FontChanged();
}

void TDibCanvas::SetFontFamily(const QString& Value)
{
    FFont.setFamily(Value);
    FontChanged();
}

void TDibCanvas::SetFontSize(float Value)
{
    // Zero and negative sizes are ignored and the old size stays.
    if (Value > 0) FFont.setPointSizeF(Value);
    FontChanged();
}

void TDibCanvas::SetFontStyle(TFontStyles Value)
{
    SetFontStyles(FFont, Value);
    FontChanged();
}

void TDibCanvas::SetUseDibFont(bool Value)
{
    if (Value == FUseDibFont) return;
    FUseDibFont = Value;
    ReleaseDibFonts();
    FontChanged();
}

// A font is shared by its users: it measures and draws with this canvas's justification only
// inside the canvas's own calls, and is pointed back at the record it had before, so no font keeps
// a pointer into a canvas and no canvas's justification reaches the font's other users.
class TDibCanvas::TJustifyScope {
public:
    TJustifyScope(TDibFont& AFont, TTextJustificationInfo& AInfo) : FTarget(AFont), FSaved(AFont.JustificationInfo)
    {
        FTarget.JustificationInfo = &AInfo;
    }
    ~TJustifyScope() { FTarget.JustificationInfo = FSaved; }
    TJustifyScope(const TJustifyScope&) = delete;
    TJustifyScope& operator=(const TJustifyScope&) = delete;

private:
    TDibFont& FTarget;
    TTextJustificationInfo* FSaved;
};

void TDibCanvas::SetDibFont(TDibFont* Value)
{
    // Null returns to the canvas's own regular font. The flag set below makes FontChanged leave an
    // outside font alone, so later changes of family, size or style do not replace it.
    FCurrentDibFont = Value ? Value : FDFRegular;
    UsingExternalDibFont = Value != nullptr;
    if (Value) {
        // Line placement (baseline, space width) follows the font the text is drawn with.
        Value->SetScripMode(FScriptMode);
        FBaseline = Value->Baseline();
        // The space is measured under this canvas's justification record. Without the scope, the
        // record of whichever canvas used the shared font last could enter the width.
        const TJustifyScope justify(*Value, FJustify);
        FSpaceWidth = Value->TextWidth(QStringLiteral(" "));
    }
}

void TDibCanvas::RejectExternalDibFont()
{
    if (!UsingExternalDibFont) return;
    UsingExternalDibFont = false;
    FCurrentDibFont = FDFRegular;
    // Recording style 0 beforehand makes FontChanged see no style change, so it keeps the regular
    // font set above unless that is null or the size or family has changed meanwhile.
    FCurrentFontStyle = 0;
    SetFontStyle(0);
}

void TDibCanvas::SetScriptMode(int Value)
{
    FScriptMode = Value;
    // FontChanged leaves an outside font alone; the mode still reaches the font drawn with.
    if (UsingExternalDibFont && FCurrentDibFont) FCurrentDibFont->SetScripMode(Value);
    FontChanged();
}

void TDibCanvas::SetTextColor(TColor Value)
{
    FTextColor = Value;
    // The colour goes to both engines, because FontChanged may switch from one to the other
    // without setting it again in the text layout.
    if (FCurrentDibFont) FCurrentDibFont->SetFontColor(Value);
    FTextLayout->Color = QColor::fromRgba(ColorToAlphaColor(Value));
}

void TDibCanvas::SetSpecialDibTextColor(TColor NColor, TColor MColor)
{
    VioletTextColor = NColor;
    RedTextColor = MColor;
}

QFont TDibCanvas::LayoutFont() const
{
    return FTextLayout->Font();
}

void TDibCanvas::FontChanged()
{
    if (!FUseDibFont) {
        SelectLayoutFont();
        return;
    }
    if (UsingExternalDibFont && FCurrentDibFont) return;
    // Only the whole part of the size counts: a change from 12.2 to 12.9 gives 12 both times and
    // keeps the bitmap fonts.
    const int size = RoundBounded<int>(std::trunc(FFont.pointSizeF()));
    const TFontStyles style = FontStyles(FFont);
    const bool sizeOrFamily = size != FCurrentFontSize || FFont.family() != FCurrentFontName;
    if (sizeOrFamily || style != FCurrentFontStyle || !FCurrentDibFont) {
        // The four slots belong to one family and size, so a change of either releases them
        // together. A change of style alone keeps them and just selects another slot.
        if (sizeOrFamily) ReleaseDibFonts();
        SelectDibFont();
    }
    if (TDibFont* F = FCurrentDibFont) {
        F->Underline = style & fsUnderline;
        FBaseline = F->Baseline();
        F->SetScripMode(FScriptMode);
        const TJustifyScope justify(*F, FJustify);
        FSpaceWidth = F->TextWidth(QStringLiteral(" "));
        F->SetFontColor(FTextColor);
    } else {
        // No bitmap font could be had, for instance because there is no font manager, so the
        // platform layout takes over and supplies baseline and space width.
        SelectLayoutFont();
    }
    FCurrentFontSize = size;
    FCurrentFontName = FFont.family();
    FCurrentFontStyle = style;
}

void TDibCanvas::SelectDibFont()
{
    if (!FUseDibFont || !DibFontManager) return;
    const TFontStyles style = FontStyles(FFont);
    const bool bold = style & fsBold, italic = style & fsItalic;
    // A reference to the slot, so the font created below is stored for the next use of the same
    // style. Underline and strikeout do not choose a slot.
    TDibFont*& slot = bold ? (italic ? FDFBoldItalic : FDFBold) : (italic ? FDFItalic : FDFRegular);
    if (!slot)
        slot = DibFontManager->CreateFont(FFont.family(), RoundBounded<int>(std::trunc(FFont.pointSizeF() * FScale)),
                                          bold, italic);
    FCurrentDibFont = slot;
    if (slot) {
        slot->SetScripMode(FScriptMode);
        FBaseline = slot->Baseline();
    }
}

void TDibCanvas::ReleaseDibFonts()
{
    if (DibFontManager) {
        for (TDibFont* f : {FDFRegular, FDFBold, FDFItalic, FDFBoldItalic}) DibFontManager->DeleteFont(f);
    }
    FDFRegular = FDFBold = FDFItalic = FDFBoldItalic = nullptr;
    // FontChanged takes a null current font as a demand to select again, which is why callers that
    // release the fonts go on to call it.
    FCurrentDibFont = nullptr;
}

void TDibCanvas::SelectLayoutFont()
{
    double points = FFont.pointSizeF();
    // A font given in pixels reports no positive point size. It is converted at 96 dots per inch,
    // so 16 pixels become 12 points.
    if (points <= 0) points = FFont.pixelSize() * 72.0 / 96.0;
    // Raised and lowered text is set four points smaller. 12 points become 8, which at scale 1 is
    // about 10.7 pixels.
    if (FScriptMode != 0) points -= 4;
    // Device pixels; a size that falls to nothing is held at one pixel.
    const double px = std::max(1.0, points * 96.0 / 72.0 * FScale);
    QFont f(FFont.family());
    f.setPointSizeF(px * 72.0 / 96.0);
    f.setWeight(FFont.weight());
    f.setStretch(FFont.stretch());
    f.setStyle(FFont.style() == QFont::StyleNormal ? QFont::StyleNormal : QFont::StyleItalic);
    f.setUnderline(FFont.underline());
    f.setStrikeOut(FFont.strikeOut());
    FTextLayout->SetFont(f);
    // The ascent is cut to whole device pixels, 14.8 giving 14. Baseline and space width stay in
    // device pixels, unlike the results of TextWidth and TextHeight.
    FBaseline = RoundBounded<int>(std::trunc(FTextLayout->Ascent()));
    FSpaceWidth = float(FTextLayout->SpaceWidth());
}

void TDibCanvas::PrepareDibFont(TDibFont& F)
{
    // The font is shared with other canvases, so what it holds may be theirs. The drawing paths
    // therefore write this canvas's settings into it before they use it.
    F.BkMode = FBkMode;
    F.BackColor = FBkColor;
    F.SetShadow(Shadow);
    F.SetShadowColor(ShadowColor);
    F.SetOutline(Outline);
    F.SetOutlineColor(OutlineColor);
    F.Opacity = FOpacity;
}

int TDibCanvas::ScriptShift() const
{
    // With a baseline of 12, lowered text moves down by 3 device pixels and raised text moves up
    // by 4.
    if (FScriptMode < 0) return FBaseline / 4;
    if (FScriptMode > 0) return -(FBaseline / 3);
    return 0;
}

float TDibCanvas::LineHeight()
{
    // Line spacing includes the bitmap font's external leading, which TextHeight leaves out. The
    // platform layout has no such extra here, so both heights are the same for it.
    if (UsingDibFontNow()) return float(FCurrentDibFont->TextHeight() + FCurrentDibFont->ExternalLeading()) / FScale;
    return TextHeight();
}

// ---- measuring --------------------------------------------------------------------------------------

float TDibCanvas::LayoutTextWidth(const QChar* AText, int ACount)
{
    const int n = CharsBeforeNul(AText, ACount);
    int trimmed = n;
    while (trimmed > 0 && IsTrimmedAtRight(AText[trimmed - 1])) --trimmed;
    const qreal w = FTextLayout->Advance(QString(AText, trimmed));
    // Blanks and control characters at the end count one space width each. "ab" with two blanks
    // measures "ab" plus two spaces, and a trailing tab counts as one.
    return float(w + FSpaceWidth * (n - trimmed));
}

float TDibCanvas::JustifiedTextWidth(const QChar* AText, int ACount)
{
    // The loop uses up the leftover pixels in JustifyRunning as drawing does. Measuring must not
    // consume them, so the running fields are put back before the return.
    const TTextJustificationInfo saved = FJustify;
    const qreal sp = FTextLayout->SpaceWidth();
    qreal x = 0;
    int wordStart = 0;
    for (int i = 0; i < ACount; ++i) {
        if (AText[i] != u' ') continue;
        x += FTextLayout->Advance(QString(AText + wordStart, i - wordStart)) + sp + FJustify.JustifyAdd;
        // The first JustifyRunning blanks are one pixel wider than the rest. This must match
        // DoDrawJustifyText, or the measured width would differ from the drawn one.
        if (FJustify.JustifyRunning > 0) {
            x += 1;
            --FJustify.JustifyRunning;
        }
        wordStart = i + 1;
    }
    x += FTextLayout->Advance(QString(AText + wordStart, ACount - wordStart));
    FJustify.JustifyAdd = saved.JustifyAdd;
    FJustify.JustifyError = saved.JustifyError;
    FJustify.JustifyRunning = saved.JustifyRunning;
    FJustify.JustifyRunningGetWidth = saved.JustifyRunningGetWidth;
    return float(x);
}

float TDibCanvas::TextWidth(const QString& AText)
{
    return TextWidth(AText.constData(), int(AText.size()));
}

float TDibCanvas::TextWidth(const QChar* AText, int ACount)
{
    if (ACount <= 0) return 0;
    if (UsingDibFontNow()) {
        // The font works in device pixels and the canvas's callers in logical units, hence the
        // division. The scope makes the shared font measure with this canvas's justification.
        const TJustifyScope justify(*FCurrentDibFont, FJustify);
        return FCurrentDibFont->TextWidth(AText, ACount) / FScale;
    }
    if (FJustify.JustifyAdd > 0) return JustifiedTextWidth(AText, ACount) / FScale;
    return LayoutTextWidth(AText, ACount) / FScale;
}

float TDibCanvas::TextHeight()
{
    if (UsingDibFontNow()) return float(FCurrentDibFont->TextHeight()) / FScale;
    return float(FTextLayout->LineHeight()) / FScale;
}

// ---- one line ---------------------------------------------------------------------------------------

float TDibCanvas::TextOut(float X, float Y, const QString& AText)
{
    TPass pass(FContext);
    return TextOutOn(pass.Painter(), X, Y, AText.constData(), int(AText.size()));
}

float TDibCanvas::TextOut(float X, float Y, const QChar* AText, int ACount)
{
    TPass pass(FContext);
    return TextOutOn(pass.Painter(), X, Y, AText, ACount);
}

float TDibCanvas::TextOut(QPainter& ACanvas, float X, float Y, const QString& AText)
{
    // The caller's painter is used as it stands: no drawing pass is opened on the context and the
    // painter's transform is not reset.
    return TextOutOn(ACanvas.isActive() ? &ACanvas : nullptr, X, Y, AText.constData(), int(AText.size()));
}

float TDibCanvas::TextOutOn(QPainter* ACanvas, float X, float Y, const QChar* AText, int ACount)
{
    ACount = std::max(ACount, 0);
    // The origin is added before scaling, so it counts in logical units: X 10 with origin 5 at
    // scale 2 starts at device pixel 30.
    float px = (X + FOriginX) * FScale;
    float py = (Y + FOriginY) * FScale;
    const int shift = ScriptShift();
    float advance = 0;
    if (UsingDibFontNow()) {
        if (!ACanvas) return 0;
        TDibFont& F = *FCurrentDibFont;
        PrepareDibFont(F);
        const TJustifyScope justify(F, FJustify);
        if (FTextAlign.Contains(dtoBaseline)) py -= F.Baseline() * F.Scale();
        // px is in device pixels here and so is the font's width, so no scale enters. The layout
        // branch below calls the canvas's TextWidth, which is logical, and has to multiply.
        if (FTextAlign.Contains(dtoRight)) px -= F.TextWidth(AText, ACount);
        advance = F.WriteText(px, py + shift, AText, ACount, ACanvas);
        // Puts the shared font back to full opacity, so this canvas's value does not reach its
        // other users.
        F.Opacity = 100;
    } else if (FJustify.JustifyAdd <= 0) {
        const int n = CharsBeforeNul(AText, ACount);
        int trimmed = n;
        while (trimmed > 0 && IsTrimmedAtRight(AText[trimmed - 1])) --trimmed;
        const QString text(AText, trimmed);
        FTextLayout->Opacity = FOpacity / 100.0;
        if (FTextAlign.Contains(dtoBaseline)) py -= FBaseline;
        if (FTextAlign.Contains(dtoRight)) px -= TextWidth(AText, ACount) * FScale;
        // Rounding to a whole pixel and adding a half puts repeated texts at the same place within
        // the pixel. Without a painter the drawing is skipped, but the advance is still returned.
        if (ACanvas) FTextLayout->DrawLine(*ACanvas, text, QPointF(RoundInt(px) + 0.5, RoundInt(py) + 0.5 + shift));
        advance = float(FTextLayout->Advance(text) + FSpaceWidth * (n - trimmed));
    } else {
        if (FTextAlign.Contains(dtoBaseline)) py -= FBaseline;
        if (!ACanvas) return JustifiedTextWidth(AText, ACount) / FScale;
        advance = DoDrawJustifyText(px, py + shift, AText, ACount);
    }
    return advance / FScale;
}

float TDibCanvas::AdvTextOut(float X, float Y, const QChar* st, int Count, uint16_t AUStyle, TColor AUColor,
                             uint16_t AStrike, TColor AStrikeColor)
{
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (UsingDibFontNow()) {
        if (!P) return 0;
        TDibFont& F = *FCurrentDibFont;
        PrepareDibFont(F);
        const TJustifyScope justify(F, FJustify);
        F.Underline = AUStyle != 0;
        F.UnderlineStyle = AUStyle;
        F.UnderlineColor = AUColor;
        F.StrokeStyle = AStrike;
        F.StrokeColor = AStrikeColor;
        // This path takes the point, plus the origin, as device pixels.
        float x = X + FOriginX, y = Y + FOriginY;
        if (FTextAlign.Contains(dtoBaseline)) y -= F.Baseline();
        if (FTextAlign.Contains(dtoRight)) x -= F.TextWidth(st, Count);
        const float advance = F.WriteText(x, y, st, Count, P);
        F.Opacity = 100;
        // The decorations were set on a shared font for this one call. They are taken off again so
        // that plain text drawn with it later has none.
        F.Underline = false;
        F.UnderlineStyle = 1;
        F.StrokeStyle = 0;
        return advance;
    }
    const float advance = TextOutOn(P, X, Y, st, Count);
    if (!P) return advance;
    // The decorations run under the text just drawn, in device pixels.
    float left = (X + FOriginX) * FScale;
    // TextOutOn shifted the text left by its width for right alignment and returned only the
    // advance. The same shift is repeated here so that the lines start under the first character.
    if (FTextAlign.Contains(dtoRight)) left -= advance * FScale;
    float top = (Y + FOriginY) * FScale;
    if (FTextAlign.Contains(dtoBaseline)) top -= FBaseline;
    const int length = RoundInt(advance * FScale);
    if (AUStyle != 0)
        DrawUnderline(*P, RoundInt(left), RoundInt(top), length, FBaseline, AUStyle, 2, 1, AUColor, FOpacity);
    if (AStrike != 0)
        DrawStrikeOut(*P, RoundInt(left), RoundInt(top), length, FBaseline, AStrike, FBaseline / 4, 1, AStrikeColor,
                      FOpacity);
    return advance;
}

// ---- text in a rectangle ---------------------------------------------------------------------------

float TDibCanvas::DrawText(const QRectF& Rt, const QString& AText, TDibFontDrawTextOptions Flag)
{
    return DrawTextIn(Rt, AText.constData(), int(AText.size()), Flag, false);
}

float TDibCanvas::DrawText(const QRectF& Rt, const QChar* AText, int ACount, TDibFontDrawTextOptions Flag)
{
    // This overload always wraps at words and always draws: dtoCalculate is removed from the
    // flags, so asking for a mere measurement has no effect here.
    return DrawTextIn(Rt, AText, ACount, (Flag + dtoWordBreak) - dtoCalculate, true);
}

float TDibCanvas::DrawTextIn(const QRectF& Rt, const QChar* AText, int ACount, TDibFontDrawTextOptions Flag,
                             bool BufferForm)
{
    ACount = std::max(ACount, 0);
    const float s = FScale;
    QRectF r(QPointF((Rt.left() + FOriginX) * s, (Rt.top() + FOriginY) * s),
             QPointF((Rt.right() + FOriginX) * s, (Rt.bottom() + FOriginY) * s));
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (UsingDibFontNow()) {
        TDibFont& F = *FCurrentDibFont;
        PrepareDibFont(F);
        const TJustifyScope justify(F, FJustify);
        // With dtoBaseline the top of the rectangle is taken as the baseline of the first line, so
        // the whole box moves up by that amount.
        if (Flag.Contains(dtoBaseline)) r.translate(0, -F.Baseline() * F.Scale());
        const float h = F.DrawText(P, r, AText, ACount, Flag);
        F.Opacity = 100;
        return h / s;
    }
    FTextLayout->Opacity = FOpacity / 100.0;
    if (Flag.Contains(dtoBaseline)) r.translate(0, -FBaseline);
    const Qt::Alignment halign = Flag.Contains(dtoCenter) ? Qt::AlignHCenter
        : Flag.Contains(dtoRight)                         ? Qt::AlignRight
                                                          : Qt::AlignLeft;
    // The vertical alignment is remembered in the layout. The buffer form does not set it and so
    // uses the one from the last call with a string.
    if (!BufferForm) {
        FTextLayout->VAlign = Flag.Contains(dtoVCenter) ? Qt::AlignVCenter
            : Flag.Contains(dtoBottom)                  ? Qt::AlignBottom
                                                        : Qt::AlignTop;
    }
    QTextLayout L;
    const qreal height = FTextLayout->Lay(L, QString(AText, ACount), r.width(), Flag.Contains(dtoWordBreak), halign);
    if (P && !Flag.Contains(dtoCalculate)) {
        qreal top = RoundInt(r.top());
        // Text taller than the rectangle is not cut: the offset turns negative. In a box of 40,
        // centred text of 60 starts 10 pixels above the top.
        if (FTextLayout->VAlign == Qt::AlignVCenter) top += (r.height() - height) / 2;
        else if (FTextLayout->VAlign == Qt::AlignBottom) top += r.height() - height;
        FTextLayout->Render(*P, L, QPointF(RoundInt(r.left()) + 0.5, top + 0.5));
    }
    return float(height / s);
}

float TDibCanvas::CalcText(const QRectF& Rt, const QChar* st, uint32_t Len)
{
    const int count = int(std::min<uint32_t>(Len, uint32_t(std::numeric_limits<int>::max())));
    // The origin is left out because nothing is drawn; in the layout branch just the width of the
    // rectangle matters.
    const QRectF r = ScaleRectF(Rt, FScale);
    if (UsingDibFontNow()) {
        const TJustifyScope justify(*FCurrentDibFont, FJustify);
        return float(FCurrentDibFont->CalcText(r, st, count)) / FScale;
    }
    // The layout is at most 500 pixels tall, so taller text measures 500.
    constexpr qreal MaxCalcHeight = 500;
    QTextLayout L;
    return float(std::min(FTextLayout->Lay(L, QString(st, count), r.width(), true, Qt::AlignLeft), MaxCalcHeight)
                 / FScale);
}

// ---- justification ---------------------------------------------------------------------------------

void TDibCanvas::SetTextJustification(int jaWidth, int BreakCount)
{
    if (jaWidth > 0 && BreakCount > 0) {
        const int W = RoundInt(jaWidth * FScale);
        // The width is split over the breaks in whole device pixels, and the remainder goes out
        // one pixel at a time. 10 pixels over 3 breaks give 3 each with 1 left, so the gaps grow
        // by 4, 3 and 3.
        FJustify.dfJustifyAdd = FJustify.JustifyAdd = W / BreakCount;
        const int rest = W % BreakCount;
        FJustify.dfJustifyError = FJustify.dfJustifyRunning = FJustify.dfJustifyRunningGetWidth = rest;
        FJustify.JustifyError = FJustify.JustifyRunning = FJustify.JustifyRunningGetWidth = rest;
    } else {
        // Also taken when there are no breaks, which keeps the division above from dividing by
        // zero.
        FJustify = TTextJustificationInfo();
    }
}

uint16_t TDibCanvas::ComputeBreakWord(const QChar* p, uint16_t Len)
{
    // Blanks at the end of a line are no gaps between words and must not take a share of the
    // width. "a b c" followed by two blanks counts 2; two blanks in a row inside the text count as
    // two.
    int end = Len;
    while (end > 0 && p[end - 1] == u' ') --end;
    uint16_t count = 0;
    for (int i = 0; i < end; ++i)
        if (p[i] == u' ') ++count;
    return count;
}

void TDibCanvas::SetJustifyForLine(const QChar* AText, int Count, int AWidth)
{
    // The count is clamped before it is narrowed to 16 bits; otherwise 65536 characters would wrap
    // round to 0 and find no breaks.
    SetTextJustification(AWidth, ComputeBreakWord(AText, uint16_t(std::clamp(Count, 0, 65535))));
}

void TDibCanvas::SetJustifyForLine(const QString& AText, int AWidth)
{
    SetJustifyForLine(AText.constData(), int(AText.size()), AWidth);
}

void TDibCanvas::DrawJustifyText(const QChar* AText, int Count, QPoint pt, int AWidth)
{
    // The justification stays in force after the call. Text drawn later is spaced by it too until
    // SetTextJustification(0, 0) or another line replaces it.
    SetJustifyForLine(AText, Count, AWidth);
    TextOut(float(pt.x()), float(pt.y()), AText, Count);
}

void TDibCanvas::DrawJustifyText(const QString& AText, QPoint pt, int AWidth)
{
    DrawJustifyText(AText.constData(), int(AText.size()), pt, AWidth);
}

float TDibCanvas::DoDrawJustifyText(float x, float y, const QChar* AText, int Count)
{
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    FTextLayout->Opacity = FOpacity / 100.0;
    FTextLayout->Color = QColor::fromRgba(ColorToAlphaColor(FTextColor));
    const qreal sp = FTextLayout->SpaceWidth();
    const float start = x;
    int wordStart = 0;
    auto drawWord = [&](int end) {
        const QString word(AText + wordStart, end - wordStart);
        // The position is rounded for the drawing alone while x keeps its fraction, so rounding
        // errors do not add up from word to word.
        if (P) FTextLayout->DrawLine(*P, word, QPointF(RoundInt(x) + 0.5, RoundInt(y) + 0.5));
        return FTextLayout->Advance(word);
    };
    for (int i = 0; i < Count; ++i) {
        if (AText[i] != u' ') continue;
        x += float(drawWord(i) + sp + FJustify.JustifyAdd);
        if (FJustify.JustifyRunning > 0) {
            x += 1;
            // Drawing does use up the leftover pixels, unlike JustifiedTextWidth. A second line
            // needs SetTextJustification again to get its own.
            --FJustify.JustifyRunning;
        }
        wordStart = i + 1;
    }
    x += float(drawWord(std::max(Count, 0)));
    return x - start;
}

// ---- shapes and bitmaps -------------------------------------------------------------------------

namespace {

// The outline of a rectangle with shaped corners, as the sides it asks for. Corner curves are
// part of the outline where both their sides are.
QPainterPath CornerPath(const QRectF& R, qreal rx, qreal ry, TCorners Corners, TCornerType Type, TSides Sides)
{
    // Each radius is held to half the side, so that two corners cannot overlap: a width of 10
    // turns a radius of 8 into 5. The clamp needs a rectangle whose width and height are not
    // negative.
    rx = std::clamp<qreal>(rx, 0, R.width() / 2);
    ry = std::clamp<qreal>(ry, 0, R.height() / 2);
    const qreal L = R.left(), T = R.top(), Rr = R.right(), B = R.bottom();
    struct TCornerGeom {
        TCorner Corner;
        QPointF C;  // the corner point
        QPointF In;  // where the side before it ends
        QPointF Out; // where the side after it starts
    };
    // Clockwise from the top-left corner; side k runs from corner k to corner k + 1.
    const TCornerGeom g[4] = {
        {crTopLeft, {L, T}, {L, T + ry}, {L + rx, T}},
        {crTopRight, {Rr, T}, {Rr - rx, T}, {Rr, T + ry}},
        {crBottomRight, {Rr, B}, {Rr, B - ry}, {Rr - rx, B}},
        {crBottomLeft, {L, B}, {L + rx, B}, {L, B - ry}},
    };
    const TSide side[4] = {sdTop, sdRight, sdBottom, sdLeft};
    const bool shaped = rx > 0 && ry > 0;
    // Where the straight side before corner k ends, and below, where the one after it starts. Both
    // fall on the corner point itself when the corner is not asked for or a radius is zero.
    auto inPt = [&](int k) { return shaped && (Corners & g[k].Corner) ? g[k].In : g[k].C; };
    auto outPt = [&](int k) { return shaped && (Corners & g[k].Corner) ? g[k].Out : g[k].C; };
    auto addCorner = [&](QPainterPath& p, int k) {
        if (!shaped || !(Corners & g[k].Corner)) return;
        // The point opposite the corner in the rectangle spanned by the radii. For corner (0,0)
        // with a = (0,4) and b = (6,0) it is (6,4).
        const QPointF a = g[k].In, b = g[k].Out, c = g[k].C, inner = a + b - c;
        // The usual factor for drawing a quarter ellipse as one cubic curve. Pulling the control
        // points towards the corner bulges the curve outwards; pulling them towards the inner
        // point hollows it.
        constexpr qreal kappa = 0.5522847498;
        switch (Type) {
        case TCornerType::Round: p.cubicTo(a + (c - a) * kappa, b + (c - b) * kappa, b); break;
        case TCornerType::Bevel: p.lineTo(b); break;
        case TCornerType::InnerRound: p.cubicTo(a + (inner - a) * kappa, b + (inner - b) * kappa, b); break;
        case TCornerType::InnerLine:
            p.lineTo(inner);
            p.lineTo(b);
            break;
        }
    };
    QPainterPath path;
    // A full outline is one closed subpath, so it can be filled and has a proper join where it
    // starts. The open form below is meant for stroking.
    if ((Sides & AllSides) == AllSides) {
        path.moveTo(outPt(0));
        for (int k = 0; k < 4; ++k) {
            const int next = (k + 1) % 4;
            path.lineTo(inPt(next));
            addCorner(path, next);
        }
        path.closeSubpath();
        return path;
    }
    // Start after a missing side so that no run of sides wraps round the start.
    int start = 0;
    while (Sides & side[start]) ++start;
    for (int j = 1; j <= 4; ++j) {
        const int k = (start + j) % 4;
        if (!(Sides & side[k])) continue;
        const int prev = (k + 3) % 4, next = (k + 1) % 4;
        // For top and left, start is 1 (right). The left side begins a new run, goes up to the
        // top-left corner and adds its curve; the top then continues from there without a move,
        // leaving one unbroken line.
        if (!(Sides & side[prev])) path.moveTo(outPt(k)); // else the pen is already there
        path.lineTo(inPt(next));
        if (Sides & side[next]) addCorner(path, next);
    }
    return path;
}

QPen SolidPen(const QColor& C, qreal Width)
{
    // Flat caps keep an open side from reaching past its end points, and mitred joins keep square
    // corners sharp.
    return QPen(C, Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

} // namespace

void TDibCanvas::FillRect(const QRectF& Rt, TColor AColor, float AOpacity)
{
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (!P) return;
    const float s = FScale;
    const QRectF r(QPointF((Rt.left() + FOriginX) * s, (Rt.top() + FOriginY) * s),
                   QPointF((Rt.right() + FOriginX) * s, (Rt.bottom() + FOriginY) * s));
    // Shapes take their opacity from 0 to 1, straight to the painter. The canvas's text opacity
    // runs to 100 and is divided before use, so the two cannot be exchanged.
    TOpacityScope op(*P, AOpacity);
    P->fillRect(r, QColor::fromRgba(ColorToAlphaColor(AColor)));
}

void TDibCanvas::FillRect(const QRectF& Rt, float XRadius, float YRadius, TCorners Corners, TAlphaColor AColor,
                          float AOpacity, TCornerType ACornerType)
{
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (!P) return;
    const float s = FScale;
    const QRectF r(QPointF((Rt.left() + FOriginX) * s, (Rt.top() + FOriginY) * s),
                   QPointF((Rt.right() + FOriginX) * s, (Rt.bottom() + FOriginY) * s));
    TOpacityScope op(*P, AOpacity);
    P->fillPath(CornerPath(r.normalized(), XRadius * s, YRadius * s, Corners, ACornerType, AllSides),
                AlphaColor(AColor));
}

void TDibCanvas::Line(float x1, float y1, float x2, float y2, TColor AColor, float AOpacity, float ALineWidth)
{
    // The width is scaled here because the overload with a pen uses the pen as given, in device
    // pixels.
    Line(x1, y1, x2, y2, AOpacity, SolidPen(QColor::fromRgba(ColorToAlphaColor(AColor)), ALineWidth * FScale));
}

void TDibCanvas::Line(float x1, float y1, float x2, float y2, float AOpacity, const QPen& AStroke)
{
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (!P) return;
    const float s = FScale;
    TOpacityScope op(*P, AOpacity);
    P->setPen(AStroke);
    P->drawLine(QPointF((x1 + FOriginX) * s, (y1 + FOriginY) * s), QPointF((x2 + FOriginX) * s, (y2 + FOriginY) * s));
}

void TDibCanvas::Rectangle(float x1, float y1, float x2, float y2, TColor AColor, float LineWidth, float AOpacity)
{
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (!P) return;
    const float s = FScale, t = LineWidth * s;
    QRectF r = QRectF(QPointF((x1 + FOriginX) * s, (y1 + FOriginY) * s), QPointF((x2 + FOriginX) * s, (y2 + FOriginY) * s))
                   .normalized();
    // A pen paints half its width to either side of its path. Moving the path inwards by half
    // keeps the ink inside: from 0 to 10 with width 2 the path runs from 1 to 9.
    r.adjust(t / 2, t / 2, -t / 2, -t / 2);
    TOpacityScope op(*P, AOpacity);
    P->setPen(SolidPen(QColor::fromRgba(ColorToAlphaColor(AColor)), t));
    P->setBrush(Qt::NoBrush);
    P->drawRect(r);
}

void TDibCanvas::Rectangle(const QRectF& Rt, TColor AColor, float LineWidth, float AOpacity)
{
    Rectangle(float(Rt.left()), float(Rt.top()), float(Rt.right()), float(Rt.bottom()), AColor, LineWidth, AOpacity);
}

void TDibCanvas::StrokeRoundRect(const QRectF& DeviceRect, float XRadius, float YRadius, TCorners ACorners,
                                 const QPen& Pen, float AOpacity, TCornerType ACornerType, TSides ASides)
{
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (!P) return;
    const qreal t = Pen.widthF();
    // The rectangle and the pen arrive in device pixels but the radii in logical units, which are
    // scaled below. Callers must convert the first two and not the third.
    QRectF r = DeviceRect.normalized();
    r.adjust(t / 2, t / 2, -t / 2, -t / 2);
    TOpacityScope op(*P, AOpacity);
    P->setPen(Pen);
    P->setBrush(Qt::NoBrush);
    P->drawPath(CornerPath(r, XRadius * FScale, YRadius * FScale, ACorners, ACornerType, ASides));
}

void TDibCanvas::Rectangle(const QRectF& ARect, float XRadius, float YRadius, TCorners ACorners, TAlphaColor AColor,
                           int LineWidth, float AOpacity, TCornerType ACornerType)
{
    DrawRectSides(ARect, XRadius, YRadius, ACorners, AColor, AllSides, LineWidth, AOpacity, ACornerType);
}

void TDibCanvas::Rectangle(const QRectF& ARect, float XRadius, float YRadius, TCorners ACorners, const QPen& AStroke,
                           float AOpacity, TCornerType ACornerType)
{
    QPen pen(AStroke);
    pen.setWidthF(AStroke.widthF() * FScale);
    StrokeRoundRect(ScaleRectF(ARect, FScale), XRadius, YRadius, ACorners, pen, AOpacity, ACornerType, AllSides);
}

void TDibCanvas::DrawRectSides(const QRectF& ARect, float XRadius, float YRadius, TCorners ACorners,
                               TAlphaColor AColor, TSides ASides, int LineWidth, float AOpacity,
                               TCornerType ACornerType)
{
    const float s = FScale;
    const QRectF r(QPointF((ARect.left() + FOriginX) * s, (ARect.top() + FOriginY) * s),
                   QPointF((ARect.right() + FOriginX) * s, (ARect.bottom() + FOriginY) * s));
    StrokeRoundRect(r, XRadius, YRadius, ACorners, SolidPen(AlphaColor(AColor), LineWidth * s), AOpacity, ACornerType,
                    ASides);
}

void TDibCanvas::InvertRect(const QRect& Rt)
{
    if (FContext) FContext->InvertRect(Rt.translated(FOriginX, FOriginY));
}

void TDibCanvas::DrawBitmap(const QImage* Bm, float X, float Y)
{
    if (!Bm || Bm->isNull()) return;
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (!P) return;
    TOpacityScope op(*P, 1);
    // The point is taken as device pixels: neither scale nor origin is applied, and the bitmap
    // keeps its own size.
    P->drawImage(QPointF(X, Y), *Bm);
}

void TDibCanvas::DrawBitmap(const QImage* ABitmap, const QRectF& SourceRect, const QRectF& DesRect, float AOpacity)
{
    if (!ABitmap || ABitmap->isNull()) return;
    TPass pass(FContext);
    QPainter* P = pass.Painter();
    if (!P) return;
    TOpacityScope op(*P, AOpacity);
    // The smoothing hint is saved and put back, so the stretched bitmap does not change how later
    // ones are drawn on the same painter.
    const bool smooth = P->testRenderHint(QPainter::SmoothPixmapTransform);
    P->setRenderHint(QPainter::SmoothPixmapTransform, true);
    P->drawImage(ScaleRectF(DesRect, FScale), *ABitmap, SourceRect);
    P->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void TDibCanvas::DrawBitmap(const QImage* ABitmap, const QRectF& DesRect, float AOpacity)
{
    if (!ABitmap || ABitmap->isNull()) return;
    DrawBitmap(ABitmap, QRectF(ABitmap->rect()), DesRect, AOpacity);
}

// ---- formatted text ---------------------------------------------------------------------------------

namespace {

// An equation lays itself out with the canvas font and alignment; the text around it goes on with
// its own.
class TCanvasTextScope {
public:
    explicit TCanvasTextScope(TDibCanvas& ACanvas)
        : FCanvas(ACanvas), FFont(ACanvas.Font()), FAlign(ACanvas.TextAlignment()), FColor(ACanvas.TextColor()),
          FScript(ACanvas.ScriptMode())
    {
    }
    ~TCanvasTextScope()
    {
        // Font and script mode are compared first because their setters select a font anew. In the
        // common case where the equation left them alone, this costs nothing.
        if (FCanvas.Font() != FFont) FCanvas.SetFont(FFont);
        if (FCanvas.ScriptMode() != FScript) FCanvas.SetScriptMode(FScript);
        FCanvas.SetTextAlignment(FAlign);
        if (FCanvas.TextColor() != FColor) FCanvas.SetTextColor(FColor);
    }
    TCanvasTextScope(const TCanvasTextScope&) = delete;
    TCanvasTextScope& operator=(const TCanvasTextScope&) = delete;

private:
    TDibCanvas& FCanvas;
    QFont FFont;
    TDibFontDrawTextOptions FAlign;
    TColor FColor;
    int FScript;
};

// Exercise data writes these texts: one that does not read as an equation gives none.
std::unique_ptr<TEquation> ImportInlineEquation(const QString& AText)
{
    auto eq = std::make_unique<TEquation>();
    int index = 0;
    if (!eq->ImportFrom(AText, index)) return nullptr;
    return eq;
}

} // namespace

// Derives the mark from the colour in use. The line methods call it at their start, so a mark that
// was opened on one line is still known as open on the next.
int TDibCanvas::MarkStateOf(TColor AColor) const
{
    if (AColor == RedTextColor) return 1;
    if (AColor == VioletTextColor) return 3;
    return 0;
}

// Enters with i on the code letter and returns the index of the last character consumed, so the
// caller's loop steps past it. n is the bound of the text. Unknown letters are consumed without
// effect.
int TDibCanvas::ApplyMarkupCode(const QChar* p, int i, int n)
{
    const char16_t c = QChar::toUpper(p[i].unicode());
    auto toggleStyle = [&](TFontStyles bit) { SetFontStyle(TFontStyles(FontStyle() ^ bit)); };
    auto mark = [&](int state, TColor color) {
        // A second code of the same kind ends the mark, going back to DefaultColor with all styles
        // off. Opening one sets bold alone, so italic or underline from earlier codes does not
        // survive it.
        if (FMarkState == state) {
            FMarkState = 0;
            SetTextColor(DefaultColor);
            SetFontStyle(0);
        } else {
            FMarkState = state;
            SetTextColor(color);
            SetFontStyle(fsBold);
        }
    };
    switch (c) {
    case u'-': SetScriptMode(FScriptMode == 1 ? 0 : 1); break;
    case u'_': SetScriptMode(FScriptMode == -1 ? 0 : -1); break;
    case u'0': SetScriptMode(0); break;
    case u'B': toggleStyle(fsBold); break;
    case u'I': toggleStyle(fsItalic); break;
    case u'U': toggleStyle(fsUnderline); break;
    case u'C': {
        // A colour cut short by the end of the text is consumed and changes nothing.
        if (n - (i + 1) < 6) return n - 1;
        const TColor color = HexTextToColor(QString(p + i + 1, 6));
        // A colour value of 0 stands for the default colour, so "~C000000" ends a coloured passage
        // and does not ask for black.
        SetTextColor(color == 0 ? DefaultColor : color);
        return i + 6;
    }
    case u'M': mark(1, RedTextColor); break;
    case u'N': mark(3, VioletTextColor); break;
    case u'P': {
        // Up to two letters follow, as in "~PCF", which sets GlobalAlign and GlobalIndent to 1. At
        // the end of the text last falls back to i, and letters that are not listed are consumed
        // all the same.
        const int last = std::min(i + 2, n - 1);
        if (last >= i + 1) {
            switch (QChar::toUpper(p[i + 1].unicode())) {
            case u'C': GlobalAlign = 1; break;
            case u'J': GlobalAlign = 3; break;
            case u'L': GlobalAlign = 0; break;
            case u'R': GlobalAlign = 2; break;
            default: break;
            }
        }
        if (last >= i + 2) {
            switch (QChar::toUpper(p[i + 2].unicode())) {
            case u'F': GlobalIndent = 1; break;
            case u'H': GlobalIndent = 2; break;
            case u'N': GlobalIndent = 0; break;
            default: break;
            }
        }
        return last;
    }
    case u'Y':
        // The code is a toggle: a family other than the base one returns to the base, so a second
        // "~Y" ends the Symbol passage.
        SetFontFamily(FFont.family() == FMarkupBaseFamily ? QStringLiteral("Symbol") : FMarkupBaseFamily);
        break;
    default: break;
    }
    return i;
}

QString TDibCanvas::InlineEquationText(const QChar* p, int& i, int n)
{
    QString text;
    int j = i + 1;
    for (; j < n; ++j) {
        if (p[j] != u'~') {
            text += p[j];
            continue;
        }
        // Only a small "e" closes, though a capital may open. For "~Ea+b~e" the walk enters with i
        // at 1, returns "a+b" and leaves i at 6, on the closing letter. Another "~" inside is
        // dropped from the text.
        if (j + 1 < n && p[j + 1] == u'e') {
            i = j + 1;
            return text;
        }
    }
    // No closing "~e": the equation takes the rest, and the walk goes on at the bound.
    i = n - 1;
    return text;
}

void TDibCanvas::MeasureInlineEquation(const QChar* p, int& i, int n, int ASize, float& AWidth, TFormatLine& ALine)
{
    AWidth = 0;
    // Extracting the text moves i past the equation, so the walk goes on behind it even when the
    // text does not import and the width stays 0.
    const std::unique_ptr<TEquation> eq = ImportInlineEquation(InlineEquationText(p, i, n));
    if (!eq) return;
    const float s = FScale;
    TCanvasTextScope scope(*this);
    eq->SetFontSize(float(ASize));
    eq->UpdateSpacing(SpaceWidth());
    eq->Invalidate(this);
    AWidth = eq->Width() * s;
    // The line is enlarged where the equation needs it but not reduced. Height and part above the
    // baseline are raised separately, both in device pixels.
    if (eq->Height() * s > float(ALine.Height)) ALine.Height = RoundInt(eq->Height() * s);
    if (eq->AboveHeight() * s > float(ALine.Baseline)) ALine.Baseline = RoundInt(eq->AboveHeight() * s);
}

float TDibCanvas::DrawInlineEquation(float x, float y, const QChar* p, int& i, int n, int ASize, bool MeasureOnly)
{
    const std::unique_ptr<TEquation> eq = ImportInlineEquation(InlineEquationText(p, i, n));
    if (!eq) return 0;
    const float s = FScale;
    TCanvasTextScope scope(*this);
    eq->SetColor(FTextColor);
    eq->SetTextColor(FTextColor);
    // x and y come in device pixels, with y on the baseline of the line, and the equation draws
    // through the canvas in logical units.
    eq->SetBasePoint(QPointF(x / s, y / s));
    eq->UpdateSpacing(SpaceWidth());
    eq->SetFontSize(float(ASize));
    eq->Invalidate(this);
    if (!MeasureOnly) eq->Draw(this);
    return eq->Width() * s;
}

TDibCanvas::TFormatState TDibCanvas::SaveFormatState() const
{
    return TFormatState{FTextColor, FFont, FScriptMode};
}

void TDibCanvas::RestoreFormatState(const TFormatState& S)
{
    SetTextColor(S.TextColor);
    // The fields are set directly so that FontChanged runs once, with font and script mode both in
    // place, and not once for each.
    FFont = S.Font;
    FScriptMode = S.ScriptMode;
    FontChanged();
}

TDibCanvas::TFormatLine TDibCanvas::MeasureFormatLine(const QChar* p, float L, float R, bool W)
{
    if (FScriptMode != 0) SetScriptMode(0);
    FMarkState = MarkStateOf(FTextColor);
    const int eqSize = RoundBounded<int>(std::trunc(FFont.pointSizeF()));
    const float s = FScale;
    TFormatLine line;
    line.Height = RoundInt(LineHeight() * s);
    line.Baseline = FBaseline;
    const int n = CharsBeforeNul(p, std::numeric_limits<int>::max());
    if (n == 0) return line;
    const float sp = FSpaceWidth;
    float x = L;
    QString word; // the pending word
    QChar prev;
    auto measureWord = [&] {
        const float ww = word.isEmpty() ? 0 : TextWidth(word) * s;
        word.clear();
        return ww;
    };
    // Runs up to and including n, so the closing NUL passes through the branch that adds the last
    // word.
    for (int i = 0; i <= n; ++i) {
        const QChar c = p[i];
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'/' || u == u'\\') {
            const float ww = measureWord();
            // Count moves just past a break once the word before it fits; stopping here leaves the
            // line ending at the last good break. If the first word is already too wide, Count
            // stays 0 and DrawFormatText stops.
            if (W && x + ww > R) break;
            x += ww + sp;
            line.Width += ww + sp;
            line.Count = i + 1;
            prev = c;
        } else if (u == u'-' || u == 0x2013 || u == 0x2014) {
            word += c;
            // A line may break behind a dash, so "well-known" can leave "well-" on the line. After
            // a blank the dash belongs to what follows, as in " -5", and gives no break.
            if (prev != u' ') {
                const float ww = measureWord();
                if (W && x + ww > R) break;
                x += ww;
                line.Width += ww;
                line.Count = i + 1;
            }
            prev = c;
        } else if (u == 0 || u == u'\r') {
            const float ww = measureWord();
            if (!W) {
                line.Width += ww;
            } else if (x + ww <= R) {
                line.Width += ww;
                // CR LF is consumed as one break. At the end of the text the count includes the
                // NUL, which DrawFormatLine stops at, and EndKind 2 tells DrawFormatText that
                // nothing follows.
                line.Count = (u == u'\r' && p[i + 1] == u'\n') ? i + 2 : i + 1;
                line.EndKind = u == 0 ? 2 : 1;
            }
            break;
        } else if (u == u'\t') {
            x += measureWord();
            // Tab stops lie every 48 device pixels, counted from 0 and not from the left edge.
            // From 50 the text goes on at 96, and from exactly 48 also at 96, so a tab moves at
            // least one pixel.
            x = (std::trunc(x / 48) + 1) * 48;
            line.Width = x - L;
            prev = QChar(u' ');
        } else if (u == u'~') {
            const float ww = measureWord();
            if (i + 1 >= n) { // a "~" closing the text is nothing; the NUL still ends the line
                if (W && x + ww > R) break;
                x += ww;
                line.Width += ww;
                continue;
            }
            ++i;
            const char16_t code = p[i].unicode();
            // "~/" and "~\" end the line by force. The count includes the code, so the next line
            // starts behind it, and EndKind stays 0 because the text goes on.
            if (code == u'/' || code == u'\\') {
                if (!W || x + ww <= R) line.Width += ww;
                if (W && x + ww <= R) line.Count = i + 1;
                break;
            }
            if (W && x + ww > R) break;
            x += ww;
            line.Width += ww;
            if (code == u'E' || code == u'e') {
                // i stands on the code letter, so this counts the characters before the "~". If
                // the equation does not fit, the line ends there and the equation opens the next
                // one.
                line.Count = i - 1;
                float ew = 0;
                // The equation grows a copy. Its height and baseline are taken over only when it
                // stays on this line; otherwise they would stretch a line it is not part of.
                TFormatLine grown = line;
                MeasureInlineEquation(p, i, n, eqSize, ew, grown);
                if (W && x + ew > R) break;
                x += ew;
                line.Width += ew;
                line.Height = grown.Height;
                line.Baseline = grown.Baseline;
                line.Count = i + 1;
            } else {
                // The code acts on the canvas at once, so the words that follow are measured in
                // their real style. A caller that goes on to draw must restore the state first.
                i = ApplyMarkupCode(p, i, n);
            }
        } else {
            word += c;
            prev = c;
        }
    }
    return line;
}

void TDibCanvas::DrawFormatLine(float x, float y, const QChar* p, int Count, int LineBaseline, bool MeasureOnly)
{
    SetTextJustification(0, 0);
    FMarkState = MarkStateOf(FTextColor);
    const float size = float(RoundInt(FFont.pointSizeF()));
    if (Count <= 0) return;
    const float s = FScale;
    // Runs are placed on a common baseline, so changes of font or size within the line do not move
    // them up or down. y becomes the baseline by adding LineBaseline below.
    FTextAlign = TDibFontDrawTextOptions{dtoLeft, dtoBaseline};
    y += LineBaseline;
    QString run;
    // A run is text in one style. It must be put out before a code changes the font or colour, and
    // it moves x by its width even when nothing is drawn.
    auto flush = [&] {
        if (run.isEmpty()) return;
        const float adv = MeasureOnly ? TextWidth(run) : TextOut(x / s, y / s, run);
        x += adv * s;
        run.clear();
    };
    for (int i = 0; i < Count; ++i) {
        const char16_t u = p[i].unicode();
        // Count takes in the line end, a NUL or a CR, which is not to be drawn.
        if (u == 0 || u == u'\r') break;
        if (u == u'\t') {
            flush();
            x = (std::trunc(x / 48) + 1) * 48;
        } else if (u == u'~') {
            flush();
            if (i + 1 >= Count) break;
            ++i;
            const char16_t code = p[i].unicode();
            // The equation moves i to its closing letter itself and returns a width in device
            // pixels, whereas ApplyMarkupCode returns the new index.
            if (code == u'E' || code == u'e') x += DrawInlineEquation(x, y, p, i, Count, int(size), MeasureOnly);
            else i = ApplyMarkupCode(p, i, Count);
        } else {
            run += p[i];
        }
    }
    flush();
    if (FFont.pointSizeF() != size) SetFontSize(size);
    FTextAlign = TDibFontDrawTextOptions{dtoTop};
}

float TDibCanvas::DrawFormatText(QRectF& ARt, const QString& AText, TDibFontDrawTextOptions Flag, int* EndLineWidth)
{
    return DrawFormatText(ARt, AText.constData(), Flag, EndLineWidth);
}

float TDibCanvas::DrawFormatText(QRectF& ARt, const QChar* p, TDibFontDrawTextOptions Flag, int* EndLineWidth)
{
    static const QChar empty[1] = {QChar()};
    // A null pointer is treated as an empty text, which still measures one line in height.
    if (!p) p = empty;
    SetTextColor(FTextColor);
    const float s = FScale;
    const float L = float(ARt.left() * s), T = float(ARt.top() * s);
    const float R = float(ARt.right() * s), B = float(ARt.bottom() * s);
    const float boxWidth = R - L, boxHeight = B - T;
    SetTextJustification(0, 0);
    if (FontStyle() != 0) SetFontStyle(0);
    if (FScriptMode != 0) SetScriptMode(0);
    // The colour in use at the call is what the markup codes return to. It is recorded before any
    // code has run, as are the base family and size.
    DefaultColor = FTextColor;
    const QString baseFamily = FFont.family();
    FMarkupBaseFamily = baseFamily;
    const qreal baseSize = FFont.pointSizeF();
    const bool calc = Flag.Contains(dtoCalculate);

    auto lineX = [&](float w) {
        // Centring is tested before right alignment, so it wins when both flags are set. The
        // offset may be negative for a line wider than the box.
        if (Flag.Contains(dtoCenter)) return L + (boxWidth - w) / 2;
        if (Flag.Contains(dtoRight)) return R - w;
        return L;
    };
    float rectRight = R;
    float result;
    if (!Flag.Contains(dtoWordBreak)) {
        const TFormatState state = SaveFormatState();
        const TFormatLine line = MeasureFormatLine(p, L, R, false);
        // Measuring has run the codes of the text and changed colour, font and script mode.
        // Drawing runs them again and must start from the same point.
        RestoreFormatState(state);
        float x;
        if (calc) {
            x = L;
            rectRight = L + line.Width;
        } else {
            x = lineX(line.Width);
            float top = T;
            if (Flag.Contains(dtoVCenter)) top = T + (boxHeight - line.Height) / 2;
            else if (Flag.Contains(dtoBottom)) top = B - line.Height;
            DrawFormatLine(x, top, p, CharsBeforeNul(p, std::numeric_limits<int>::max()), line.Baseline, false);
        }
        // Receives the right edge of the last line in logical units, including its left offset,
        // and not the bare width.
        if (EndLineWidth) *EndLineWidth = RoundInt((x + line.Width) / s);
        result = line.Height / s;
    } else {
        float total = 0, widest = 0, top = T;
        const QChar* pos = p;
        while (true) {
            std::optional<TFormatState> state;
            // When drawing follows, the measuring is undone and the drawing leaves the codes'
            // effect for the next line. When only calculating, nothing is drawn, so the measuring
            // itself must carry the state forward.
            if (!calc) state = SaveFormatState();
            const TFormatLine line = MeasureFormatLine(pos, L, R, true);
            widest = std::max(widest, line.Width);
            if (state) RestoreFormatState(*state);
            if (line.Count > 0) {
                const float x = lineX(line.Width);
                if (EndLineWidth) *EndLineWidth = RoundInt((x + line.Width) / s);
                if (!calc) DrawFormatLine(x, top, pos, line.Count, line.Baseline, false);
            }
            // Added before the test for an empty line, so a text of "a" and CR LF counts two
            // lines: the second has Count 0 but keeps its height.
            total += line.Height;
            pos += line.Count;
            if (line.Count == 0) break;
            top += line.Height;
            if (line.EndKind == 2) break;
        }
        if (calc) rectRight = L + widest;
        result = total / s;
    }
    if (FScriptMode != 0) SetScriptMode(0);
    if (FFont.family() != baseFamily || FFont.pointSizeF() != baseSize) {
        // Codes may have changed family or size, so both return to their values at the call, set
        // together for one font selection.
        FFont.setFamily(baseFamily);
        FFont.setPointSizeF(baseSize);
        FontChanged();
    }
    // A calculation hands its result back through the rectangle: the top-left corner stays, the
    // right edge follows the widest line and the bottom follows the total height.
    if (calc) ARt = QRectF(QPointF(ARt.left(), ARt.top()), QPointF(rectRight / s, ARt.top() + result));
    return result;
}

} // namespace pimoli
