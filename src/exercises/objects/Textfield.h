// The text field object (scene type 31): a framed box a child types an answer into, laid out on
// one line or wrapped, with the scene caret (or a blinking frame or line for one character), a
// key filter, key-press and change macros, and the check of the typed text against the answer.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"
#include "objects/widgets/TalvoDibFont.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <memory>

namespace pimoli {

class TDibCanvas;

class TDibFont;
class TDataStringList;
class TXQObjTextfield;

// Called before a typed character is handled; setting the character to 0 drops it.
using TTextfieldKeyPressedEvent = std::function<void(TObject* Sender, QChar& Ch)>;

// Everything stored is in the base record's property text: after the base lines (the expected
// answer under "Text") 37 lines, in this order (read default for a value that is not a number):
//   FontName, Size (10), Bold, Italic, Color, UseDibFont, BorderSize (0), BorderColor,
//   RoundSize (0), Fill, FillColor, Align (0), Outline, OColor, Shadow, SColor, CaseSens,
//   IgnoreSign, English, OneChar, WrapText, Upper, Number, BlinkColor, LineBlink, DecimalSepChar,
//   ValidChars, EnableEnterKey, Angle (0), Skew, Orient (0), SkewDis (0), CenterX (0.5),
//   CenterY (0.5), ScaleX (1), ScaleY (1), Proportional
// The typed text is never stored. Custom macro 1 is "OnChanged".
class TXQObjTextfield : public TXQObjBase, public IDibCanvasControl, public IXQTextFontKind, public IXQTextInputKind {
public:
    static constexpr uint8_t TextfieldStyle = 31;
    // Counted in UTF-16 units, so a line break takes two. KeyPress compares before it inserts: at
    // 254 units one more character goes in, at 255 it is dropped.
    static constexpr int MaxTypedLength = 255;

    TXQObjTextfield();
    ~TXQObjTextfield() override;

