// The text field object: defaults, settings with their effects, property text, script
// properties, macros, the life cycle and the answer check. Layout, drawing, the caret and keys
// are in TextfieldEdit.cpp.
#include "exercises/objects/Textfield.h"

#include "canvas/DibCanvas.h"
#include "core/DataStringList.h"
#include "core/DibFont.h"
#include "core/VietCodes.h"
#include "core/XQDibObj.h"
#include "exercises/models/EnglishAnswer.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Keeps the settings of a text entry field and carries them between setters, property text and
// numbered script properties. A typical setter stores the value and, if it changed, refreshes only
// what depends on it: the pens, the rendered text or the local rectangle. Property text writes
// nearly all fields directly and asks for no rendering, which BeforePlay does later through
// SizeChanged. New text enters through SetText, which adapts it to the one-character and
// upper-case modes, places the caret and then runs the change macro if the text differs.
enum : uint16_t {
    pnFontName = 92, pnBold = 93, pnItalic = 94, pnSize = 96, pnValue = 97, pnUseDibFont = 98, pnEqual = 113,
    pnChar = 114, pnAngle = 125, pnText = 131, pnColor = 136, pnFontColor = 137, pnOutlineColor = 138,
    pnShadowColor = 139, pnBorderColor = 140, pnBorderSize = 141, pnAlignment = 142, pnOneChar = 143,
    pnUpperCase = 144, pnCaseSensitive = 145, pnIgnoreSigns = 146, pnEnglish = 147, pnTextWidth = 170,
    pnTextHeight = 171, pnEnableEnterKey = 173, pnReadOnly = 174, pnShadow = 179, pnOutline = 180, pnFill = 197,
    pnValidChars = 204, pnNumberInput = 205, pnDecimalSepChar = 206, pnBlinkColor = 207, pnOrientation = 213,
    pnScaleX = 216, pnScaleY = 217, pnLineBlink = 235, pnSkew = 271, pnSkewDistance = 272, pnCenterX = 355,
    pnCenterY = 356, pnProportional = 365, pnWrapText = 377, pnRoundSize = 441,
};

constexpr uint8_t EventChanged = 100;

// Limits the value before narrowing it, so 40000 becomes 32767 instead of wrapping round to
// -25536.
int16_t ToSmall(int Value) { return int16_t(std::clamp(Value, -32768, 32767)); }

// Stores Value in Field; true when it changed.
template <class T, class V> bool Store(T& Field, V Value)
{
    // The value is converted to the field's type first, so the test compares what would really be
    // stored. Setters refresh only on a true result, which spares a redraw when a script assigns
    // the same value again.
    if (Field == T(Value)) return false;
    Field = T(Value);
    return true;
}

} // namespace

TXQObjTextfield::TXQObjTextfield()
    : FDibCanvas(std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality))
    , FLines(std::make_unique<TDataStringList>())
{
    FStyle = TextfieldStyle;
    FID = -1;
    FDib = nullptr;
    FIgnoreClick = false;
    macroUserName = QStringLiteral("OnKeyPress");
    FStroke.setStyle(Qt::SolidLine);
    FStroke.setWidthF(1);
    FStroke.setCapStyle(Qt::FlatCap);
    FBorderStroke.setStyle(Qt::SolidLine);
    FBorderStroke.setJoinStyle(Qt::MiterJoin);
    FBorderStroke.setCapStyle(Qt::RoundCap);
    // One empty line is put in at once, so a new field does not start with an empty line list.
    FLines->AddData(QString(), 0);
    SyncPens();
}

TXQObjTextfield::~TXQObjTextfield()
{
    // This class's members are destroyed before the base destructor runs, so without this the base
    // would still hold a pointer to a picture that is gone.
    FDib = nullptr; // the picture is the field's own
}

std::unique_ptr<TXQObjBase> TXQObjTextfield::NewInstance() const { return std::make_unique<TXQObjTextfield>(); }

// Derives the fill brush, border pen and caret pen from their three colours. It must run after any
// direct write to one of these colours, or drawing goes on with the old one. Width, style and caps
// of the pens stay as they are.
void TXQObjTextfield::SyncPens()
{
    FBrush = QBrush(QColor::fromRgba(ColorToAlphaColor(FFillColor)));
    FBorderStroke.setBrush(QColor::fromRgba(ColorToAlphaColor(FBorderColor)));
    FStroke.setBrush(QColor::fromRgba(ColorToAlphaColor(FBlinkColor)));
}

