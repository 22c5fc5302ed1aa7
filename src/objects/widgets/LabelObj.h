// The label object (scene type 30): a text or a number drawn with a system font through its own
// text canvas, or with the bitmap font of a bitmap-font object found by name; outlined, shadowed,
// wrapped, sized to its text, with simple fractions, a box, and per-frame rotation and movement.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"
#include "objects/widgets/TalvoDibFont.h"

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TDibCanvas;
class TDibFont;
class TDibFontDrawTextOptions;

// Everything the label keeps is in the base record's property text: after the base lines (the
// text under "Text") 46 lines, in this order (read default for a value that is not a number):
//   AlphaSens, Value (0), UseDibFont, UseValue, Fontname, FontSize (10), Bold, Italic, Underline,
//   FontColor, SelColor, Outline, OColor, Shadow, SColor, SOffset (2), SOpacity (75), Align (0),
//   VAlign (0), DecimalSepChar, DX (0), DY (0), Region, CenterX (0.5), CenterY (0.5), Angle (1),
//   DAngle (1), Rocking, MinAngle (0), MaxAngle (0), ScaleX (1), ScaleY (1), Proportional, Skew,
//   Orient (0), SkewDis (0), AutoSize, WrapText, Fill, FillColor, BorderSize (0), BorderColor,
//   RoundSize (0), AutoScale (1), UseFraction, LineWidth (2)
// Booleans "1"/"0", floats with two decimals, colours "$00BBGGRR", the region four floats.
// Nothing is appended after the base record.
//
// Two drawing modes: short bitmap-font texts without transforms are drawn straight into the
// scene every frame; everything else is rendered into the label's own picture on every change
// and that picture is drawn each frame.
class TXQObjLabel : public TXQObjBase, public IXQTextFontKind {
public:
    static constexpr uint8_t LabelStyle = 30;

    TXQObjLabel();
    ~TXQObjLabel() override;