    // ---- settings ----
    // The bitmap font for this use, read from its lender each time.
    TDibFont* Font() const { return FFont.Get(FParent); }
    const QString& FontName() const { return FFontName; }
    void SetFontName(const QString& Value);
    int FontSize() const { return FSize; }
    void SetFontSize(int Value);
    bool FontBold() const { return FBold; }
    void SetFontBold(bool Value);
    bool FontItalic() const { return FItalic; }
    void SetFontItalic(bool Value);
    TColor FontColor() const { return FColor; }
    void SetFontColor(TColor Value);
    bool Outline() const { return FOutline; }
    void SetOutline(bool Value);
    TColor OutlineColor() const { return FOutColor; }
    void SetOutlineColor(TColor Value);
    bool Shadow() const { return FShadow; }
    void SetShadow(bool Value);
    TColor ShadowColor() const { return FShadColor; }
    void SetShadowColor(TColor Value);
    bool UseDibFont() const { return FUseDibFont; }
    void SetUseDibFont(bool Value);
    int BorderSize() const { return FBorderSize; }
    void SetBorderSize(int Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    int RoundSize() const { return FRoundSize; }
    void SetRoundSize(int Value);
    bool Fill() const { return FFill; }
    void SetFill(bool Value);
    TColor Color() const { return FFillColor; }
    void SetColor(TColor Value);
    int Alignment() const { return FAlign; }
    void SetAlignment(int Value);
    bool OneChar() const { return FOneChar; }
    void SetOneChar(bool Value);
    bool DrawDots() const { return FDrawDots; }
    void SetDrawDots(bool Value);
    TColor DotsColor() const { return FDotColor; }
    void SetDotsColor(TColor Value);
    TColor BlinkColor() const { return FBlinkColor; }
    void SetBlinkColor(TColor Value);
    bool WrapText() const { return FWrapText; }
    void SetWrapText(bool Value);
    const QString& ValidChars() const { return FValidChars; }
    const QString& StoredValidChars() const { return FTempValidChars; }
    void SetValidChars(const QString& Value);
    const QString& DecimalSepChar() const { return FDecimalSepChar; }
    void SetDecimalSepChar(const QString& Value);
    float Angle() const { return FAngle; }
    void SetAngle(float Value);
    void SetCenterX(float Value);
    void SetCenterY(float Value);
    bool Skew() const { return FSkew; }
    void SetSkew(bool Value);
    int SkewOrientation() const { return FSkewOrient; }
    void SetSkewOrientation(int Value);
    float SkewDistance() const { return FSkewDistance; }
    void SetSkewDistance(float Value);
    float ScaleX() const { return FScaleX; }
    void SetScaleX(float Value);
    float ScaleY() const { return FScaleY; }
    void SetScaleY(float Value);
    // Plain fields.
    bool UpperChar() const { return FUpperCase; }
    void SetUpperChar(bool Value) { FUpperCase = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    bool IgnoreSigns() const { return FIgnoreSigns; }
    void SetIgnoreSigns(bool Value) { FIgnoreSigns = Value; }
    bool English() const { return FEnglish; }
    void SetEnglish(bool Value) { FEnglish = Value; }
    bool NumberInput() const { return FNumberInput; }
    void SetNumberInput(bool Value) { FNumberInput = Value; }
    bool LineBlink() const { return FLineBlink; }
    void SetLineBlink(bool Value) { FLineBlink = Value; }
    int LineHeightPts() const { return FLineHeight; }
    void SetLineHeightPts(int Value) { FLineHeight = Value; }
    bool LineHeightByPixel() const { return FByPixel; }
    void SetLineHeightByPixel(bool Value) { FByPixel = Value; }
    bool EnableEnterKey() const { return FEnableEnterKey; }
    void SetEnableEnterKey(bool Value) { FEnableEnterKey = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool UseExternalDibFonts() const { return FExternalDibFont; }
    void SetUseExternalDibFonts(bool Value) { FExternalDibFont = Value; }
    QPointF CenterPos() const { return FCenter; }
    void SetCenterPos(QPointF Value) { FCenter = Value; }
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value) { FProportional = Value; }
    const TTextfieldKeyPressedEvent& OnKeyPressed() const { return FOnKeyPressed; }
    void SetOnKeyPressed(TTextfieldKeyPressedEvent Value) { FOnKeyPressed = std::move(Value); }

    // The layout pass may shorten this text to what the box can hold, so it can come back shorter
    // than what was typed. A line break in it is the pair CR LF.
    const QString& Text() const { return FBuffer; }
    void SetText(const QString& Value);
    // While a desktop input method composes: shown at the caret, not yet part of the text.
    const QString& Preedit() const { return FPreedit; }
    void SetPreedit(const QString& Value) override;
    // The input method's finished text: each character typed in turn.
    void CommitText(const QString& Value);

    // ---- state ----
    int CharPos() const { return FCharPos; }
    // In field pixels, before the border and the two-pixel inset are added. CaretRect adds those
    // and maps the result to the scene.
    QPoint CaretPos() const { return FCaretPos; }
    int Ascent() const { return FAscent; }
    int BlinkCount() const { return FBlinkCount; }
    // Each item is one laid-out line and its data number is the index in the text where that line
    // starts. With room for two lines, "ab" CR LF "cd" gives the line "ab" CR LF with 0 and the
    // line "cd" with 4.
    const TDataStringList& Lines() const { return *FLines; }
    TDibObject* TextPicture() const { return FDibText.get(); }
    bool IsAnswerEqual() const;
    bool IsValidChar(QChar Ch) const;
    // Not const: when no own line height is set, it selects the font on the canvas in order to ask
    // for the height.
    float GetTextLineHeight();
    // The caret's rectangle in scene coordinates (before rotation and scale).
    QRect CaretRect() const override;

    // ---- layout and drawing ----
    void RenderText();
    // Holds the character index within the text and works out the caret's place from the stored
    // lines, so it has to follow Changed and not precede it.
    void UpdateCaretPosition();
    // Takes a point in the field's own box, as AbsolutePoint returns it, not a scene point.
    void CaretFromPoint(int X, int Y);
    QPointF AbsolutePoint(float X, float Y) const;
    void ResolveDibFont();
    void FindFontObject();
    void EnsureTextPicture();

    // ---- IDibCanvasControl ----
    QImage* CanvasBitmap() override;
    QString ControlText() const override { return FBuffer; }
    void SetControlText(const QString& Value) override { SetText(Value); }

    // ---- overrides ----
    void SizeChanged() override;
    void UpdateLocalRect() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    bool KeyNeeded() const override { return !FReadOnly; }
    bool ControlKeysNeeded() const override { return !FReadOnly && !FOneChar; }
    bool KeyNumbers() const override { return FNumberInput; }
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void Changed() override; // the layout pass
    void SetFocus() override;
    QPointF GetCenterPos() const override { return FCenter; }
    QSizeF GetScale() const override { return QSizeF(FScaleX, FScaleY); }
    float GetAngle() const override { return FAngle; }
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    void KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar Key) override;
    void DibFontChanged() override;
    TObjectTextFont TextFont() const override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 1; }
    // The index counts from 1; 0 or anything above 1 gives null.
    TMacroList* GetCustomMacroIndex(int idx) const override { return idx == 1 ? macroChanged.get() : nullptr; }
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    std::unique_ptr<TMacroList> macroChanged;

private:
    void SyncPens();
    void PrepareCanvasFont();
    void DrawTextLine(float Y, const QString& AText);
    void PlaceSceneCaret();
    // KeyPress passes the text as it stood before the key was handled.
    void RunChanged(const QString& Before);
    // A position shared by two lines, the end of one and the start of the next, counts as the next
    // line's.
    int LineOfPosition(int P) const;
    float LineOffset(const QString& LineText) const;
    // Uses whatever font the canvas holds at that moment, so PrepareCanvasFont has to run first.
    float MeasureText(const QString& S);
    void MoveCaret(int NewPos);
    void DrawBlink(QPainter& P, float Opacity);
    QTransform PictureTransform() const;

