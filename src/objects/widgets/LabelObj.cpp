// The label object: defaults, settings with their effects, property text, script properties and
// the life cycle. Layout, drawing, movement and hit tests are in LabelDraw.cpp.
#include "objects/widgets/LabelObj.h"

#include "canvas/DibCanvas.h"
#include "core/DibFont.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/Macros.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// These ids are the case labels of both the script setter and the script getter. The four region
// ids must stay consecutive in the order left, top, right, bottom, because the setter turns them
// into a side index by subtracting pnRegionLeft.
enum : uint16_t {
    pnDX = 19, pnDY = 20, pnRegionLeft = 21, pnRegionTop = 22, pnRegionRight = 23, pnRegionBottom = 24,
    pnAngleIncrease = 31, pnDAngle = 34, pnFontName = 92, pnBold = 93, pnItalic = 94, pnUnderline = 95,
    pnSize = 96, pnValue = 97, pnUseDibFont = 98, pnUseValue = 99, pnAngle = 125, pnText = 131,
    pnColor = 136, pnFontColor = 137, pnOutlineColor = 138, pnShadowColor = 139, pnBorderColor = 140,
    pnBorderSize = 141, pnAlignment = 142, pnTextWidth = 170, pnTextHeight = 171, pnShadow = 179,
    pnOutline = 180, pnFill = 197, pnDecimalSepChar = 206, pnOrientation = 213, pnMinAngle = 214,
    pnMaxAngle = 215, pnScaleX = 216, pnScaleY = 217, pnRocking = 218, pnVerticalAlign = 227,
    pnSelFontColor = 241, pnSkew = 271, pnSkewDistance = 272, pnCenterX = 355, pnCenterY = 356,
    pnProportional = 365, pnAlphaSensitive = 375, pnAutoSize = 376, pnWrapText = 377, pnAutoScale = 416,
    pnShadowOffset = 418, pnShadowOpacity = 419, pnUseFraction = 436, pnLineWidth = 437, pnRoundSize = 441,
};

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast to 16 bits would give
// -25536.
int16_t ToSmall(int Value) { return int16_t(std::clamp(Value, -32768, 32767)); }

// Stores Value in Field; true when it changed.
template <class T, class V> bool Store(T& Field, V Value)
{
    // The comparison uses the value as converted to the field's type, so an input that converts to
    // what is already stored counts as no change. A NaN in a floating-point field never compares
    // equal and so counts as a change on every call.
    if (Field == T(Value)) return false;
    Field = T(Value);
    return true;
}

// The label a formula argument names: the object itself, or its name in the scene.
TXQObjLabel* LabelArg(const TFormulaCall& C, int Index)
{
    const TFormulaValue a = C.Arg(Index);
    // An object argument is used directly; a text argument is looked up only when the call has a
    // scene. Other kinds of argument, or text without a scene, give null.
    TObject* obj = a.IsObject() ? a.Object : a.IsText() && C.Scene() ? C.Scene()->GetObjectName(a.Text) : nullptr;
    // The cast passes null through and also turns an object of another kind into null, so callers
    // need a single null test.
    return dynamic_cast<TXQObjLabel*>(obj);
}

// WORDINTEXTATPOS(label, x, y): the word under a point relative to the label.
uint8_t FnWordInTextAtPos(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    // Every early exit leaves St as the caller passed it and still reports a string, so the result
    // type does not depend on the arguments.
    if (C.Count() < 3) return TXQObjBase::vkString;
    TXQObjLabel* l = LabelArg(C, 0);
    if (!l) return TXQObjBase::vkString;
    const TFormulaValue x = C.Arg(1);
    if (!x.IsNumber()) return TXQObjBase::vkString;
    const TFormulaValue y = C.Arg(2);
    if (y.IsNumber()) St = l->WordAt(QPoint(FormulaRoundInt(x.Number), FormulaRoundInt(y.Number)));
    return TXQObjBase::vkString;
}

// CANADDTEXT(label, text): 1 when the label's text with text appended still fits, else 0.
uint8_t FnCanAddText(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // Zero is stored first, so a missing label, too few arguments or a second argument that is not
    // text all give the number 0.
    V = 0;
    // The count is tested before LabelArg, so argument 0 is not fetched from a call that has fewer
    // than two.
    TXQObjLabel* l = C.Count() >= 2 ? LabelArg(C, 0) : nullptr;
    if (!l) return TXQObjBase::vkNumber;
    const TFormulaValue text = C.Arg(1);
    if (text.IsText() && l->CanAddText(text.Text)) V = 1;
    return TXQObjBase::vkNumber;
}

} // namespace