void TXQObjTextfield::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again because the base copy may have brought in the style of another kind of object.
    FStyle = TextfieldStyle;
    // A source that is null or of another type supplies no settings, and a self-copy skips the
    // assignments. The reset further down runs in each of these cases, so copying a field onto
    // itself still clears its text.
    const auto* s = dynamic_cast<const TXQObjTextfield*>(AObj);
    if (s && s != this) {
        FFontName = s->FFontName;
        FSize = s->FSize;
        FBold = s->FBold;
        FItalic = s->FItalic;
        FColor = s->FColor;
        FOutline = s->FOutline;
        FOutColor = s->FOutColor;
        FShadow = s->FShadow;
        FShadColor = s->FShadColor;
        FUseDibFont = s->FUseDibFont;
        FBorderSize = s->FBorderSize;
        FBorderColor = s->FBorderColor;
        FRoundSize = s->FRoundSize;
        FFill = s->FFill;
        FFillColor = s->FFillColor;
        FAlign = s->FAlign;
        FCaseSensitive = s->FCaseSensitive;
        FIgnoreSigns = s->FIgnoreSigns;
        FEnglish = s->FEnglish;
        FOneChar = s->FOneChar;
        FWrapText = s->FWrapText;
        FBlinkColor = s->FBlinkColor;
        FLineBlink = s->FLineBlink;
        FUpperCase = s->FUpperCase;
        FEnableEnterKey = s->FEnableEnterKey;
        FReadOnly = s->FReadOnly;
        // The decoded characters and the raw text they come from are copied together, so the pair
        // stays in step.
        FValidChars = s->FValidChars;
        FTempValidChars = s->FTempValidChars;
        FNumberInput = s->FNumberInput;
        FDecimalSepChar = s->FDecimalSepChar;
        FAscent = s->FAscent;
        FCenter = s->FCenter;
        FAngle = s->FAngle;
        FScaleX = s->FScaleX;
        FScaleY = s->FScaleY;
        FProportional = s->FProportional;
        FSkew = s->FSkew;
        FSkewOrient = s->FSkewOrient;
        FSkewDistance = s->FSkewDistance;
        FFont = s->FFont;
    }
    // A copy starts with no text, the font's own line height and a fresh blink.
    FBuffer.clear();
    FPreedit.clear();
    FCharPos = 0;
    FCaretPos = QPoint();
    FBlinkCount = 0;
    FBlinkDelta = 1;
    FDrawDots = false;
    FDotColor = 0;
    FLineHeight = 0;
    FByPixel = false;
    FExternalDibFont = false;
    FOnKeyPressed = {};
    // The colours above were assigned directly, without their setters, so the pens have to be
    // brought up to date here.
    SyncPens();
    FStroke.setStyle(Qt::DotLine);
    // The plain pointer is cleared before the owned picture is released, so it does not point at
    // freed memory while the new picture is made.
    FDib = nullptr;
    FDibText.reset();
    EnsureTextPicture();
    Changed();
}

bool TXQObjTextfield::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = TextfieldStyle;
    // Runs even when the base read failed, so the field has its style and picture in either case;
    // the caller still gets the base's result.
    EnsureTextPicture();
    return ok;
}

void TXQObjTextfield::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // Decoded again from the raw text, which is the source for the valid characters.
    FValidChars = DecodeCharEntities(FTempValidChars);
    // The font lookup comes before SizeChanged, because that call renders the text.
    FindFontObject();
    SizeChanged();
}

void TXQObjTextfield::SizeChanged()
{
    EnsureTextPicture();
    RenderText();
}

void TXQObjTextfield::DibFontChanged()
{
    // The held font belongs to the old family, size or style, so it is dropped before a new one is
    // resolved. Changed comes last, when the new font is in place.
    FFont.Reset();
    ResolveDibFont();
    Changed();
}