    // The finished picture that Draw puts on the scene. The base's FDib is a plain pointer to it,
    // so it must be set again if this object is ever replaced.
    std::unique_ptr<TDibObject> FDibText;
    // The drawing surface for RenderText and also the ruler for text widths. Between renders it is
    // kept at a tiny size, so its bitmap holds no usable picture then.
    std::unique_ptr<TDibCanvas> FDibCanvas;
    std::unique_ptr<TDataStringList> FLines;
    // Pen of the blinking frame; the blinking line takes FBlinkColor instead.
    QPen FStroke;
    QBrush FBrush;
    QPen FBorderStroke;
    // Borrowed, not owned. Ask Font() at each use and allow for null, since the lender may have no
    // font to give.
    TBorrowedDibFont FFont;
    QString FFontName = QStringLiteral("Times New Roman");
    int16_t FSize = 14;
    bool FBold = true;
    bool FItalic = false;
    TColor FColor = 0;
    bool FOutline = false;
    TColor FOutColor = 0xFFFFFF;
    bool FShadow = false;
    TColor FShadColor = 0;
    bool FUseDibFont = false;
    // A negative size draws no box: one rule across the field near the text's baseline replaces
    // it, as thick as the size without its sign.
    int16_t FBorderSize = 1;
    TColor FBorderColor = 0;
    int32_t FRoundSize = 0;
    bool FFill = true;
    TColor FFillColor = 0xFFFFFF;
    // 1 centres and 2 aligns right; any other value is drawn from the left.
    int16_t FAlign = 0;
    QPoint FCaretPos;
    // Anything that shortens FBuffer has to pull this back to the new length, as the layout pass
    // does.
    int FCharPos = 0;
    QString FValidChars;
    QString FTempValidChars;
    // While set, FValidChars is not consulted: digits and one decimal separator are all that pass.
    bool FNumberInput = false;
    // Only its first character is used. When empty, number input takes digits alone.
    QString FDecimalSepChar;
    QString FBuffer;
    QString FPreedit;
    TColor FBlinkColor = 255;
    bool FLineBlink = false;
    // Together with FUseDibFont this keeps the canvas at scale 2 and leaves the bitmap font,
    // outline and shadow settings of the canvas untouched.
    bool FExternalDibFont = false;
    bool FDrawDots = false;
    TColor FDotColor = 12486196;
    // 0 means the font's own height. Otherwise it is in points, or in pixels when FByPixel is set:
    // 12 points become 16 pixels.
    int32_t FLineHeight = 0;
    bool FByPixel = false;
    // The box shows one centred character, typing replaces it, and a blinking frame or line stands
    // in for the scene caret.
    bool FOneChar = false;
    bool FWrapText = true;
    bool FUpperCase = false;
    bool FCaseSensitive = false;
    bool FIgnoreSigns = true;
    bool FEnglish = false;
    // For the frame it swings between 0 and 10, with FBlinkDelta as its direction. For the line it
    // climbs to 19 and then circles from 10 to 19.
    int FBlinkCount = 0;
    int FBlinkDelta = 1;
    bool FEnableEnterKey = false;
    bool FReadOnly = false;
    // Height above the baseline of the bitmap font, stored without sign; 0 when there is no such
    // font. Layout and drawing both start the first bitmap-font line this far down.
    int FAscent = 0;
    // The point that scale and rotation leave in place, as fractions of width and height: 0.5 in a
    // field 200 wide is 100.
    QPointF FCenter{0.5, 0.5};
    float FAngle = 0;
    float FScaleX = 1;
    float FScaleY = 1;
    bool FProportional = false;
    bool FSkew = false;
    // 0 shears sideways, any other value up and down.
    uint8_t FSkewOrient = 0;
    // An angle in degrees, which counts only while FSkew is set.
    float FSkewDistance = 0;
    TTextfieldKeyPressedEvent FOnKeyPressed;
};

void RegisterTextfieldObject();

} // namespace pimoli