// Sets up the pen once: SyncBrushes later replaces only the pen's brush, so the join, cap and line
// style chosen here survive colour changes. The brushes and the draw mode are derived last, from
// the field defaults.
TXQObjLabel::TXQObjLabel()
    : FDibCanvas(std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality))
{
    FStyle = LabelStyle;
    FID = -1;
    FDib = nullptr;
    FStroke.setJoinStyle(Qt::MiterJoin);
    FStroke.setCapStyle(Qt::RoundCap);
    FStroke.setStyle(Qt::SolidLine);
    SyncBrushes();
    UpdateDrawMode();
}

TXQObjLabel::~TXQObjLabel()
{
    FDib = nullptr; // the text picture is the label's own
}

// Gives a label with default settings and nothing of this one's; taking them over needs a separate
// CopyFrom.
std::unique_ptr<TXQObjBase> TXQObjLabel::NewInstance() const { return std::make_unique<TXQObjLabel>(); }

// FBrush and the pen's brush are derived from the two colour fields, so this must run after any
// direct write to FFillColor or FBorderColor. QColor::fromRgba is needed because the plain QColor
// constructor from a QRgb ignores the alpha part.
void TXQObjLabel::SyncBrushes()
{
    FBrush = QBrush(QColor::fromRgba(ColorToAlphaColor(FFillColor)));
    FStroke.setBrush(QColor::fromRgba(ColorToAlphaColor(FBorderColor)));
}

// Takes the base settings first, then the label settings if the source is a label too. For another
// kind of object this label keeps its own label settings, but the canvas, font and text picture
// are still rebuilt. A field added to the class has to be added to this list, or copies will
// silently keep their old value.
void TXQObjLabel::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the object keeps the label's style whatever the source's
    // was. ReadFromStream does the same after the base read.
    FStyle = LabelStyle;
    const auto* s = dynamic_cast<const TXQObjLabel*>(AObj);
    if (s && s != this) {
        FValue = s->FValue;
        FUseDibFont = s->FUseDibFont;
        FUseValue = s->FUseValue;
        FFontName = s->FFontName;
        FFontSize = s->FFontSize;
        FFontBold = s->FFontBold;
        FFontItalic = s->FFontItalic;
        FFontUnderline = s->FFontUnderline;
        FFontColor = s->FFontColor;
        FSelColor = s->FSelColor;
        // The copy starts in the normal font colour, not in the source's current one, so copying a
        // label while the pointer is over it does not carry the selection colour along.
        FCurrentColor = s->FFontColor;
        FOutline = s->FOutline;
        FOutColor = s->FOutColor;
        FShadow = s->FShadow;
        FShadColor = s->FShadColor;
        FShadOffs = s->FShadOffs;
        FShadOpacity = s->FShadOpacity;
        FAlign = s->FAlign;
        FVAlign = s->FVAlign;
        FAutoSize = s->FAutoSize;
        FWrapText = s->FWrapText;
        FAlphaSensitive = s->FAlphaSensitive;
        FUseFraction = s->FUseFraction;
        FLineWidth = s->FLineWidth;
        FDx = s->FDx;
        FDy = s->FDy;
        FRegion = s->FRegion;
        FCenter = s->FCenter;
        FAngle = s->FAngle;
        FSkew = s->FSkew;
        FSkewOrient = s->FSkewOrient;
        FSkewDistance = s->FSkewDistance;
        FDelta = s->FDelta;
        FRocking = s->FRocking;
        FMinAngle = s->FMinAngle;
        FMaxAngle = s->FMaxAngle;
        FScaleX = s->FScaleX;
        FScaleY = s->FScaleY;
        FProportional = s->FProportional;
        FAutoScale = s->FAutoScale;
        FDecimalSepChar = s->FDecimalSepChar;
        FFill = s->FFill;
        FFillColor = s->FFillColor;
        FBorderSize = s->FBorderSize;
        FBorderColor = s->FBorderColor;
        FRoundSize = s->FRoundSize;
        FParent = s->FParent;
    }
    // Working state is dropped rather than shared: the copy gets its own canvas, and the font and
    // FDibText start empty. Changed comes last, when the brushes and draw mode already match the
    // copied settings.
    FDib = nullptr;
    FDibCanvas = std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality);
    FDibCanvas->SetScaleFactor(1);
    SyncBrushes();
    FFont.Reset();
    FDibText.reset();
    UpdateDrawMode();
    Changed();
}