// The scene's text services use the field's family, size, bold and italic; it has no underline.
TObjectTextFont TXQObjTextfield::TextFont() const
{
    return {.Family = FFontName, .Size = float(FSize), .Bold = FBold, .Italic = FItalic, .Color = FColor,
            .UseDibFont = FUseDibFont, .Font = Font()};
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjTextfield::SetFontName(const QString& Value)
{
    if (Store(FFontName, Value)) DibFontChanged();
}
void TXQObjTextfield::SetFontSize(int Value)
{
    if (Store(FSize, ToSmall(Value))) DibFontChanged();
}
void TXQObjTextfield::SetFontBold(bool Value)
{
    if (Store(FBold, Value)) DibFontChanged();
}
void TXQObjTextfield::SetFontItalic(bool Value)
{
    if (Store(FItalic, Value)) DibFontChanged();
}
void TXQObjTextfield::SetFontColor(TColor Value)
{
    if (Store(FColor, Value)) RenderText();
}
void TXQObjTextfield::SetOutline(bool Value)
{
    if (Store(FOutline, Value)) RenderText();
}
void TXQObjTextfield::SetOutlineColor(TColor Value)
{
    // The order of the two tests matters: Store runs first, so the colour is kept even while the
    // outline is off. No redraw is needed then, and SetOutline renders with the stored colour once
    // it is switched on.
    if (Store(FOutColor, Value) && FOutline) RenderText();
}
void TXQObjTextfield::SetShadow(bool Value)
{
    if (Store(FShadow, Value)) RenderText();
}
void TXQObjTextfield::SetShadowColor(TColor Value)
{
    // As with the outline colour, the value is stored even when the shadow is off and shows once
    // it is switched on.
    if (Store(FShadColor, Value) && FShadow) RenderText();
}
void TXQObjTextfield::SetUseDibFont(bool Value)
{
    if (Store(FUseDibFont, Value)) RenderText();
}
void TXQObjTextfield::SetBorderSize(int Value)
{
    if (Store(FBorderSize, ToSmall(Value))) RenderText();
}
void TXQObjTextfield::SetBorderColor(TColor Value)
{
    if (!Store(FBorderColor, Value)) return;
    // The border pen has to take the new colour before the text is rendered.
    SyncPens();
    RenderText();
}
void TXQObjTextfield::SetRoundSize(int Value)
{
    // Negative sizes count as 0 before the comparison, so -5 on a field that already has 0 is no
    // change.
    if (!Store(FRoundSize, std::max(Value, 0))) return;
    RenderText();
}
void TXQObjTextfield::SetFill(bool Value)
{
    if (Store(FFill, Value)) RenderText();
}
void TXQObjTextfield::SetColor(TColor Value)
{
    if (!Store(FFillColor, Value)) return;
    SyncPens();
    RenderText();
}
void TXQObjTextfield::SetAlignment(int Value)
{
    if (Store(FAlign, ToSmall(Value))) RenderText();
}
void TXQObjTextfield::SetOneChar(bool Value)
{
    // Switching the mode does not shorten text already in the buffer; the cut to one character
    // happens in SetText.
    if (Store(FOneChar, Value)) RenderText();
}
void TXQObjTextfield::SetDrawDots(bool Value)
{
    if (Store(FDrawDots, Value)) RenderText();
}
void TXQObjTextfield::SetDotsColor(TColor Value)
{
    if (Store(FDotColor, Value)) RenderText();
}
void TXQObjTextfield::SetBlinkColor(TColor Value)
{
    // Only the caret pen depends on this colour, so the text is not rendered again.
    if (Store(FBlinkColor, Value)) SyncPens();
}
void TXQObjTextfield::SetWrapText(bool Value)
{
    // Wrapping affects how the text breaks into lines, so this goes through Changed, as the font
    // setters do, and not just RenderText.
    if (Store(FWrapText, Value)) Changed();
}
void TXQObjTextfield::SetValidChars(const QString& Value)
{
    // Both forms are kept: property text writes the raw one back, while scripts read the decoded
    // one.
    FTempValidChars = Value;
    FValidChars = DecodeCharEntities(Value);
}
// Keeps at most one character. An empty value is allowed, and the value property then falls back
// to a comma.
void TXQObjTextfield::SetDecimalSepChar(const QString& Value) { FDecimalSepChar = Value.left(1); }

void TXQObjTextfield::SetAngle(float Value)
{
    // Angle, centre, skew and scale share this pattern: they call UpdateLocalRect and do not ask
    // for the text to be rendered again.
    if (Store(FAngle, Value)) UpdateLocalRect();
}
void TXQObjTextfield::SetCenterX(float Value)
{
    // rx() gives Store a reference into the point, so x is compared and written without touching
    // y.
    if (Store(FCenter.rx(), Value)) UpdateLocalRect();
}
void TXQObjTextfield::SetCenterY(float Value)
{
    if (Store(FCenter.ry(), Value)) UpdateLocalRect();
}
void TXQObjTextfield::SetSkew(bool Value)
{
    if (Store(FSkew, Value)) UpdateLocalRect();
}
void TXQObjTextfield::SetSkewOrientation(int Value)
{
    // Limited before the cast to one byte, so 300 becomes 255 and does not wrap to 44.
    if (Store(FSkewOrient, uint8_t(std::clamp(Value, 0, 255)))) UpdateLocalRect();
}
void TXQObjTextfield::SetSkewDistance(float Value)
{
    if (Store(FSkewDistance, std::clamp(Value, -89.0f, 89.0f))) UpdateLocalRect();
}
void TXQObjTextfield::SetScaleX(float Value)
{
    Value = std::clamp(Value, 0.01f, 5.0f);
    // In proportional mode both axes must already match before the call can be skipped, because
    // the script property that turns the mode on does not level them. With X at 2 and Y at 1,
    // setting X to 2 again still goes on and brings Y to 2.
    if (Value == FScaleX && (!FProportional || Value == FScaleY)) return;
    FScaleX = Value;
    if (FProportional) FScaleY = Value;
    UpdateLocalRect();
}
void TXQObjTextfield::SetScaleY(float Value)
{
    Value = std::clamp(Value, 0.01f, 5.0f);
    // Mirrors SetScaleX: in proportional mode a Y value that is already set still goes through if
    // X differs from it.
    if (Value == FScaleY && (!FProportional || Value == FScaleX)) return;
    FScaleY = Value;
    if (FProportional) FScaleX = Value;
    UpdateLocalRect();
}

void TXQObjTextfield::SetText(const QString& Value)
{
    // Kept so that RunChanged can compare it with the final text. With upper case on and ABC in
    // the field, setting abc ends as ABC again and runs no macro.
    const QString before = FBuffer;
    FBuffer.clear();
    FPreedit.clear();
    if (!FOneChar)
        FBuffer = Value;
    else
        FBuffer = Value.isEmpty() ? QStringLiteral(" ") : Value.left(1);
    if (FUpperCase) FBuffer = AsciiUpper(FBuffer);
    // The caret goes behind the last character of the adapted text, not of the text passed in, and
    // before its position is worked out below.
    FCharPos = int(FBuffer.size());
    if (FOneChar) {
        RenderText();
    } else {
        Changed();
        UpdateCaretPosition();
    }
    // Comes last, so the macro finds the buffer and the caret index already updated.
    RunChanged(before);
}

void TXQObjTextfield::RunChanged(const QString& Before)
{
    // Before must be the buffer as it was ahead of the edit. The macro is skipped when the text
    // ends up the same, even if it was written anew.
    if (FBuffer != Before && macroChanged) macroChanged->Execute(this, EventChanged);
}

// ---------------------------------------------------------------------------------------------
// Answer check

bool TXQObjTextfield::IsAnswerEqual() const
{
    // FTextID serves as the expected answer. The buffer is passed on as it stands, so the space
    // that SetText puts into an empty one-character field goes along too.
    return IsAnswerTextEqual(FBuffer, FTextID, FCaseSensitive, FIgnoreSigns, FEnglish);
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjTextfield::GetPropText()
{
    // The base lines come first. Each key written below has its counterpart in SetPropText, so a
    // key must be renamed or added in both. The text in the buffer and the read-only flag are not
    // written.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    auto b = [](bool v) { return PropBoolToText(v); };
    auto n = [](double v) { return PropFloatToText(v); };
    line("FontName", FFontName);
    line("Size", QString::number(FSize));
    line("Bold", b(FBold));
    line("Italic", b(FItalic));
    // In property text this key means the font colour and FillColor the background, while the
    // script property pnColor means the background.
    line("Color", ColorToPropText(FColor));
    line("UseDibFont", b(FUseDibFont));
    line("BorderSize", QString::number(FBorderSize));
    line("BorderColor", ColorToPropText(FBorderColor));
    line("RoundSize", QString::number(FRoundSize));
    line("Fill", b(FFill));
    line("FillColor", ColorToPropText(FFillColor));
    line("Align", QString::number(FAlign));
    line("Outline", b(FOutline));
    line("OColor", ColorToPropText(FOutColor));
    line("Shadow", b(FShadow));
    line("SColor", ColorToPropText(FShadColor));
    line("CaseSens", b(FCaseSensitive));
    line("IgnoreSign", b(FIgnoreSigns));
    line("English", b(FEnglish));
    line("OneChar", b(FOneChar));
    line("WrapText", b(FWrapText));
    line("Upper", b(FUpperCase));
    line("Number", b(FNumberInput));
    line("BlinkColor", ColorToPropText(FBlinkColor));
    line("LineBlink", b(FLineBlink));
    line("DecimalSepChar", FDecimalSepChar);
    // Writes the raw text, not the decoded characters, so that loading it and decoding it again
    // gives the same set.
    line("ValidChars", FTempValidChars);
    line("EnableEnterKey", b(FEnableEnterKey));
    line("Angle", n(FAngle));
    line("Skew", b(FSkew));
    line("Orient", QString::number(FSkewOrient));
    line("SkewDis", n(FSkewDistance));
    line("CenterX", n(FCenter.x()));
    line("CenterY", n(FCenter.y()));
    line("ScaleX", n(FScaleX));
    line("ScaleY", n(FScaleY));
    line("Proportional", b(FProportional));
    return out;
}

void TXQObjTextfield::SetPropText(const QString& Key, const QString& Value)
{
    // The argument is the fallback handed to the conversion: 10 for the font size, 0.5 for the
    // centre, 1 for the scales and 0 for the other numbers.
    auto f = [&Value](double d) { return float(PropTextToFloat(Value, d)); };
    auto i = [&Value](int d) { return PropTextToInt(Value, d); };
    auto b = [&Value] { return PropTextToBool(Value); };
    auto c = [&Value] { return PropTextToColor(Value); };
    // Fields are written directly, so loading many lines does not render the text after each one.
    // Only the valid characters use their setter, because they need decoding. Keys not known here
    // go to the base.
    if (Key == u"FontName") FFontName = Value;
    else if (Key == u"Size") FSize = ToSmall(i(10));
    else if (Key == u"Bold") FBold = b();
    else if (Key == u"Italic") FItalic = b();
    else if (Key == u"Color") FColor = c();
    else if (Key == u"UseDibFont") FUseDibFont = b();
    else if (Key == u"BorderSize") FBorderSize = ToSmall(i(0));
    else if (Key == u"BorderColor") FBorderColor = c();
    else if (Key == u"RoundSize") FRoundSize = std::max(i(0), 0);
    else if (Key == u"Fill") FFill = b();
    else if (Key == u"FillColor") FFillColor = c();
    else if (Key == u"Align") FAlign = ToSmall(i(0));
    else if (Key == u"Outline") FOutline = b();
    else if (Key == u"OColor") FOutColor = c();
    else if (Key == u"Shadow") FShadow = b();
    else if (Key == u"SColor") FShadColor = c();
    else if (Key == u"CaseSens") FCaseSensitive = b();
    else if (Key == u"IgnoreSign") FIgnoreSigns = b();
    else if (Key == u"English") FEnglish = b();
    else if (Key == u"OneChar") FOneChar = b();
    else if (Key == u"WrapText") FWrapText = b();
    else if (Key == u"Upper") FUpperCase = b();
    else if (Key == u"Number") FNumberInput = b();
    else if (Key == u"BlinkColor") FBlinkColor = c();
    else if (Key == u"LineBlink") FLineBlink = b();
    else if (Key == u"DecimalSepChar") FDecimalSepChar = Value;
    else if (Key == u"ValidChars") SetValidChars(Value);
    else if (Key == u"EnableEnterKey") FEnableEnterKey = b();
    else if (Key == u"Angle") FAngle = f(0);
    else if (Key == u"Skew") FSkew = b();
    else if (Key == u"Orient") FSkewOrient = uint8_t(std::clamp(i(0), 0, 255));
    else if (Key == u"SkewDis") FSkewDistance = f(0);
    else if (Key == u"CenterX") FCenter.setX(f(0.5));
    else if (Key == u"CenterY") FCenter.setY(f(0.5));
    else if (Key == u"ScaleX") FScaleX = f(1);
    else if (Key == u"ScaleY") FScaleY = f(1);
    else if (Key == u"Proportional") FProportional = b();
    else TXQObjBase::SetPropText(Key, Value);
    // Runs after each key, since any of them may have been one of the three pen and brush colours.
    SyncPens();
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjTextfield::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // The same number is read in three ways: as a fraction for angles and scales, as a switch that
    // is on for any value but 0, and rounded for sizes, colours and codes.
    const float v = float(IValue);
    const bool on = IValue != 0;
    const int n = RoundInt(IValue);
    switch (pn) {
    case pnFontName: SetFontName(SValue); break;
    case pnBold: SetFontBold(on); break;
    case pnItalic: SetFontItalic(on); break;
    case pnSize: SetFontSize(n); break;
    case pnValue:
        // The number becomes text with the field's own decimal character, or a comma if none is
        // set, and then takes the same path as a text assignment, change macro included.
        SetText(FloatToTextWithDecimalChar(IValue, FDecimalSepChar.isEmpty() ? QStringLiteral(",") : FDecimalSepChar));
        break;
    case pnUseDibFont: SetUseDibFont(on); break;
    // These four are computed from the text and cannot be set; the write is dropped here and does
    // not reach the base.
    case pnEqual:
    case pnChar:
    case pnTextWidth:
    case pnTextHeight: break;
    case pnAngle: SetAngle(v); break;
    case pnText: SetText(SValue); break;
    case pnColor: SetColor(TColor(n)); break;
    case pnFontColor: SetFontColor(TColor(n)); break;
    case pnOutlineColor: SetOutlineColor(TColor(n)); break;
    case pnShadowColor: SetShadowColor(TColor(n)); break;
    case pnBorderColor: SetBorderColor(TColor(n)); break;
    case pnBorderSize: SetBorderSize(n); break;
    case pnAlignment: SetAlignment(n); break;
    case pnOneChar: SetOneChar(on); break;
    // Affects only text that arrives later; what is already in the buffer keeps its case.
    case pnUpperCase: FUpperCase = on; break;
    case pnCaseSensitive: FCaseSensitive = on; break;
    case pnIgnoreSigns: FIgnoreSigns = on; break;
    case pnEnglish: FEnglish = on; break;
    case pnEnableEnterKey: FEnableEnterKey = on; break;
    case pnReadOnly: FReadOnly = on; break;
    case pnShadow: SetShadow(on); break;
    case pnOutline: SetOutline(on); break;
    case pnFill: SetFill(on); break;
    case pnValidChars: SetValidChars(SValue); break;
    // Unlike the other switches, this one needs a positive value: -1 turns it off, whereas it
    // would turn bold on.
    case pnNumberInput: FNumberInput = IValue > 0; break;
    case pnDecimalSepChar: SetDecimalSepChar(SValue); break;
    case pnBlinkColor: SetBlinkColor(TColor(n)); break;
    case pnOrientation: SetSkewOrientation(n); break;
    case pnScaleX: SetScaleX(v); break;
    case pnScaleY: SetScaleY(v); break;
    case pnLineBlink: FLineBlink = on; break;
    case pnSkew: SetSkew(on); break;
    case pnSkewDistance: SetSkewDistance(v); break;
    case pnCenterX: SetCenterX(v); break;
    case pnCenterY: SetCenterY(v); break;
    // Sets only the flag; differing scales stay as they are until one of them is set again.
    case pnProportional: FProportional = on; break;
    case pnWrapText: SetWrapText(on); break;
    case pnRoundSize: SetRoundSize(n); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjTextfield::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    // Text properties return at once and leave Value as the caller passed it. Numeric ones collect
    // their result in v and leave through the common end of the method.
    case pnFontName: SValue = FFontName; return vkString;
    case pnText: SValue = FBuffer; return vkString;
    case pnValidChars: SValue = FValidChars; return vkString;
    case pnDecimalSepChar: SValue = FDecimalSepChar; return vkString;
    case pnBold: v = FBold; break;
    case pnItalic: v = FItalic; break;
    case pnSize: v = FSize; break;
    case pnValue: {
        QString s = FBuffer;
        // Spaces are taken out before the conversion, so a grouped number such as 1 000 is read as
        // 1000.
        s.remove(u' ');
        v = PropTextToFloat(s, 0);
        break;
    }
    case pnUseDibFont: v = FUseDibFont; break;
    case pnEqual: v = IsAnswerEqual() ? 1 : 0; break;
    // Gives the code of the first UTF-16 unit, 65 for A, but only in one-character mode;
    // otherwise, or with an empty buffer, the result is 0.
    case pnChar: v = FOneChar && !FBuffer.isEmpty() ? FBuffer.at(0).unicode() : 0; break;
    case pnAngle: v = FAngle; break;
    case pnColor: v = FFillColor; break;
    case pnFontColor: v = FColor; break;
    case pnOutlineColor: v = FOutColor; break;
    case pnShadowColor: v = FShadColor; break;
    case pnBorderColor: v = FBorderColor; break;
    case pnBorderSize: v = FBorderSize; break;
    case pnAlignment: v = FAlign; break;
    case pnOneChar: v = FOneChar; break;
    case pnUpperCase: v = FUpperCase; break;
    case pnCaseSensitive: v = FCaseSensitive; break;
    case pnIgnoreSigns: v = FIgnoreSigns; break;
    case pnEnglish: v = FEnglish; break;
    case pnTextWidth:
        // The canvas must have the field's current font before it measures. The buffer is passed
        // as one string, not line by line.
        PrepareCanvasFont();
        v = FDibCanvas->TextWidth(FBuffer);
        break;
    case pnTextHeight: v = GetTextLineHeight(); break;
    case pnEnableEnterKey: v = FEnableEnterKey; break;
    case pnReadOnly: v = FReadOnly; break;
    case pnShadow: v = FShadow; break;
    case pnOutline: v = FOutline; break;
    case pnFill: v = FFill; break;
    case pnNumberInput: v = FNumberInput; break;
    case pnBlinkColor: v = FBlinkColor; break;
    case pnOrientation: v = FSkewOrient; break;
    case pnScaleX: v = FScaleX; break;
    case pnScaleY: v = FScaleY; break;
    case pnLineBlink: v = FLineBlink; break;
    case pnSkew: v = FSkew; break;
    case pnSkewDistance: v = FSkewDistance; break;
    case pnCenterX: v = FCenter.x(); break;
    case pnCenterY: v = FCenter.y(); break;
    case pnProportional: v = FProportional; break;
    case pnWrapText: v = FWrapText; break;
    case pnRoundSize: v = FRoundSize; break;
    // The base fills the outputs and picks the kind itself, so its result must not run into the
    // numeric ending below.
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    // Clears any text left in the caller's string, so that a numeric result comes without one.
    SValue.clear();
    return vkNumber;
}

void TXQObjTextfield::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // The numbers are the ids of the enum at the top, so a new property has to be entered there,
    // in SetValue, in GetValue and here. Angle, orientation, line blink and the two skew ids are
    // handled by those methods but not added by this list.
    for (uint16_t id : {92, 93, 94, 96, 97, 98, 113, 114, 131, 136, 137, 138, 139, 179, 180, 140, 141, 441, 142, 143,
                        144, 145, 146, 147, 170, 171, 173, 174, 204, 205, 206, 207, 197, 355, 356, 216, 217, 365,
                        377})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Macros

void TXQObjTextfield::ClearMacros()
{
    TXQObjBase::ClearMacros();
    macroChanged.reset();
}

QString TXQObjTextfield::GetCustomMacroName(int idx) const
{
    // Slot 1 is the change macro, and the three slot methods must agree on that number. Any other
    // index gives an empty name without asking the base.
    return idx == 1 ? QStringLiteral("OnChanged") : QString();
}

QString TXQObjTextfield::GetCustomMacroPrototype(int idx) const
{
    return idx == 1 ? QStringLiteral("OnChanged") : QString();
}

bool TXQObjTextfield::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    // On refusal the macro stays with the caller, since nothing has been moved out of it.
    if (idx != 1) return false;
    // Takes ownership and destroys the macro held before. Passing null removes it, which
    // RunChanged allows for.
    macroChanged = std::move(macro);
    return true;
}

void RegisterTextfieldObject()
{
    RegisterSceneObjectKind(TXQObjTextfield::TextfieldStyle,
                            SceneObjectKindOf<TXQObjTextfield>("TXQObjTextfield", false));
}

} // namespace pimoli