    // ---- settings ----
    // The bitmap font for this use, read from its lender each time.
    TDibFont* Font() const { return FFont.Get(FParent); }
    double Value() const { return FValue; }
    void SetValue(double AValue);
    bool UseDibFont() const { return FUseDibFont; }
    void SetUseDibFont(bool AValue);
    bool UseValue() const { return FUseValue; }
    void SetUseValue(bool AValue);
    const QString& FontName() const { return FFontName; }
    void SetFontName(const QString& AValue);
    int FontSize() const { return FFontSize; }
    void SetFontSize(int AValue);
    bool FontBold() const { return FFontBold; }
    void SetFontBold(bool AValue);
    bool FontItalic() const { return FFontItalic; }
    void SetFontItalic(bool AValue);
    bool FontUnderline() const { return FFontUnderline; }
    void SetFontUnderline(bool AValue);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor AValue);
    TColor SelColor() const { return FSelColor; }
    TColor CurrentColor() const { return FCurrentColor; }
    bool Outline() const { return FOutline; }
    void SetOutline(bool AValue);
    TColor OutlineColor() const { return FOutColor; }
    void SetOutlineColor(TColor AValue);
    bool Shadow() const { return FShadow; }
    void SetShadow(bool AValue);
    TColor ShadowColor() const { return FShadColor; }
    void SetShadowColor(TColor AValue);
    int ShadowOffset() const { return FShadOffs; }
    void SetShadowOffset(int AValue);
    int ShadowOpacity() const { return FShadOpacity; }
    void SetShadowOpacity(int AValue);
    int Alignment() const { return FAlign; }
    void SetAlignment(int AValue);
    int VerticalAlign() const { return FVAlign; }
    void SetVerticalAlign(int AValue);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);
    bool WrapText() const { return FWrapText; }
    void SetWrapText(bool AValue);
    bool AlphaSensitive() const { return FAlphaSensitive; }
    bool UseFraction() const { return FUseFraction; }
    void SetUseFraction(bool AValue);
    int LineWidth() const { return FLineWidth; }
    void SetLineWidth(int AValue);
    float Dx() const { return FDx; }
    float Dy() const { return FDy; }
    const TRectSides& Region() const { return FRegion; }
    QPointF CenterPos() const { return FCenter; }
    void SetCenterX(float AValue);
    void SetCenterY(float AValue);
    float Angle() const { return FAngle; }
    void SetAngle(float AValue);
    bool Skew() const { return FSkew; }
    void SetSkew(bool AValue);
    int SkewOrientation() const { return FSkewOrient; }
    void SetSkewOrientation(int AValue);
    float SkewDistance() const { return FSkewDistance; }
    void SetSkewDistance(float AValue);
    float DAngle() const { return FDelta; }
    bool Rocking() const { return FRocking; }
    float MinAngle() const { return FMinAngle; }
    float MaxAngle() const { return FMaxAngle; }
    float ScaleX() const { return FScaleX; }
    void SetScaleX(float AValue);
    float ScaleY() const { return FScaleY; }
    void SetScaleY(float AValue);
    bool Proportional() const { return FProportional; }
    float AutoScale() const { return FAutoScale; }
    const QString& DecimalSepChar() const { return FDecimalSepChar; }
    void SetDecimalSepChar(const QString& AValue);
    int Ascent() const { return FAscent; }
    QRectF SensRegion() const { return FSensRegion; }
    bool Fill() const { return FFill; }
    void SetFill(bool AValue);
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor AValue);
    int BorderSize() const { return FBorderSize; }
    void SetBorderSize(int AValue);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor AValue);
    int RoundSize() const { return FRoundSize; }
    void SetRoundSize(int AValue);

    // ---- layout and drawing ----
    QString ShownText() const;    // the value when UseValue, else the text
    bool CanDrawDirect() const;
    bool DrawsDirect() const { return !FDibText; }
    TDibObject* TextPicture() const { return FDibText.get(); }
    void UpdateDrawMode();
    void RenderText();
    void DrawDirect(TXQDibContext* ADib);
    void ResolveFont();
    void EnsureFont();
    int LabelTextWidth();
    int LabelTextHeight();
    QString WordAt(QPoint Pt);
    bool CanAddText(const QString& AText);
    QPointF AbsolutePoint(float X, float Y) const;
    // The fraction layouts, measuring (Draw false) or drawing on the prepared canvas.
    float DrawFraction(float X, float Y, const QString& Word, bool Draw);
    float DrawFractionLine(float X, float Y, const QString& Text, bool Draw);
    float DrawFractionText(const QString& Text, bool Draw);

    // ---- overrides ----
    void SizeChanged() override;
    void UpdateLocalRect() override;
    void SetVisible(bool Value) override;
    void SetSensitive(bool Value) override;
    void SetIgnoreClick(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetInfo(const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void Changed() override;
    void ChangePosition(QPointF Pt) override;
    QPointF GetCenterPos() const override { return FCenter; }
    QSizeF GetScale() const override { return QSizeF(FScaleX, FScaleY); }
    float GetAngle() const override { return FAngle; }
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    void SetMouseIn(bool Value) override;
    void DibFontChanged() override;
    TObjectTextFont TextFont() const override;

private:
    float PrepareCanvas(); // the scale factor
    TDibFontDrawTextOptions TextOptions() const;
    void UpdateSensRegion();
    void TransformChanged(bool Render);
    void SyncBrushes();

    std::unique_ptr<TDibCanvas> FDibCanvas;
    std::unique_ptr<TDibObject> FDibText;
    TBorrowedDibFont FFont;
    double FValue = 0;
    bool FUseDibFont = false;
    bool FUseValue = false;
    QString FFontName = QStringLiteral("Arial");
    int16_t FFontSize = 14;
    bool FFontBold = true;
    bool FFontItalic = false;
    bool FFontUnderline = false;
    TColor FFontColor = 0xFFFFFF;
    TColor FSelColor = 255;
    TColor FCurrentColor = 0xFFFFFF;
    bool FOutline = false;
    TColor FOutColor = 0xFFFFFF;
    bool FShadow = false;
    TColor FShadColor = 0;
    int FShadOffs = 2;
    int FShadOpacity = 75;
    int16_t FAlign = 1;
    int16_t FVAlign = 0;
    bool FAutoSize = false;
    bool FWrapText = true;
    bool FAlphaSensitive = false;
    bool FUseFraction = false;
    int FLineWidth = 2;
    float FDx = 0;
    float FDy = 0;
    TRectSides FRegion{0, 0, 640, 400};
    QPointF FCenter{0.5, 0.5};
    float FAngle = 0;
    bool FSkew = false;
    uint8_t FSkewOrient = 0;
    float FSkewDistance = 0;
    float FDelta = 0;
    bool FRocking = false;
    float FMinAngle = -5;
    float FMaxAngle = 5;
    float FScaleX = 1;
    float FScaleY = 1;
    bool FProportional = false;
    float FAutoScale = 1;
    QString FDecimalSepChar = QStringLiteral(".");
    int FAscent = 0;
    QRectF FSensRegion;
    bool FFill = false;
    TColor FFillColor = 0;
    int FBorderSize = 0;
    TColor FBorderColor = 0xFFFFFF;
    int FRoundSize = 0;
    QBrush FBrush;
    QPen FStroke;
};

void RegisterLabelObject();

} // namespace pimoli
