// The text field's layout pass, its picture, the per-frame drawing and blink, the caret, the
// focus, pointer presses and the keys.
#include "exercises/objects/Textfield.h"

#include "canvas/DibCanvas.h"
#include "core/DataStringList.h"
#include "core/DibFont.h"
#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "exercises/models/EnglishAnswer.h"
#include "objects/widgets/FramedBox.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"
#include "scripting/Macros.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

constexpr int RestCanvasSize = 20; // an idle field keeps only its picture
constexpr uint8_t EventKeyPress = 18;
const QString LineBreak = QStringLiteral("\r\n");

// Takes off one CR LF at most, so that the pair is neither drawn nor measured with the line that
// carries it.
QString WithoutBreak(const QString& Line) { return Line.endsWith(LineBreak) ? Line.chopped(2) : Line; }

// P is a caret position. In "ab" CR LF "cd" the break lies before 4 and at 2; the bounds tests let
// both helpers be asked at either end of the text.
bool BreakBefore(const QString& S, int P) { return P >= 2 && S[P - 2] == u'\r' && S[P - 1] == u'\n'; }
bool BreakAt(const QString& S, int P) { return P + 1 < S.size() && S[P] == u'\r' && S[P + 1] == u'\n'; }

// Only a to z change; accented letters pass through as typed.
QChar AsciiUpperChar(QChar C) { return C >= u'a' && C <= u'z' ? QChar(C.unicode() - 32) : C; }