// The base result is handed back unchanged, and the steps after it run even when the read failed.
// Text is rendered here only if the parent is in design mode; for play, BeforePlay does that work.
// A null parent counts as not designing.
bool TXQObjLabel::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = LabelStyle;
    if (FParent && FParent->Designing) {
        UpdateDrawMode();
        RenderText();
    }
    return ok;
}

// Prepares the label after loading, when property text has written fields without any update. The
// order matters: the old font is dropped and resolved again first, and SizeChanged comes last
// because it renders the text with that font.
void TXQObjLabel::BeforePlay()
{
    TXQObjBase::BeforePlay();
    UpdateDrawMode();
    DibFontChanged();
    ResolveFont();
    SizeChanged();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjLabel::SetInfo(const QString& Value)
{
    if (Value == FTextID) return;
    FTextID = Value;
    Changed();
}

void TXQObjLabel::SetValue(double AValue)
{
    // Store stands first in the condition so that the number is kept even while FUseValue is off;
    // only the update is skipped then. Turning FUseValue on later calls Changed itself, so the
    // stored number is picked up. The outline and shadow setters below work the same way.
    if (Store(FValue, AValue) && FUseValue) Changed();
}

void TXQObjLabel::SetUseDibFont(bool AValue)
{
    if (!Store(FUseDibFont, AValue)) return;
    UpdateDrawMode();
    Changed();
}

void TXQObjLabel::SetFontName(const QString& AValue)
{
    // A new name goes through DibFontChanged instead of Changed alone, because the font resolved
    // for the old name has to be dropped first.
    if (Store(FFontName, AValue)) DibFontChanged();
}

void TXQObjLabel::SetFontSize(int AValue)
{
    if (Store(FFontSize, ToSmall(AValue))) Changed();
}
void TXQObjLabel::SetFontBold(bool AValue)
{
    if (Store(FFontBold, AValue)) Changed();
}
void TXQObjLabel::SetFontItalic(bool AValue)
{
    if (Store(FFontItalic, AValue)) Changed();
}
void TXQObjLabel::SetFontUnderline(bool AValue)
{
    if (Store(FFontUnderline, AValue)) Changed();
}

void TXQObjLabel::SetFontColor(TColor AValue)
{
    if (!Store(FFontColor, AValue)) return;
    // The drawn colour follows at once, even while the pointer is over the label. The selection
    // colour then returns only at the next change of SetMouseIn from out to in.
    FCurrentColor = AValue;
    Changed();
}

void TXQObjLabel::SetOutline(bool AValue)
{
    if (Store(FOutline, AValue)) Changed();
}
void TXQObjLabel::SetOutlineColor(TColor AValue)
{
    if (Store(FOutColor, AValue) && FOutline) Changed();
}
void TXQObjLabel::SetShadow(bool AValue)
{
    if (Store(FShadow, AValue)) Changed();
}
void TXQObjLabel::SetShadowColor(TColor AValue)
{
    if (Store(FShadColor, AValue) && FShadow) Changed();
}
void TXQObjLabel::SetShadowOffset(int AValue)
{
    // The offset counts only for a shadow on text without a DIB font. Otherwise it is just stored,
    // and switching the shadow on or the DIB font off later calls Changed and brings it into
    // effect.
    if (Store(FShadOffs, AValue) && FShadow && !FUseDibFont) Changed();
}
void TXQObjLabel::SetShadowOpacity(int AValue)
{
    // The value is clamped before it is compared, so 150 on a label already at 100 is no change
    // and causes no update.
    if (Store(FShadOpacity, std::clamp(AValue, 0, 100)) && FShadow && !FUseDibFont) Changed();
}
void TXQObjLabel::SetAlignment(int AValue)
{
    if (Store(FAlign, ToSmall(AValue))) Changed();
}
void TXQObjLabel::SetVerticalAlign(int AValue)
{
    if (Store(FVAlign, ToSmall(AValue))) Changed();
}
void TXQObjLabel::SetUseValue(bool AValue)
{
    if (Store(FUseValue, AValue)) Changed();
}
void TXQObjLabel::SetUseFraction(bool AValue)
{
    if (Store(FUseFraction, AValue)) Changed();
}
void TXQObjLabel::SetAutoSize(bool AValue)
{
    if (Store(FAutoSize, AValue)) Changed();
}
void TXQObjLabel::SetWrapText(bool AValue)
{
    if (Store(FWrapText, AValue)) Changed();
}
void TXQObjLabel::SetFill(bool AValue)
{
    if (Store(FFill, AValue)) Changed();
}

void TXQObjLabel::SetDecimalSepChar(const QString& AValue)
{
    // Empty text is ignored, so this setter cannot clear the separator. Longer text is cut to its
    // first character: ".," gives ".".
    if (AValue.isEmpty()) return;
    FDecimalSepChar = AValue.left(1);
    if (FUseValue) Changed();
}

void TXQObjLabel::SetLineWidth(int AValue)
{
    // Widths below 2 are refused, not raised to 2: passing 1 to a label with width 5 leaves it at
    // 5.
    if (AValue < 2) return;
    if (Store(FLineWidth, AValue)) Changed();
}

void TXQObjLabel::SetFillColor(TColor AValue)
{
    if (!Store(FFillColor, AValue)) return;
    // The brush is renewed even while filling is off, because SetFill does not do it and would
    // otherwise switch on the old colour. SetBorderColor does the same for a border of size 0.
    SyncBrushes();
    if (FFill) Changed();
}

void TXQObjLabel::SetBorderColor(TColor AValue)
{
    if (!Store(FBorderColor, AValue)) return;
    SyncBrushes();
    if (FBorderSize > 0) Changed();
}

void TXQObjLabel::SetBorderSize(int AValue)
{
    // Sizes outside 0 to 10 are pulled to the nearer end: 25 is stored as 10, and a second 25 then
    // changes nothing.
    if (Store(FBorderSize, std::clamp(AValue, 0, 10))) Changed();
}

void TXQObjLabel::SetRoundSize(int AValue)
{
    if (AValue == FRoundSize) return;
    FRoundSize = std::max(AValue, 0);
    Changed();
}

// Common last step of the scale, angle and skew setters. The local rectangle is always renewed;
// the text is rendered again only if the caller asks for it and no FDibText exists. The draw mode
// must be updated before RenderText.
void TXQObjLabel::TransformChanged(bool Render)
{
    UpdateLocalRect();
    if (Render && !FDibText) {
        UpdateDrawMode();
        RenderText();
    }
}

void TXQObjLabel::SetScaleX(float AValue)
{
    // The lower limit keeps the scale above zero, so 0 or a negative value becomes 0.01. Clamping
    // before the comparison means that repeated values past a limit cause no further work.
    AValue = std::clamp(AValue, 0.01f, 5.0f);
    if (AValue == FScaleX) return;
    FScaleX = AValue;
    // The other axis is written directly, not through SetScaleY, so one TransformChanged covers
    // both axes.
    if (FProportional) FScaleY = AValue;
    TransformChanged(true);
}

void TXQObjLabel::SetScaleY(float AValue)
{
    AValue = std::clamp(AValue, 0.01f, 5.0f);
    if (AValue == FScaleY) return;
    FScaleY = AValue;
    if (FProportional) FScaleX = AValue;
    TransformChanged(true);
}

void TXQObjLabel::SetAngle(float AValue)
{
    if (Store(FAngle, AValue)) TransformChanged(true);
}
void TXQObjLabel::SetSkew(bool AValue)
{
    if (Store(FSkew, AValue)) TransformChanged(true);
}
void TXQObjLabel::SetSkewDistance(float AValue)
{
    // Passing FSkew as the render flag means that, while skew is off, a new distance renews only
    // the rectangle. SetSkew asks for a render when it is switched on. The same holds for the
    // orientation below.
    if (Store(FSkewDistance, std::clamp(AValue, -89.0f, 89.0f))) TransformChanged(FSkew);
}
void TXQObjLabel::SetSkewOrientation(int AValue)
{
    // Clamping has to come before the cast: 300 becomes 255, while a bare cast to eight bits would
    // give 44.
    if (Store(FSkewOrient, uint8_t(std::clamp(AValue, 0, 255)))) TransformChanged(FSkew);
}
void TXQObjLabel::SetCenterX(float AValue)
{
    // A new centre is passed on only to the local rectangle; unlike scale or angle, it asks for no
    // new render of the text.
    FCenter.setX(AValue);
    UpdateLocalRect();
}
void TXQObjLabel::SetCenterY(float AValue)
{
    FCenter.setY(AValue);
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Base state changes

void TXQObjLabel::SizeChanged()
{
    UpdateDrawMode();
    RenderText();
    if (FAutoSize) Changed();
}

void TXQObjLabel::SetVisible(bool Value)
{
    // The old state has to be read before the base call changes it, so that the text is rendered
    // only on the step from hidden to visible.
    const bool was = FEnabled;
    TXQObjBase::SetVisible(Value);
    // Ends any hover state whether the label is shown or hidden, so it does not reappear in the
    // selection colour. It comes before the render below, which then uses the normal colour.
    SetMouseIn(false);
    if (!was && FEnabled) RenderText();
}

void TXQObjLabel::SetSensitive(bool Value)
{
    TXQObjBase::SetSensitive(Value);
    // SetMouseIn changes the colour only while the label is sensitive. Without this reset, a label
    // made insensitive under the pointer would keep the selection colour after the pointer has
    // left.
    if (!FSensitive && FCurrentColor != FFontColor) {
        FCurrentColor = FFontColor;
        RenderText();
    }
}

void TXQObjLabel::SetIgnoreClick(bool Value)
{
    TXQObjBase::SetIgnoreClick(Value);
    // The colour goes back to normal for either Value. An insensitive label needs nothing here, as
    // SetSensitive has already restored its colour.
    if (FSensitive) {
        FCurrentColor = FFontColor;
        RenderText();
    }
}

void TXQObjLabel::SetMouseIn(bool Value)
{
    // Value is compared with the state before this call, so the base call that records the new
    // state must stay last. Repeated calls with the same value do not render again.
    if (FSensitive && Value != FMouseIn) {
        FCurrentColor = Value ? FSelColor : FFontColor;
        RenderText();
    }
    TXQObjBase::SetMouseIn(Value);
}

bool TXQObjLabel::MouseDown(float X, float Y)
{
    const bool took = TXQObjBase::MouseDown(X, Y);
    // An FAutoScale of 1 turns the press effect off. Going through SetScaleX applies its limits
    // and, with FProportional set, scales the height as well: 1.2 enlarges both axes.
    if (took && FAutoScale != 1) SetScaleX(FAutoScale);
    return took;
}

bool TXQObjLabel::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    const bool result = TXQObjBase::MouseUp(X, Y, info);
    // Runs whatever the base returned, so a release the base did not take still ends the press
    // effect. The scale goes to 1, not to a value remembered from before the press.
    if (FAutoScale != 1) SetScaleX(1);
    return result;
}

void TXQObjLabel::ChangePosition(QPointF Pt)
{
    TXQObjBase::ChangePosition(Pt);
    // Pt is an offset, not a target. The movement region travels with the label unless the label
    // is locked, in which case the region stays where it was.
    if (!FLocked) FRegion.translate(Pt);
}

// The old font must be reset before ResolveFont so that a fresh one is found, and Changed comes
// last so that the update works with the new font.
void TXQObjLabel::DibFontChanged()
{
    FFont.Reset();
    ResolveFont();
    Changed();
}

// Reports FFontColor, not the current drawing colour, so the result does not depend on whether the
// pointer is over the label.
TObjectTextFont TXQObjLabel::TextFont() const
{
    return {.Family = FFontName, .Size = float(FFontSize), .Bold = FFontBold, .Italic = FFontItalic,
            .Underline = FFontUnderline, .Color = FFontColor, .UseDibFont = FUseDibFont, .Font = Font()};
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjLabel::GetPropText()
{
    // The base lines come first, then the label's. Each key must match SetPropText letter for
    // letter, case included ("Fontname", but "FontSize"); a key not matched there is passed to the
    // base class instead.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    auto num = [](double v) { return PropFloatToText(v); };
    line("AlphaSens", PropBoolToText(FAlphaSensitive));
    line("Value", num(FValue));
    line("UseDibFont", PropBoolToText(FUseDibFont));
    line("UseValue", PropBoolToText(FUseValue));
    line("Fontname", FFontName);
    line("FontSize", QString::number(FFontSize));
    line("Bold", PropBoolToText(FFontBold));
    line("Italic", PropBoolToText(FFontItalic));
    line("Underline", PropBoolToText(FFontUnderline));
    line("FontColor", ColorToPropText(FFontColor));
    line("SelColor", ColorToPropText(FSelColor));
    line("Outline", PropBoolToText(FOutline));
    line("OColor", ColorToPropText(FOutColor));
    line("Shadow", PropBoolToText(FShadow));
    line("SColor", ColorToPropText(FShadColor));
    line("SOffset", QString::number(FShadOffs));
    line("SOpacity", QString::number(FShadOpacity));
    line("Align", QString::number(FAlign));
    line("VAlign", QString::number(FVAlign));
    line("DecimalSepChar", FDecimalSepChar);
    line("DX", num(FDx));
    line("DY", num(FDy));
    line("Region", RectFToPropText(FRegion));
    line("CenterX", num(FCenter.x()));
    line("CenterY", num(FCenter.y()));
    line("Angle", num(FAngle));
    line("DAngle", num(FDelta));
    line("Rocking", PropBoolToText(FRocking));
    line("MinAngle", num(FMinAngle));
    line("MaxAngle", num(FMaxAngle));
    line("ScaleX", num(FScaleX));
    line("ScaleY", num(FScaleY));
    line("Proportional", PropBoolToText(FProportional));
    line("Skew", PropBoolToText(FSkew));
    line("Orient", QString::number(FSkewOrient));
    line("SkewDis", num(FSkewDistance));
    line("AutoSize", PropBoolToText(FAutoSize));
    line("WrapText", PropBoolToText(FWrapText));
    line("Fill", PropBoolToText(FFill));
    line("FillColor", ColorToPropText(FFillColor));
    line("BorderSize", QString::number(FBorderSize));
    line("BorderColor", ColorToPropText(FBorderColor));
    line("RoundSize", QString::number(FRoundSize));
    line("AutoScale", num(FAutoScale));
    line("UseFraction", PropBoolToText(FUseFraction));
    line("LineWidth", QString::number(FLineWidth));
    return out;
}

void TXQObjLabel::SetPropText(const QString& Key, const QString& Value)
{
    // The argument of f and i is the fallback handed to the text conversion, so i(75) for
    // "SOpacity" names 75 as its default.
    auto f = [&Value](double d) { return float(PropTextToFloat(Value, d)); };
    auto i = [&Value](int d) { return PropTextToInt(Value, d); };
    auto b = [&Value] { return PropTextToBool(Value); };
    auto c = [&Value] { return PropTextToColor(Value); };
    // Apart from FontColor and RoundSize, the label's keys write their fields directly and start
    // no update, so code that sets properties this way must bring the label up to date afterwards.
    // FontColor uses its setter to carry the drawn colour along, and RoundSize to keep negative
    // sizes out.
    if (Key == u"AlphaSens") FAlphaSensitive = b();
    else if (Key == u"Value") FValue = PropTextToFloat(Value, 0);
    else if (Key == u"UseDibFont") FUseDibFont = b();
    else if (Key == u"UseValue") FUseValue = b();
    else if (Key == u"Fontname") FFontName = Value;
    else if (Key == u"FontSize") FFontSize = ToSmall(i(10));
    else if (Key == u"Bold") FFontBold = b();
    else if (Key == u"Italic") FFontItalic = b();
    else if (Key == u"Underline") FFontUnderline = b();
    else if (Key == u"FontColor") SetFontColor(c());
    else if (Key == u"SelColor") FSelColor = c();
    else if (Key == u"Outline") FOutline = b();
    else if (Key == u"OColor") FOutColor = c();
    else if (Key == u"Shadow") FShadow = b();
    else if (Key == u"SColor") FShadColor = c();
    else if (Key == u"SOffset") FShadOffs = i(2);
    else if (Key == u"SOpacity") FShadOpacity = i(75);
    else if (Key == u"Align") FAlign = ToSmall(i(0));
    else if (Key == u"VAlign") FVAlign = ToSmall(i(0));
    else if (Key == u"DecimalSepChar") FDecimalSepChar = Value;
    else if (Key == u"DX") FDx = f(0);
    else if (Key == u"DY") FDy = f(0);
    else if (Key == u"Region") FRegion = PropTextToRectSides(Value);
    else if (Key == u"CenterX") FCenter.setX(f(0.5));
    else if (Key == u"CenterY") FCenter.setY(f(0.5));
    // Stored scenes rely on these two defaults of 1.
    else if (Key == u"Angle") FAngle = f(1);
    else if (Key == u"DAngle") FDelta = f(1);
    else if (Key == u"Rocking") FRocking = b();
    else if (Key == u"MinAngle") FMinAngle = f(0);
    else if (Key == u"MaxAngle") FMaxAngle = f(0);
    else if (Key == u"ScaleX") FScaleX = f(1);
    else if (Key == u"ScaleY") FScaleY = f(1);
    else if (Key == u"Proportional") FProportional = b();
    else if (Key == u"Skew") FSkew = b();
    else if (Key == u"Orient") FSkewOrient = uint8_t(std::clamp(i(0), 0, 255));
    else if (Key == u"SkewDis") FSkewDistance = f(0);
    else if (Key == u"AutoSize") FAutoSize = b();
    else if (Key == u"WrapText") FWrapText = b();
    else if (Key == u"Fill") FFill = b();
    else if (Key == u"FillColor") FFillColor = c();
    else if (Key == u"BorderSize") FBorderSize = i(0);
    else if (Key == u"BorderColor") FBorderColor = c();
    else if (Key == u"RoundSize") SetRoundSize(i(0));
    else if (Key == u"AutoScale") FAutoScale = f(1);
    else if (Key == u"UseFraction") FUseFraction = b();
    else if (Key == u"LineWidth") FLineWidth = i(2);
    else TXQObjBase::SetPropText(Key, Value);
    // Needed because FillColor and BorderColor are written directly above. It runs after every
    // key, including those handled by the base.
    SyncBrushes();
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjLabel::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const float v = float(IValue);
    // Any number other than zero switches a flag on, so 0.5 and -1 count as true.
    const bool on = IValue != 0;
    switch (pn) {
    case pnDX: FDx = v; break;
    case pnDY: FDy = v; break;
    case pnRegionLeft:
    case pnRegionTop:
    case pnRegionRight:
    // The id is turned into a side index: pnRegionRight is 23, and 23 - 21 gives 2.
    case pnRegionBottom: FRegion.SetSide(pn - pnRegionLeft, v); break;
    case pnAngleIncrease:
    // Two ids share one field, so a write through either is read back through both.
    case pnDAngle: FDelta = v; break;
    case pnFontName: SetFontName(SValue); break;
    case pnBold: SetFontBold(on); break;
    case pnItalic: SetFontItalic(on); break;
    case pnUnderline: SetFontUnderline(on); break;
    case pnSize: SetFontSize(RoundInt(IValue)); break;
    case pnValue: SetValue(IValue); break;
    case pnUseDibFont: SetUseDibFont(on); break;
    case pnUseValue: SetUseValue(on); break;
    case pnAngle: SetAngle(v); break;
    case pnText: SetInfo(SValue); break;
    case pnColor: SetFillColor(TColor(RoundInt(IValue))); break;
    case pnFontColor: SetFontColor(TColor(RoundInt(IValue))); break;
    case pnOutlineColor: SetOutlineColor(TColor(RoundInt(IValue))); break;
    case pnShadowColor: SetShadowColor(TColor(RoundInt(IValue))); break;
    case pnBorderColor: SetBorderColor(TColor(RoundInt(IValue))); break;
    case pnBorderSize: SetBorderSize(RoundInt(IValue)); break;
    case pnAlignment: SetAlignment(RoundInt(IValue)); break;
    // These sizes are measured from the text and cannot be set. The empty case swallows the write,
    // which would otherwise go to the base class through default.
    case pnTextWidth:
    case pnTextHeight: break;
    case pnShadow: SetShadow(on); break;
    case pnOutline: SetOutline(on); break;
    case pnFill: SetFill(on); break;
    case pnDecimalSepChar: SetDecimalSepChar(SValue); break;
    case pnOrientation: SetSkewOrientation(RoundInt(IValue)); break;
    case pnMinAngle: FMinAngle = v; break;
    case pnMaxAngle: FMaxAngle = v; break;
    case pnScaleX: SetScaleX(v); break;
    case pnScaleY: SetScaleY(v); break;
    case pnRocking: FRocking = on; break;
    case pnVerticalAlign: SetVerticalAlign(RoundInt(IValue)); break;
    // Only stored: a label already under the pointer keeps its colour until the pointer leaves and
    // enters again.
    case pnSelFontColor: FSelColor = TColor(RoundInt(IValue)); break;
    case pnSkew: SetSkew(on); break;
    case pnSkewDistance: SetSkewDistance(v); break;
    case pnCenterX: SetCenterX(v); break;
    case pnCenterY: SetCenterY(v); break;
    // Only sets the flag; the two scales are brought together at the next scale change.
    case pnProportional: FProportional = on; break;
    case pnAlphaSensitive: FAlphaSensitive = on; break;
    case pnAutoSize: SetAutoSize(on); break;
    case pnWrapText: SetWrapText(on); break;
    case pnAutoScale: FAutoScale = v; break;
    case pnShadowOffset: SetShadowOffset(RoundInt(IValue)); break;
    case pnShadowOpacity: SetShadowOpacity(RoundInt(IValue)); break;
    case pnUseFraction: SetUseFraction(on); break;
    case pnLineWidth: SetLineWidth(RoundInt(IValue)); break;
    case pnRoundSize: SetRoundSize(RoundInt(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// Text properties return at once and leave Value alone. Numbers, flags and colours are gathered in
// v and share the exit at the end, which also clears SValue; flags read as 0 or 1.
uint8_t TXQObjLabel::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnFontName: SValue = FFontName; return vkString;
    case pnText: SValue = FTextID; return vkString;
    case pnDecimalSepChar: SValue = FDecimalSepChar; return vkString;
    case pnDX: v = FDx; break;
    case pnDY: v = FDy; break;
    case pnRegionLeft: v = FRegion.left(); break;
    case pnRegionTop: v = FRegion.top(); break;
    case pnRegionRight: v = FRegion.right(); break;
    case pnRegionBottom: v = FRegion.bottom(); break;
    case pnAngleIncrease:
    case pnDAngle: v = FDelta; break;
    case pnBold: v = FFontBold; break;
    case pnItalic: v = FFontItalic; break;
    case pnUnderline: v = FFontUnderline; break;
    case pnSize: v = FFontSize; break;
    case pnValue: v = FValue; break;
    case pnUseDibFont: v = FUseDibFont; break;
    case pnUseValue: v = FUseValue; break;
    case pnAngle: v = FAngle; break;
    case pnColor: v = FFillColor; break;
    case pnFontColor: v = FFontColor; break;
    case pnOutlineColor: v = FOutColor; break;
    case pnShadowColor: v = FShadColor; break;
    case pnBorderColor: v = FBorderColor; break;
    case pnBorderSize: v = FBorderSize; break;
    case pnAlignment: v = FAlign; break;
    // Width and height are asked for at each read; no field of their own holds them here.
    case pnTextWidth: v = LabelTextWidth(); break;
    case pnTextHeight: v = LabelTextHeight(); break;
    case pnShadow: v = FShadow; break;
    case pnOutline: v = FOutline; break;
    case pnFill: v = FFill; break;
    case pnOrientation: v = FSkewOrient; break;
    case pnMinAngle: v = FMinAngle; break;
    case pnMaxAngle: v = FMaxAngle; break;
    case pnScaleX: v = FScaleX; break;
    case pnScaleY: v = FScaleY; break;
    case pnRocking: v = FRocking; break;
    case pnVerticalAlign: v = FVAlign; break;
    case pnSelFontColor: v = FSelColor; break;
    case pnSkew: v = FSkew; break;
    case pnSkewDistance: v = FSkewDistance; break;
    case pnCenterX: v = FCenter.x(); break;
    case pnCenterY: v = FCenter.y(); break;
    case pnProportional: v = FProportional; break;
    case pnAlphaSensitive: v = FAlphaSensitive; break;
    case pnAutoSize: v = FAutoSize; break;
    case pnWrapText: v = FWrapText; break;
    case pnAutoScale: v = FAutoScale; break;
    case pnShadowOffset: v = FShadOffs; break;
    case pnShadowOpacity: v = FShadOpacity; break;
    case pnUseFraction: v = FUseFraction; break;
    case pnLineWidth: v = FLineWidth; break;
    case pnRoundSize: v = FRoundSize; break;
    // Nothing has been written to the output arguments on this path, so the base class receives
    // them as the caller passed them.
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjLabel::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // Alignment (142) twice, as the property lists of stored scenes have it.
    for (uint16_t id : {92, 93, 94, 95, 96, 97, 98, 99, 137, 138, 139, 179, 418, 419, 180, 131, 142, 170, 171,
                        142, 227, 19, 20, 21, 22, 23, 24, 34, 31, 355, 356, 125, 218, 214, 215, 216, 217, 365,
                        206, 271, 272, 376, 377, 197, 136, 141, 140, 441, 375, 416, 436, 437})
        AddPropertyToList(List, id);
}

void RegisterLabelObject()
{
    // Ties the label's style number to its class, which the scene needs before it can create
    // labels by kind.
    RegisterSceneObjectKind(TXQObjLabel::LabelStyle, SceneObjectKindOf<TXQObjLabel>("TXQObjLabel", false));
    // This 131 is a formula function number and has nothing to do with the property id 131 used
    // for the text.
    RegisterFormulaFunction(131, FnWordInTextAtPos);
    RegisterFormulaFunction(155, FnCanAddText);
}

} // namespace pimoli
