// Text canvas: text and simple shapes in logical units over an off-screen drawing context, with
// bitmap fonts or the vector text layout.
#pragma once

#include "canvas/CanvasTypes.h"
#include "core/DibFont.h"
#include "core/GeneralTypes.h"
#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Font styles as a set (bit masks), read from and written to a QFont.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;
TFontStyles FontStyles(const QFont& AFont);
void SetFontStyles(QFont& AFont, TFontStyles AStyles);


class TCanvasTextLayout;

// The drawing surface of scenes, equations, documents and exercises.
//
// Units: a logical coordinate v becomes the device pixel (v + origin) * ScaleFactor(); text
// widths and heights are returned in logical units. The operations that differ say so.
// Text goes through bitmap fonts of the global registry when UseDibFont() is on and the registry
// has the font, else through the vector text layout (Qt's QTextLayout). Shapes and text are drawn
// under the identity transform of the context painter, opening a pass of their own when the
// caller has not begun one.
class TDibCanvas : public TObject {
public:
    explicit TDibCanvas(TCanvasQuality AQuality = TCanvasQuality::HighQuality);
    // The owned context draws into ABitmap, which stays the caller's.
    static std::unique_ptr<TDibCanvas> CreateFromBitmap(QImage* ABitmap,
                                                        TCanvasQuality AQuality = TCanvasQuality::HighQuality);
    ~TDibCanvas() override;
    TDibCanvas(const TDibCanvas&) = delete;
    TDibCanvas& operator=(const TDibCanvas&) = delete;

    // ---- surface ----
    TXQDibContext* Context() const { return FContext; }
    QPainter* Canvas() const { return FContext ? FContext->Canvas() : nullptr; }
    QImage* Bitmap() const { return FContext ? FContext->Bitmap() : nullptr; }
    // The context draws into Value (borrowed); the canvas size follows it.
    void SetBitmap(QImage* Value);
    // Sizes below 1 become 20 and sizes of 4096 or more become 4096; a new owned context.
    void SetCanvasSize(int AWidth, int AHeight);
    static constexpr int MaxCanvasDimension = MaxPictureSide;
    // The size SetCanvasSize makes of a requested one.
    static int ClampCanvasDimension(int Value) { return Value < 1 ? 20 : std::min(Value, MaxCanvasDimension); }
    // Draws into AContext (borrowed) from now on; null leaves the canvas without a context.
    void SetCanvasContext(TXQDibContext* AContext);
    int CanvasWidth() const { return FCanvasWidth; }
    int CanvasHeight() const { return FCanvasHeight; }
    QRectF CanvasRect() const { return FCanvasRect; }
    float Width() const { return float(FCanvasWidth) / FScale; }
    float Height() const { return float(FCanvasHeight) / FScale; }
    void Clear();
    bool BeginScene();
    void EndScene();
    void Draw(QPainter& ACanvas, float X, float Y, float AOpacity);
    void DrawStretchOn(QPainter& ACanvas, float X, float Y, float W, float H, float AOpacity);
    void ScrollContent(int dx, int dy); // logical units
    void SetViewPort(int ox, int oy);
    int OriginX() const { return FOriginX; }
    int OriginY() const { return FOriginY; }
    void SetOriginX(int Value) { FOriginX = Value; }
    void SetOriginY(int Value) { FOriginY = Value; }
    float ScaleFactor() const { return FScale; }
    void SetScaleFactor(float Value);
    // Back to DefaultScaleFactor without choosing fonts again.
    void ResetToDefaultScale() { FScale = DefaultScaleFactor; }