// The longest start of S, in characters, for which Fits(length) holds; 0 when no start does. A
// start grows no narrower with each character, so this is where cutting one character at a time
// from the end stops, found with a search over the length: a few dozen measures for any text.
template <class TFits> int LongestFittingStart(const QString& S, TFits Fits)
{
    // From the loop on, hi is a length known not to fit, while lo fits or is still 0. With 10
    // characters of which 6 fit, 10 fails, 5 fits, 7 fails, 6 fits, and lo and hi are then
    // neighbours.
    int lo = 0, hi = int(S.size());
    // The whole text is tried first, so text that fits costs a single measure.
    if (hi == 0 || Fits(hi)) return hi;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (Fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fonts and measures

void TXQObjTextfield::ResolveDibFont()
{
    // A font already lent is kept, which makes this cheap enough to call from each
    // PrepareCanvasFont.
    if (FFont.Lent(FParent)) return;
    FindFontObject();
    // The scene's font steps in when the field's own font name led to nothing.
    if (!Font() && FParent) FFont.BorrowSceneFont();
}

void TXQObjTextfield::FindFontObject()
{
    // Without FUseDibFont nothing new is borrowed, but the ascent is still refreshed from the font
    // at hand.
    if (FUseDibFont) FFont.BorrowFrom(FParent, FFontName, false);
    const TDibFont* font = Font();
    // The ascent may be stored negative, hence the absolute value.
    FAscent = font ? std::abs(font->tmAscent) : 0;
}

void TXQObjTextfield::PrepareCanvasFont()
{
    // Puts the canvas in the state that measuring and drawing rely on. Both must go through here,
    // or line breaks would be worked out with one font and drawn with another.
    TDibCanvas& C = *FDibCanvas;
    if (!FUseDibFont || FExternalDibFont) {
        C.SetUseDibFont(FUseDibFont);
        C.SetScaleFactor(2);
        QFont font(FFontName);
        // A size of zero or less is raised to 1, as Qt does not accept such point sizes.
        font.setPointSizeF(std::max<int>(FSize, 1));
        font.setWeight(FBold ? QFont::Bold : QFont::Normal);
        font.setItalic(FItalic);
        font.setStyle(FItalic ? QFont::StyleOblique : QFont::StyleNormal);
        if (!(font == C.Font())) C.SetFont(font); // choosing fonts again is costly
        C.SetTextColor(FColor);
        return;
    }
    C.SetScaleFactor(1);
    // Has to come before SetDibFont, because it is what borrows the font that Font() returns on
    // the next lines.
    ResolveDibFont();
    C.SetUseDibFont(true);
    C.SetDibFont(Font());
    C.SetTextColor(FColor);
    C.Outline = FOutline;
    C.OutlineColor = FOutColor;
    C.Shadow = FShadow;
    C.ShadowColor = FShadColor;
}

// An empty string is 0 wide without asking the canvas.
float TXQObjTextfield::MeasureText(const QString& S) { return S.isEmpty() ? 0 : FDibCanvas->TextWidth(S); }

float TXQObjTextfield::GetTextLineHeight()
{
    if (FLineHeight == 0) {
        PrepareCanvasFont();
        return FDibCanvas->LineHeight();
    }
    // 72 points and 96 pixels make an inch, so 18 points give 24 pixels.
    return FByPixel ? float(FLineHeight) : FLineHeight * 96.0f / 72.0f;
}

// ---------------------------------------------------------------------------------------------
// Layout pass

void TXQObjTextfield::Changed()
{
    // Must come first, as the widths and the line height below depend on the canvas's font.
    PrepareCanvasFont();
    // The inner width, with the border and two clear pixels on either side taken off: 200 wide
    // with a border of 1 leaves 194.
    const float A = FWidth - 2.0f * FBorderSize - 4;
    const float h = GetTextLineHeight();
    const float s = MeasureText(QStringLiteral(" "));
    FLines->Clear();
    if (!FWrapText) {
        // Without wrapping, text that runs past the box is cut from FBuffer itself and not merely
        // hidden.
        const int keep = LongestFittingStart(FBuffer, [&](int n) { return MeasureText(FBuffer.left(n)) <= FWidth - 4; });
        // Never half a line break: a CR whose LF is cut goes too.
        if (keep < FBuffer.size()) FBuffer.truncate(keep > 0 && BreakAt(FBuffer, keep - 1) ? keep - 1 : keep);
        FLines->AddData(FBuffer, 0);
        // The cut may have removed the character the caret stood at.
        FCharPos = std::min(FCharPos, int(FBuffer.size()));
        RenderText();
        return;
    }
    // One line is there from the start, so even an empty text leaves a line for the caret code to
    // read. L collects the words already placed on the current line, W the word being read, and x
    // is the width of L.
    FLines->AddData(QString(), 0);
    QString L, W;
    float x = 0;
    float y = FUseDibFont && Font() ? float(FAscent) : 0;
    // Whether another line fits below the current one, which ends at y + h. With h 20, a height of
    // 64 and a border of 1 the limit is 62: from y 0 and 20 a further line fits, from 40 it does
    // not, so there are three lines at most when y starts at 0.
    auto fits = [&] { return y + 2 * h <= FHeight - 2.0f * FBorderSize; };
    auto setLast = [&](const QString& T) { FLines->SetItems(FLines->Count() - 1, T); };
    const int len = int(FBuffer.size());
    // Runs one step past the last character, so that the final word, which no space or break
    // closes, is placed too.
    for (int i = 0; i <= len; ++i) {
        if (i == len) {
            const float w = MeasureText(W);
            if (x + w > A) {
                setLast(L);
                if (fits()) {
                    // The word moves down whole; its start index is the end of the text less its
                    // own length.
                    FLines->AddData(W, i - int(W.size()));
                } else {
                    // There is no line left to move to, so the word stays on this line and loses
                    // the characters that pass the edge.
                    const int kept = LongestFittingStart(W, [&](int n) { return x + MeasureText(W.left(n)) <= A; });
                    const int removed = int(W.size()) - kept;
                    W.truncate(kept);
                    setLast(L + W);
                    // i is the text's length here, so this drops the same characters from the end
                    // of the text.
                    FBuffer.truncate(i - removed);
                }
            } else {
                setLast(L + W);
            }
            break;
        }
        const QChar c = FBuffer[i];
        // The CR before it has already closed the line.
        if (c == u'\n') continue;
        if (c == u'\r') {
            // The break is kept in the stored line, so that line lengths add up to positions in
            // the text.
            setLast(L + W + LineBreak);
            L.clear();
            W.clear();
            x = 0;
            if (!fits()) {
                // The break and everything after it leave the text when there is no room for the
                // line it would open.
                FBuffer.truncate(i);
                break;
            }
            // The new line starts after the LF when the CR has one, otherwise right after the CR.
            FLines->AddData(QString(), i + 1 < len && FBuffer[i + 1] == u'\n' ? i + 2 : i + 1);
            y += h;
        } else if (c == u' ') {
            const float w = MeasureText(W);
            if (x + w > A) {
                setLast(L);
                // Asked before y moves on, because fits() looks at the line below y.
                const bool cut = !fits();
                if (cut)
                    FBuffer.truncate(i - int(W.size()));
                else
                    FLines->AddData(QString(), i - int(W.size()));
                y += h;
                // The word that did not fit opens the new line together with its space. After a
                // cut the loop ends below, so these values are not used.
                L = W + u' ';
                W.clear();
                x = w + s;
                if (cut) break;
            } else {
                L += W + u' ';
                W.clear();
                // The space itself is not tested against the edge. With A 100, x 60, a word of 38
                // and a space of 5, the word fits at 98 and x becomes 103; whatever follows then
                // goes to the next line.
                x += w + s;
            }
        } else {
            W += c;
        }
    }
    // Typing moves the caret before it calls this pass, so a cut can leave it past the end.
    FCharPos = std::min(FCharPos, int(FBuffer.size()));
    // A cut text is drawn too, so the picture always shows what the field holds.
    RenderText();
}

// ---------------------------------------------------------------------------------------------
// Picture

void TXQObjTextfield::EnsureTextPicture()
{
    if (!FDibText) FDibText = std::make_unique<TDibObject>(true);
    const QSize size = BoundPictureSize(FWidth, FHeight);
    // Resized only when the size really differs, and an empty size leaves the picture as it is.
    if (!size.isEmpty() && (FDibText->Width() != size.width() || FDibText->Height() != size.height()))
        FDibText->SetSize(size.width(), size.height());
    FDib = FDibText.get();
}

// Null when there is no canvas.
QImage* TXQObjTextfield::CanvasBitmap() { return FDibCanvas ? FDibCanvas->Bitmap() : nullptr; }

void TXQObjTextfield::DrawTextLine(float Y, const QString& AText)
{
    const float w = MeasureText(AText);
    float x = FBorderSize + 2;
    if (FAlign == 1) x = FBorderSize + 2 + ((FWidth - 2.0f * FBorderSize - 4) - w) / 2;
    else if (FAlign == 2) x = FWidth - FBorderSize - 2 - w;
    FDibCanvas->SetTextColor(FColor);
    FDibCanvas->TextOut(x, Y, AText);
}

void TXQObjTextfield::RenderText()
{
    // With no picture to fill or no area to show, the previous picture is left alone.
    if (!FDibText || FWidth <= 0 || FHeight <= 0) return;
    TDibCanvas& C = *FDibCanvas;
    // The field's own bitmap font draws at scale 1; vector text, and registered bitmap fonts of
    // inline editors, at scale 2.
    PrepareCanvasFont();
    const float s = C.ScaleFactor();
    // The canvas rests at a tiny size between renders, so it must be enlarged before the scene
    // begins. At scale 2 it has twice the field's pixels each way, up to the picture limit.
    C.SetCanvasSize(BoundPictureSide(std::floor(FWidth * double(s))),
                    BoundPictureSide(std::floor(FHeight * double(s))));
    if (!C.BeginScene()) return;
    C.Clear();
    QPainter* P = C.Canvas();
    const float h = GetTextLineHeight();
    if (P) {
        if (FBorderSize < 0) {
            const float y = float(FAscent + FBorderSize);
            C.Line(0, y, FWidth - 1, y, FBorderColor, 1, float(std::abs(FBorderSize)));
        } else {
            // Drawing straight on the painter is in canvas pixels, hence the factor s here and in
            // the dotted lines; the canvas's own calls take field units.
            const QRectF box(0, 0, (FWidth - 1) * s, (FHeight - 1) * s);
            DrawFramedBox(*P, box, FBrush, FBorderStroke, FFill, FBorderSize, FRoundSize, AllCorners, FTrans / 100.0f);
        }
        // A line height of 0 would never move y on, and the loop below would not end.
        if (FDrawDots && h > 0) {
            QPen dots(QColor::fromRgba(ColorToAlphaColor(FDotColor)));
            dots.setStyle(Qt::DotLine);
            dots.setWidthF(s);
            P->save();
            P->setOpacity(0.5);
            P->setPen(dots);
            for (float y = C.Baseline() + s; ; y += h * s) {
                P->drawLine(QPointF(0, y), QPointF(FWidth * s, y));
                // Tested after drawing, so the first dotted line is there even in a very low
                // field.
                if (y + h * s > FHeight * s) break;
            }
            P->restore();
        }
    }
    // The same starting height as in Changed, so the lines counted as fitting there are drawn
    // inside the box here.
    const float top = FUseDibFont && Font() ? float(FAscent) : 0;
    if (FOneChar) {
        // A blank stands in for an empty text, and anything after the first character is not
        // shown.
        const QString ch = FBuffer.isEmpty() ? QStringLiteral(" ") : FBuffer.left(1);
        FDibCanvas->SetTextColor(FColor);
        C.TextOut(FWidth / 2.0f - MeasureText(ch) / 2, (FHeight - C.TextHeight()) / 2, ch);
    } else if (FWrapText) {
        for (int k = 0; k < FLines->Count(); ++k) DrawTextLine(top + k * h, WithoutBreak(FLines->GetItems(k)));
    } else {
        // An unwrapped line is centred in the height of the box, whatever the line height setting
        // says.
        DrawTextLine((FHeight - C.TextHeight()) / 2, FLines->Count() ? FLines->GetItems(0) : FBuffer);
    }
    // Text an input method is still composing: underlined at the caret, over what follows.
    if (!FPreedit.isEmpty() && !FOneChar && P) {
        const float x = FBorderSize + FCaretPos.x() + 2;
        const float y = FWrapText ? FCaretPos.y() + top : (FHeight - C.TextHeight()) / 2;
        const float w = MeasureText(FPreedit);
        const float lh = FWrapText ? h : C.TextHeight();
        // Covers the text underneath first, with white when the field has no fill, so the two do
        // not show through each other.
        C.FillRect(QRectF(x, y, w, lh), FFill ? FFillColor : TColor(0xFFFFFF), 1);
        C.SetTextColor(FColor);
        C.TextOut(x, y, FPreedit);
        C.Line(x, y + lh - 1, x + w, y + lh - 1, FColor, 1, 1);
    }
    C.EndScene();
    if (QImage* img = FDibText->Image(); img && C.Bitmap()) {
        // Cleared first, as drawing blends over what is there and the previous text would remain
        // in the transparent parts.
        img->fill(0);
        QPainter p(img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The canvas covers the field up to the picture limit; past it the field is cut.
        p.drawImage(QRectF(0, 0, C.Width(), C.Height()), *C.Bitmap());
        p.end();
        // Left until the painter has ended, so the alpha data is taken from the completed picture.
        FDibText->CreateAlphaBufferLater();
    }
    // Gives the large bitmap back, which is possible only once it has been copied into the
    // picture.
    C.SetCanvasSize(RestCanvasSize, RestCanvasSize);
    FDib = FDibText.get();
}

// ---------------------------------------------------------------------------------------------
// Drawing each frame and the blink

namespace {
// The last two matrix values shift the result back so that the middle stays put. Sheared
// vertically by 45 degrees, a box 100 wide has its right edge 50 lower and its left edge 50
// higher.
QTransform ShearAbout(bool Vertical, float Degrees, float W, float H)
{
    const double t = std::tan(Degrees * M_PI / 180.0);
    return Vertical ? QTransform(1, t, 0, 1, 0, -t * W / 2) : QTransform(1, 0, t, 1, -t * H / 2, 0);
}
} // namespace

// Local box to scene: scaled and rotated about the centre, then placed.
QTransform TXQObjTextfield::PictureTransform() const
{
    const double cx = FWidth * FCenter.x(), cy = FHeight * FCenter.y();
    QTransform t;
    // Qt applies the step added last first: centre to the origin, scale, rotate, then move into
    // place. With Fx 10, width 200, centre 0.5, scale 2 and no rotation, local x 100 lands on 110
    // and local x 0 on -90.
    t.translate(Fx + cx, Fy + cy);
    t.rotate(FAngle);
    t.scale(FScaleX, FScaleY);
    t.translate(-cx, -cy);
    return t;
}

void TXQObjTextfield::DrawBlink(QPainter& P, float Opacity)
{
    P.save();
    if (FLineBlink) {
        const float h = GetTextLineHeight();
        const int y = FUseDibFont && Font() ? Font()->Baseline() + (FHeight - RoundInt(h)) / 2 + 1 : FHeight - 4;
        QPen pen(QColor::fromRgba(ColorToAlphaColor(FBlinkColor)));
        pen.setWidthF(1);
        P.setPen(pen);
        // Bright for one count in ten and faint for the other nine, which gives a short flash.
        P.setOpacity(FBlinkCount % 10 == 0 ? 0.8 : 0.2);
        P.drawLine(QPointF(0, y), QPointF(FWidth - 2, y));
        P.drawLine(QPointF(0, y + 1), QPointF(FWidth - 2, y + 1));
    } else {
        // The division is between integers, so the frame steps inwards by 0, 1 and then 2 pixels
        // as the count goes from 0 to 10.
        const float inset = FBorderSize + FBlinkCount / 5 + 0.5f;
        const QRectF r = QRectF(0, 0, FWidth - 1, FHeight - 1).adjusted(inset, inset, -inset, -inset);
        QPen pen = FStroke;
        pen.setWidthF(2);
        pen.setJoinStyle(Qt::MiterJoin);
        P.setPen(pen);
        P.setBrush(Qt::NoBrush);
        // The frame fades as it moves in, from full to about 0.72 at count 10. A mostly
        // transparent field would go below 0, hence the clamp.
        P.setOpacity(std::clamp(Opacity - FBlinkCount / 36.0f, 0.0f, 1.0f));
        P.drawRect(r);
    }
    P.restore();
}

void TXQObjTextfield::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    ADib->BeginScene();
    const QTransform t = PictureTransform();
    const QImage* img = FDibText ? FDibText->Image() : nullptr;
    // The picture call does the skew itself; the blink below has to build the same skew into its
    // matrix.
    if (img && !img->isNull())
        ADib->DrawTransformedPicture(img, t, FWidth, FHeight, FSkew, FSkewOrient != 0, FSkewDistance,
                                     uint16_t(std::max<int16_t>(FTrans, 0)));
    if (QPainter* P = ADib->Canvas(); P && FOneChar && FActive && HasFocus()) {
        QTransform m = t;
        // In Qt the left factor acts first, so the box is sheared in its own coordinates and then
        // scaled, rotated and placed.
        if (FSkew && FSkewDistance != 0) m = ShearAbout(FSkewOrient != 0, FSkewDistance, FWidth, FHeight) * t;
        P->setTransform(m);
        DrawBlink(*P, FTrans / 100.0f);
        // The painter belongs to the scene's context, so objects drawn after this one must not
        // inherit the matrix.
        P->resetTransform();
    }
    ADib->EndScene();
}

void TXQObjTextfield::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    // Ahead of the one-character test, so ordinary text fields follow their path too.
    if (FPathMoving) PathStep();
    if (!FOneChar || !HasFocus()) return;
    if (FLineBlink) {
        // Goes back to 10 and not 0; both are multiples of ten, so the flash keeps its rhythm.
        if (++FBlinkCount >= 20) FBlinkCount = 10;
        return;
    }
    // The count turns round at both ends and stays there for two steps: 9, 10, 10, 9.
    FBlinkCount += FBlinkDelta;
    if (FBlinkCount > 10) {
        FBlinkCount = 10;
        FBlinkDelta = -1;
    } else if (FBlinkCount < 0) {
        FBlinkCount = 0;
        FBlinkDelta = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Hit tests and bounds

QPointF TXQObjTextfield::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalScaledRotatedSkewed(X, Y, *this, FAngle, QPointF(FScaleX, FScaleY),
                                           FSkewOrient != 0, FSkew ? FSkewDistance : 0, FCenter);
}

bool TXQObjTextfield::PtInObject(float X, float Y)
{
    const QPointF p = AbsolutePoint(X, Y);
    // The left and top edges belong to the field, the right and bottom ones do not.
    return p.x() >= 0 && p.x() < FWidth && p.y() >= 0 && p.y() < FHeight;
}

// Takes a point relative to the field's position. The whole box counts as solid, transparent parts
// included.
bool TXQObjTextfield::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

void TXQObjTextfield::UpdateLocalRect()
{
    // Uses the same angle, scale, skew and centre as AbsolutePoint. Keep the two alike, or the
    // bounds and the hit test would disagree.
    FLocalRect = ScaledRotatedSkewedBounds(*this, FAngle, QPointF(FScaleX, FScaleY), FSkewOrient != 0,
                                           FSkew ? FSkewDistance : 0, FCenter);
}

// ---------------------------------------------------------------------------------------------
// Caret

int TXQObjTextfield::LineOfPosition(int P) const
{
    const int count = FLines->Count();
    for (int i = 0; i < count; ++i) {
        const int start = FLines->GetData(i);
        const int end = start + int(FLines->GetItems(i).size());
        // In "ab" CR LF "cd" the lines cover 0 to 4 and 4 to 6. Position 4 goes to the second
        // line, where the next character will appear; 6 stays on it, as no line follows.
        if (start <= P && P <= end) return P == end && i < count - 1 ? i + 1 : i;
    }
    return 0;
}

float TXQObjTextfield::LineOffset(const QString& LineText) const
{
    // Measuring goes through the canvas and is not const, though it leaves the field's text and
    // lines as they are.
    auto* self = const_cast<TXQObjTextfield*>(this);
    const float w = self->MeasureText(WithoutBreak(LineText));
    const float room = FWidth - FBorderSize - 4.0f;
    float offset = FAlign == 1 ? (room - w) / 2 : FAlign == 2 ? room - w : 0;
    if (FAlign == 1 || FAlign == 2)
        if (TDibFont* font = FUseDibFont ? Font() : nullptr) offset -= float(font->Kerning);
    return offset;
}

void TXQObjTextfield::UpdateCaretPosition()
{
    // A script or a shortened text may have left the index out of range.
    FCharPos = std::clamp(FCharPos, 0, int(FBuffer.size()));
    PrepareCanvasFont();
    const int k = LineOfPosition(FCharPos);
    const QString line = FLines->GetItems(k);
    const int start = FLines->GetData(k);
    const int n = std::clamp(FCharPos - start, 0, int(line.size()));
    FCaretPos.setX(RoundInt(LineOffset(line) + MeasureText(line.left(n))));
    // Unwrapped text has a single line, so its caret stays at 0.
    FCaretPos.setY(FWrapText ? RoundInt(k * GetTextLineHeight()) : 0);
    PlaceSceneCaret();
}

// The scene draws its caret after the field with no transform of the field's, so the caret goes
// to the scene point of the caret's local place.
QRect TXQObjTextfield::CaretRect() const
{
    const QTransform t = PictureTransform();
    const QPointF local(FBorderSize + FCaretPos.x() + 2, FWrapText ? FCaretPos.y() + FAscent : FCaretPos.y());
    const QPointF p = t.map(local);
    // The scene has one caret, so its height counts only while this field owns it; otherwise the
    // field's height is used.
    const int h = FParent && FParent->Caret() && FParent->Caret()->Owner() == this ? FParent->Caret()->Height()
                                                                                    : FHeight;
    // Held within 2^24 of the origin: the rectangle's far edge, and the viewer's scaled copy of
    // it, stay in the integer range wherever a script moves the field.
    const auto held = [](double V) { return RoundInt(std::clamp(V, -16777216.0, 16777216.0)); };
    return QRect(QPoint(held(p.x()), held(p.y())), QSize(2, std::max(1, held(h * FScaleY))));
}

void TXQObjTextfield::PlaceSceneCaret()
{
    // The scene's caret is shared, so a field without the focus must leave it where it is.
    if (!FParent || !HasFocus()) return;
    const QRect r = CaretRect();
    FParent->SetCaretPos(r.x(), r.y());
}

void TXQObjTextfield::MoveCaret(int NewPos)
{
    FCharPos = std::clamp(NewPos, 0, int(FBuffer.size()));
    // In "ab" CR LF "cd" position 3 lies inside the break and becomes 2. Typing there would split
    // the pair.
    if (FCharPos > 0 && FCharPos < FBuffer.size() && BreakBefore(FBuffer, FCharPos + 1) && FBuffer[FCharPos] == u'\n')
        --FCharPos; // never between CR and LF
}

void TXQObjTextfield::SetFocus()
{
    TXQObjBase::SetFocus();
    // The base may not have granted the focus, so it is asked again before the caret is touched.
    if (!FActive || !FEnabled || !HasFocus()) return;
    if (FOneChar) {
        HideCaret();
        return;
    }
    // Focus puts the caret behind the last character, so a wish for another place has to be
    // applied after this call.
    FCharPos = int(FBuffer.size());
    UpdateCaretPosition();
    ShowCaret(FWrapText ? RoundInt(GetTextLineHeight()) : FHeight);
    PlaceSceneCaret();
}

void TXQObjTextfield::CaretFromPoint(int X, int Y)
{
    if (FBuffer.isEmpty()) return;
    PrepareCanvasFont();
    const float h = GetTextLineHeight();
    const int k = h > 0 ? int(Y / h) : 0;
    // A press below the last line goes to the end of the text.
    if (k >= FLines->Count()) {
        FCharPos = int(FBuffer.size());
    } else {
        const QString line = FLines->GetItems(k);
        const float d = X - LineOffset(line);
        const int start = FLines->GetData(k);
        float sum = 0;
        int pos = int(FBuffer.size());
        for (int i = 0; i < line.size(); ++i) {
            sum += MeasureText(line.mid(i, 1));
            // The caret goes in front of the first character whose right edge reaches the press.
            // With characters 10 wide and a press at 25 the sums are 10, 20, 30, so it lands after
            // the second one.
            if (sum >= d) {
                pos = start + i;
                break;
            }
        }
        MoveCaret(pos);
    }
    UpdateCaretPosition();
}

bool TXQObjTextfield::MouseDown(float X, float Y)
{
    const bool result = TXQObjBase::MouseDown(X, Y);
    if (result) {
        // Before CaretFromPoint, because SetFocus moves the caret to the end of the text.
        SetFocus();
        if (!FOneChar) {
            const QPointF p = AbsolutePoint(X, Y);
            CaretFromPoint(RoundInt(p.x()), RoundInt(p.y()));
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TXQObjTextfield::IsValidChar(QChar Ch) const
{
    if (FNumberInput) {
        if (Ch >= u'0' && Ch <= u'9') return true;
        // The separator is accepted once: "3" takes a comma, "3,5" does not take another.
        return !FDecimalSepChar.isEmpty() && Ch == FDecimalSepChar[0] && !FBuffer.contains(Ch);
    }
    // An empty list sets no limit.
    return FValidChars.isEmpty() || FValidChars.contains(Ch);
}

void TXQObjTextfield::KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift)
{
    if (!FEnabled || !FActive || FOneChar) return;
    // With Ctrl or Meta held, Home and End go to the ends of the whole text instead of the line.
    const bool whole = Shift & (Qt::ControlModifier | Qt::MetaModifier);
    const int count = FLines->Count();
    const int k = LineOfPosition(FCharPos);
    const int start = FLines->GetData(k);
    const QString line = FLines->GetItems(k);
    const int len = int(FBuffer.size());
    // The same column on line Other, at most that line's length without its line break.
    auto column = [&](int Other) {
        // From column 7, a line of three characters gives column 3.
        const int col = FCharPos - start;
        return FLines->GetData(Other) + std::min(col, int(WithoutBreak(FLines->GetItems(Other)).size()));
    };
    switch (Key) {
    case 35: // End
        // On a wrapped line that is not the last, End stops before the final character: "hello "
        // at 0 gives 5, because 6 already counts as the start of the next line. A line with a
        // break stops before its CR.
        if (whole || k == count - 1) FCharPos = len;
        else if (line.endsWith(LineBreak)) FCharPos = start + int(line.size()) - 2;
        else FCharPos = std::max(start, start + int(line.size()) - 1);
        break;
    case 36: FCharPos = whole ? 0 : start; break; // Home
    case 37: // Left
        // A line break is stepped over as one unit here, as it is for Right, Delete and backspace.
        if (FCharPos > 0) FCharPos -= BreakBefore(FBuffer, FCharPos) ? 2 : 1;
        break;
    case 38: // Up
        if (k > 0) MoveCaret(column(k - 1));
        break;
    case 39: // Right
        if (FCharPos < len) FCharPos += BreakAt(FBuffer, FCharPos) ? 2 : 1;
        break;
    case 40: // Down
        if (k < count - 1) MoveCaret(column(k + 1));
        break;
    case 46: // Delete
        if (!FReadOnly && FCharPos < len) {
            FBuffer.remove(FCharPos, BreakAt(FBuffer, FCharPos) ? 2 : 1);
            Changed();
        }
        break;
    default: TXQObjBase::KeyDown(Key, Shift); break;
    }
    // Runs for keys handled by the base as well, and puts the scene caret at the new position.
    UpdateCaretPosition();
}

void TXQObjTextfield::KeyPress(QChar Key)
{
    if (!FEnabled || !FActive || FReadOnly) return;
    // Stopped before the callback and the macro, so neither sees an Enter the field will not take.
    if (FOneChar && !FEnableEnterKey && Key == u'\r') return;
    QChar ch = Key;
    if (FOnKeyPressed) {
        // The callback comes first and may swap the character; what it leaves is what the macro
        // receives.
        FOnKeyPressed(this, ch);
        if (ch.isNull()) return;
    }
    const QString before = FBuffer;
    if (macroOnUser && FParent) {
        // The macro finds the character in the scene's event string and may replace it. Only the
        // first character it leaves is used, and an empty string gives a null character, which
        // matches none of the cases below.
        FParent->SetEventString(QString(ch));
        RunEventMacro(macroOnUser.get(), EventKeyPress);
        const QString& e = FParent->EventString();
        ch = e.isEmpty() ? QChar() : e[0];
    }
    // Read after both hooks, so they can also turn a key into backspace or Enter.
    const ushort u = ch.unicode();
    if (FOneChar) {
        // Every letter counts here, Vietnamese ones included.
        if (u >= 32 && !ch.isSurrogate()) {
            if (FUpperCase) ch = AsciiUpperChar(ch);
            if (!IsValidChar(ch)) return;
            // Typing the same character again costs no new picture.
            if (FBuffer != QString(ch)) {
                FBuffer = QString(ch);
                RenderText();
            }
        } else if (u == 8) {
            // The base version is enough here, as a one-character field has no scene caret to
            // place.
            TXQObjBase::SetFocus();
            FBuffer.clear();
            RenderText();
        }
    } else {
        const int oldLength = int(FBuffer.size());
        if (u == 8) {
            if (FCharPos > 0) {
                const int n = BreakBefore(FBuffer, FCharPos) ? 2 : 1;
                FBuffer.remove(FCharPos - n, n);
                // Moved before the layout pass, which limits the caret to the new length.
                FCharPos -= n;
                Changed();
                UpdateCaretPosition();
            }
        } else if (u == 13) {
            if (FEnableEnterKey) {
                // The pass that follows may take the break out again when the box has no room for
                // another line.
                FBuffer.insert(FCharPos, LineBreak);
                FCharPos += 2;
                Changed();
            }
        } else if (u >= 32) {
            // Upper-casing precedes the filter, so the list of valid characters is compared with
            // "A" and not with the "a" that was typed.
            if (FUpperCase) ch = AsciiUpperChar(ch);
            if (!IsValidChar(ch) || FBuffer.size() >= MaxTypedLength) return;
            FBuffer.insert(FCharPos, ch);
            ++FCharPos;
            Changed();
        }
        if (FBuffer.size() != oldLength) UpdateCaretPosition();
    }
    // A refused character has returned above and does not get here.
    RunChanged(before);
}

// ---------------------------------------------------------------------------------------------
// Desktop input methods

void TXQObjTextfield::SetPreedit(const QString& Value)
{
    // Drawing the picture is the costly part, so an unchanged composition is left alone.
    if (Value == FPreedit) return;
    FPreedit = Value;
    // Drawing is enough: the text itself has not changed, so the stored lines still hold.
    RenderText();
}

void TXQObjTextfield::CommitText(const QString& Value)
{
    // Cleared before the keys are handled, so the pictures they draw no longer show the
    // composition.
    FPreedit.clear();
    // Going through KeyPress gives the finished text the same filter, macros and length limit as
    // typed keys.
    for (QChar c : Value) KeyPress(c);
    // Needed when Value is empty or the filter refuses all of it, since no key has then redrawn
    // the field and the old composition would still be visible.
    RenderText();
}

} // namespace pimoli