    // ---- font and colour ----
    // Every change of the font chooses the fonts again (size in points, family, styles).
    const QFont& Font() const { return FFont; }
    void SetFont(const QFont& Value);
    void SetFontFamily(const QString& Value);
    void SetFontSize(float Value);
    void SetFontStyle(TFontStyles Value);
    TFontStyles FontStyle() const { return FontStyles(FFont); }
    bool UseDibFont() const { return FUseDibFont; }
    void SetUseDibFont(bool Value);
    TDibFont* DibFont() const { return FCurrentDibFont; }
    // An outside font (borrowed); null returns to the regular registry font.
    void SetDibFont(TDibFont* Value);
    void RejectExternalDibFont();
    void UpdateFont() { FontChanged(); }
    int ScriptMode() const { return FScriptMode; }
    void SetScriptMode(int Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    TDibFontDrawTextOptions TextAlignment() const { return FTextAlign; }
    void SetTextAlignment(TDibFontDrawTextOptions Value) { FTextAlign = Value; }
    TColor BackColor() const { return FBkColor; }
    void SetBackColor(TColor Value) { FBkColor = Value; }
    uint32_t BkMode() const { return FBkMode; }
    void SetBkMode(uint32_t Value) { FBkMode = Value; }
    uint16_t Opacity() const { return FOpacity; }
    void SetOpacity(uint16_t Value) { FOpacity = Value; }
    int Baseline() const { return FBaseline; } // device pixels
    float BaselineLocal() const { return float(FBaseline) / FScale; }
    float SpaceWidth() const { return FSpaceWidth / FScale; }
    float LineHeight();
    void SetSpecialDibTextColor(TColor NColor, TColor MColor);
    // The font the text layout draws with (its pixel size already scaled).
    QFont LayoutFont() const;

    // ---- text ----
    float TextWidth(const QString& AText);
    float TextWidth(const QChar* AText, int ACount);
    float TextHeight();
    float TextOut(float X, float Y, const QString& AText);
    float TextOut(float X, float Y, const QChar* AText, int ACount);
    float TextOut(QPainter& ACanvas, float X, float Y, const QString& AText);
    float DrawText(const QRectF& Rt, const QString& AText, TDibFontDrawTextOptions Flag);
    // Always breaks words, keeps the layout's vertical alignment and always draws.
    float DrawText(const QRectF& Rt, const QChar* AText, int ACount, TDibFontDrawTextOptions Flag);
    float CalcText(const QRectF& Rt, const QChar* st, uint32_t Len);
    float AdvTextOut(float X, float Y, const QChar* st, int Count, uint16_t AUStyle, TColor AUColor,
                     uint16_t AStrike, TColor AStrikeColor);
    // Formatted text, p NUL-terminated, with "~" codes and inline equations. Bold, italic,
    // underline, colour and the paragraph settings stay as the codes left them.
    float DrawFormatText(QRectF& ARt, const QChar* p, TDibFontDrawTextOptions Flag, int* EndLineWidth);
    float DrawFormatText(QRectF& ARt, const QString& AText, TDibFontDrawTextOptions Flag, int* EndLineWidth);
    void SetTextJustification(int jaWidth, int BreakCount);
    const TTextJustificationInfo& Justification() const { return FJustify; }
    static uint16_t ComputeBreakWord(const QChar* p, uint16_t Len);
    void SetJustifyForLine(const QChar* AText, int Count, int AWidth);
    void SetJustifyForLine(const QString& AText, int AWidth);
    void DrawJustifyText(const QChar* AText, int Count, QPoint pt, int AWidth);
    void DrawJustifyText(const QString& AText, QPoint pt, int AWidth);
    float DoDrawJustifyText(float x, float y, const QChar* AText, int Count); // device pixels
    static bool IsChineseChar(QChar ch) { return ch.unicode() >= 0x3000 && ch.unicode() <= 0xFA2D; }

    // ---- shapes and bitmaps ----
    // TColor colours are turned into opaque colours; TAlphaColor ones are used as they are.
    // Opacities are fractions 0..1.
    void FillRect(const QRectF& Rt, TColor AColor, float AOpacity);
    void FillRect(const QRectF& Rt, float XRadius, float YRadius, TCorners Corners, TAlphaColor AColor,
                  float AOpacity, TCornerType ACornerType = TCornerType::Round);
    void Line(float x1, float y1, float x2, float y2, TColor AColor, float AOpacity, float ALineWidth);
    // AStroke as it is: its width is in device pixels.
    void Line(float x1, float y1, float x2, float y2, float AOpacity, const QPen& AStroke);
    // The stroke lies inside the rectangle.
    void Rectangle(float x1, float y1, float x2, float y2, TColor AColor, float LineWidth, float AOpacity);
    void Rectangle(const QRectF& Rt, TColor AColor, float LineWidth, float AOpacity);
    void Rectangle(const QRectF& ARect, float XRadius, float YRadius, TCorners ACorners, TAlphaColor AColor,
                   int LineWidth, float AOpacity, TCornerType ACornerType);
    // Scale only, no origin; AStroke's width is multiplied by ScaleFactor().
    void Rectangle(const QRectF& ARect, float XRadius, float YRadius, TCorners ACorners, const QPen& AStroke,
                   float AOpacity, TCornerType ACornerType);
    void DrawRectSides(const QRectF& ARect, float XRadius, float YRadius, TCorners ACorners, TAlphaColor AColor,
                       TSides ASides, int LineWidth, float AOpacity, TCornerType ACornerType);
    void InvertRect(const QRect& Rt); // origin only
    // Device pixels: the whole bitmap at its own size, neither origin nor scale.
    void DrawBitmap(const QImage* Bm, float X, float Y);
    // Destination scaled, no origin; source in bitmap pixels.
    void DrawBitmap(const QImage* ABitmap, const QRectF& SourceRect, const QRectF& DesRect, float AOpacity);
    void DrawBitmap(const QImage* ABitmap, const QRectF& DesRect, float AOpacity);

    // ---- state for users and for the formatted text ----
    TColor VioletTextColor = 0x009400BE;
    TColor RedTextColor = 0x000036C2;
    TColor DefaultColor = 0;
    uint8_t GlobalAlign = 0;  // 0 left, 1 centre, 2 right, 3 justified
    uint8_t GlobalIndent = 0; // 0 none, 1 first line, 2 hanging
    int PenWidth = 0;         // for users; not read by the canvas
    uint32_t Color = 0xFFFFFF; // for users; not read by the canvas
    bool Shadow = false;
    TColor ShadowColor = 0x000000;
    bool Outline = false;
    TColor OutlineColor = 0xFFFFFF;
    bool UsingExternalDibFont = false;

private:
    class TJustifyScope;
    struct TFormatLine {
        int Count = 0;
        float Width = 0;  // device pixels
        int Height = 0;
        int Baseline = 0;
        int EndKind = 0; // 2 end of text, 1 CR, 0 otherwise
    };
    struct TFormatState {
        TColor TextColor;
        QFont Font;
        int ScriptMode;
    };

    void FontChanged();
    void SelectDibFont();
    void ReleaseDibFonts();
    void SelectLayoutFont();
    bool UsingDibFontNow() const { return FUseDibFont && FCurrentDibFont; }
    void PrepareDibFont(TDibFont& F); // the drawing settings every bitmap-font draw hands over
    int ScriptShift() const;
    void AdoptContextSize();
    float LayoutTextWidth(const QChar* AText, int ACount);
    float JustifiedTextWidth(const QChar* AText, int ACount);
    float TextOutOn(QPainter* ACanvas, float X, float Y, const QChar* AText, int ACount);
    float DrawTextIn(const QRectF& Rt, const QChar* AText, int ACount, TDibFontDrawTextOptions Flag,
                     bool BufferForm);
    void StrokeRoundRect(const QRectF& DeviceRect, float XRadius, float YRadius, TCorners ACorners,
                         const QPen& Pen, float AOpacity, TCornerType ACornerType, TSides ASides);

    // Formatted text. Each "~" is followed by one code character (ApplyMarkupCode); "~E" opens an
    // inline equation in the equation text form, closed by "~e". n bounds every walk: codes never
    // read past it.
    int ApplyMarkupCode(const QChar* p, int i, int n);
    int MarkStateOf(TColor AColor) const;
    // The equation text after the "E" at p[i]; i ends on the closing "e" (or before the bound).
    static QString InlineEquationText(const QChar* p, int& i, int n);
    void MeasureInlineEquation(const QChar* p, int& i, int n, int ASize, float& AWidth, TFormatLine& ALine);
    float DrawInlineEquation(float x, float y, const QChar* p, int& i, int n, int ASize, bool MeasureOnly);
    TFormatState SaveFormatState() const;
    void RestoreFormatState(const TFormatState& S);
    TFormatLine MeasureFormatLine(const QChar* p, float L, float R, bool W);
    void DrawFormatLine(float x, float y, const QChar* p, int Count, int LineBaseline, bool MeasureOnly);

    [[maybe_unused]] TCanvasQuality FQuality; // kept as given; resized contexts are always HighQuality
    bool FOwnContext = false;
    bool FUseDibFont = false;
    TXQDibContext* FContext = nullptr;
    std::unique_ptr<TCanvasTextLayout> FTextLayout;
    float FSpaceWidth = 0;
    float FScale = DefaultScaleFactor;
    int FBaseline = 0;
    TDibFont* FDFRegular = nullptr;
    TDibFont* FDFBold = nullptr;
    TDibFont* FDFItalic = nullptr;
    TDibFont* FDFBoldItalic = nullptr;
    TDibFont* FCurrentDibFont = nullptr;
    QFont FFont;
    TColor FTextColor = 0;
    TDibFontDrawTextOptions FTextAlign{dtoLeft};
    TColor FBkColor = 0xFFFFFF;
    uint32_t FBkMode = 0;
    uint16_t FOpacity = 100;
    int FOriginX = 0;
    int FOriginY = 0;
    int FCanvasWidth = 0;
    int FCanvasHeight = 0;
    QRectF FCanvasRect;
    int FCurrentFontSize = 0;
    QString FCurrentFontName;
    TFontStyles FCurrentFontStyle = 0;
    int FScriptMode = 0;
    int FMarkState = 0;        // 0 none, 1 red mark, 3 violet mark
    QString FMarkupBaseFamily; // the family at the start of DrawFormatText
    TTextJustificationInfo FJustify;
};

} // namespace pimoli
