// The scene exercise object base: model hosting, content picture, drawing, input, fonts, scroll
// bar and script properties.
#include "exercises/objects/Exercises.h"

#include "canvas/DibCanvas.h"
#include "core/DibFont.h"
#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/widgets/Scrollbar.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace pimoli {

using namespace exerprop;

namespace {
// Pi divided by 180: 90 degrees times this gives 1.5708 radians.
constexpr double DegToRad = 0.017453292519943295;
const QString OnChangedName = QStringLiteral("OnChanged");
} // namespace

// No model is created here. CreateModel is virtual, and a call from this constructor would reach
// only the base version, which returns null.
TXQObjExercise::TXQObjExercise()
{
    SetSensitive(true);
    FIgnoreClick = false;
    FID = -1;
    FDib = nullptr;
}

// The model goes first because its callbacks hold a plain pointer to this object. FDib only points
// into FContentDib, so it is cleared before the picture it refers to is freed.
TXQObjExercise::~TXQObjExercise()
{
    FModel.reset();
    FDib = nullptr;
    FContentDib.reset();
    FScrollbar = nullptr;
}

// Called from a kind's own constructor, where the virtual CreateModel already reaches that kind's
// version. The callbacks capture this without a guard, which works because the object owns the
// model. A null model is accepted, and the other methods test for it.
void TXQObjExercise::InitModel()
{
    FModel = CreateModel();
    if (FModel) {
        FModel->OnChanged = [this](TObject*) { DoChanged(); };
        FModel->OnRefreshEvent = [this](TObject*) { DoModelRefresh(); };
        FModel->OnScrollbarUpdate = [this](TObject* Sender, int AMax, int APos, bool AVisible) {
            ModelScrollbarUpdate(Sender, AMax, APos, AVisible);
        };
        FModel->OnOriginChanged = [this](TObject*) { ModelOriginChanged(); };
        FModel->OnStopSwiping = [this](TObject*) { StopSwiping(); };
        if (TDibCanvas* c = FModel->DibCanvas()) c->SetScaleFactor(1);
    }
    FindFontObject();
    SizeChanged();
}

// An object with no scene counts as not played, the same as one in a scene being designed.
bool TXQObjExercise::InPlayedScene() const { return FParent && !FParent->Designing; }

float TXQObjExercise::Scale() const
{
    TDibCanvas* c = DibCanvas();
    return c ? c->ScaleFactor() : 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void TXQObjExercise::Moved(float OldX, float OldY, float NewX, float NewY)
{
    TXQObjBase::Moved(OldX, OldY, NewX, NewY);
    if (Scrollbar()) AlignScrollbar();
}

// The picture is rebuilt and the model resized before RefreshContent, which needs both to have the
// new size. The linked bar is moved as well, because its place depends on the object's width and
// height.
void TXQObjExercise::SizeChanged()
{
    TXQObjBase::SizeChanged();
    CreateContentDib();
    if (FModel) FModel->Resize(QRectF(0, 0, FWidth, FHeight));
    if (Scrollbar()) AlignScrollbar();
    UpdateLocalRect();
    RefreshContent();
}

void TXQObjExercise::UpdateLocalRect()
{
    FLocalRect = RotatedSkewedBounds(*this, FAngle, FSkew, FSkewOrient == 1, FSkewDistance);
}

// Hiding in a played scene frees the content picture, and Draw then stops at the null FDib.
// RefreshContent creates a new picture when it finds none. In design the picture is kept.
void TXQObjExercise::SetVisible(bool Value)
{
    TXQObjBase::SetVisible(Value);
    if (TXQObjScrollbar* bar = Scrollbar()) bar->SetVisible(Value);
    if (InPlayedScene() && FModel) {
        FModel->SetVisible(Value);
        if (!Value) {
            FDib = nullptr;
            FContentDib.reset();
        }
    }
}

QPointF TXQObjExercise::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalRotatedSkewed(X, Y, *this, FAngle, FSkew, FSkewOrient == 1, FSkewDistance);
}

// Turns the point about the object's centre, then shears it about the same centre. For a 100 by 50
// object at (0, 0) with angle 90 and no skew, the point (100, 25) lies 50 right of the centre. It
// comes out at (50, 75), 50 below the centre, so positive angles turn clockwise on screen.
QPointF TXQObjExercise::LocalPoint(float X, float Y) const
{
    const double W = FWidth, H = FHeight, a = FAngle * DegToRad;
    const double px = X - Fx - W / 2, py = Y - Fy - H / 2;
    double x = W / 2 + px * std::cos(a) - py * std::sin(a);
    double y = H / 2 + px * std::sin(a) + py * std::cos(a);
    if (FSkew && FSkewDistance != 0) {
        const double t = std::tan(FSkewDistance * DegToRad);
        // Orientation 0 shifts x in proportion to the height from the centre. With a skew distance
        // of 45 the tangent is 1, so a point 25 below the centre moves 25 to the right.
        if (FSkewOrient == 0)
            x += t * (y - H / 2);
        else
            y += t * (x - W / 2);
    }
    return QPointF(x, y);
}

// The scene point is turned back into the object's own frame, so a plain rectangle test also works
// for a rotated or skewed object.
bool TXQObjExercise::PtInObject(float X, float Y) { return BoundsRect().contains(AbsolutePoint(X, Y)); }

// Takes a point relative to the object's corner, so the position is added before the same test as
// in PtInObject.
bool TXQObjExercise::IsSolidAt(float X, float Y) { return BoundsRect().contains(AbsolutePoint(X + Fx, Y + Fy)); }

// Only the bounds need new values. The content picture is stored unrotated and Draw applies the
// angle, so no repaint of the model is needed.
void TXQObjExercise::SetAngle(float Value)
{
    if (Value == FAngle) return;
    FAngle = Value;
    UpdateLocalRect();
}

void TXQObjExercise::SetSkew(bool Value)
{
    if (Value == FSkew) return;
    FSkew = Value;
    UpdateLocalRect();
}

void TXQObjExercise::SetSkewOrientation(uint8_t Value)
{
    if (Value == FSkewOrient) return;
    FSkewOrient = Value;
    UpdateLocalRect();
}

void TXQObjExercise::SetSkewDistance(float Value)
{
    // The tangent of the angle grows without limit towards 90 degrees, hence the stop at 89.
    // Clamping comes before the comparison, so 120 counts as no change when 89 is already stored.
    Value = std::clamp(Value, -89.0f, 89.0f);
    if (Value == FSkewDistance) return;
    FSkewDistance = Value;
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Content picture and drawing

void TXQObjExercise::CreateContentDib()
{
    // FDib borrows the picture that FContentDib owns, so both change together. With a zero or
    // negative width or height both stay null and Draw shows nothing.
    FDib = nullptr;
    FContentDib.reset();
    if (FWidth > 0 && FHeight > 0) {
        // Sizes can come from stored data: the picture is no larger than the model's canvas can
        // be, and the draw stretches it over the object.
        FContentDib = std::make_unique<TDibObject>(false);
        const QSize size = BoundPictureSize(FWidth, FHeight);
        FContentDib->SetSize(size.width(), size.height());
        FDib = FContentDib.get();
    }
}

// Paints the model on its own canvas, then copies that canvas into the content picture that Draw
// uses. If BeginScene fails, the canvas is copied as it stands.
void TXQObjExercise::RefreshContent()
{
    TDibCanvas* canvas = DibCanvas();
    // This also covers a missing model, since DibCanvas then returns null. The code below can
    // therefore use FModel without a test.
    if (!canvas || !canvas->Bitmap() || canvas->Bitmap()->isNull()) return;
    ApplyFont();
    if (canvas->BeginScene()) {
        canvas->SetViewPort(0, 0);
        QPainter* p = canvas->Canvas();
        // A partial repaint leaves the canvas uncleared and clips to the changed area, so pixels
        // outside it survive from the last paint. Without a painter there is nothing to clip, and
        // the whole canvas is cleared and drawn.
        const bool partial = FModel->Validating() && p;
        if (partial) {
            const float s = canvas->ScaleFactor();
            const QRectF& r = FModel->ValidateRect();
            p->save();
            // ValidateRect is in model units and the clip in canvas pixels. At scale 2 a rectangle
            // at (10, 5) of size 30 by 20 becomes (20, 10) of size 60 by 40.
            p->setClipRect(QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s));
        } else {
            canvas->Clear();
        }
        FModel->DrawControl(*canvas);
        // Undoes the clip set above, which would otherwise also limit later drawing with the same
        // painter.
        if (partial) p->restore();
        canvas->EndScene();
    }
    // Cleared after each pass, so the next one repaints everything unless the flag is set again.
    FModel->SetValidating(false);
    if (!FContentDib) CreateContentDib();
    if (!FContentDib || !FContentDib->Image()) return;
    QImage* target = FContentDib->Image();
    const QImage* source = canvas->Bitmap();
    // The canvas is blended over the target, so old pixels would show through its transparent
    // parts unless they are wiped first.
    target->fill(Qt::transparent);
    QPainter p(target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = target->width(), h = target->height();
    // Keeps the outermost pixel on each side transparent. In a 100 by 50 picture, drawing reaches
    // only from 1 to 99 across and from 1 to 49 down.
    p.setClipRect(QRectF(1, 1, w - 2, h - 2));
    p.drawImage(QRectF(0, 0, w, h), *source, QRectF(0, 0, source->width(), source->height()));
}

// Shows the finished picture without asking the model to paint. A disabled object, or one whose
// picture was dropped, draws nothing.
void TXQObjExercise::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !FDib || !ADib) return;
    const QImage* img = FDib->Image();
    if (!img || img->isNull()) return;
    ADib->BeginScene();
    const double cx = FWidth / 2.0, cy = FHeight / 2.0;
    QTransform t;
    // Qt applies the step added last to a point first, so these calls read from the bottom up:
    // centre to the origin, rotate, move into the scene. For a 100 by 50 object at (20, 10) the
    // centre goes from (50, 25) to (0, 0) and ends at (70, 35) whatever the angle.
    t.translate(Fx + cx, Fy + cy);
    t.rotate(FAngle);
    t.translate(-cx, -cy);
    ADib->DrawTransformedPicture(img, t, FWidth, FHeight, FSkew, FSkewOrient == 1, FSkewDistance,
                                 uint16_t(std::clamp<int>(FTrans, 0, 100)));
    ADib->EndScene();
}

// Paints straight into the content picture and needs no model. The next RefreshContent that
// reaches its copy step replaces the result.
void TXQObjExercise::DrawDesignPlaceholder(const QString& Caption)
{
    if (!FContentDib) CreateContentDib();
    if (!FContentDib || !FContentDib->Image()) return;
    QImage* img = FContentDib->Image();
    img->fill(Qt::transparent);
    QPainter p(img);
    p.setOpacity(0.2);
    const QRectF face(0, 0, img->width(), img->height());
    p.fillRect(face, Qt::white);
    p.setOpacity(0.8);
    p.fillRect(QRectF(0, 0, 150, 32), QColor::fromRgba(0xFF002080));
    p.setOpacity(1);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 150, 32), Qt::AlignCenter, Caption);
    QPen pen(Qt::black);
    pen.setWidthF(1);
    p.setOpacity(0.75);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel line fully inside the edge pixels; on the edge
    // itself, half of it would be cut off.
    p.drawRect(face.adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------------------------------------
// Model events and commands

void TXQObjExercise::DoModelRefresh()
{
    // Model events are ignored until BeforePlay or CopyFrom has marked the object as initialized.
    // Direct calls to RefreshContent, such as the one in SizeChanged, are not held back.
    if (FInitialized) RefreshContent();
}

void TXQObjExercise::ModelScrollbarUpdate(TObject*, int AMax, int APos, bool)
{
    // Stored even when no bar is linked, because CanPan uses it to decide whether dragging may
    // scroll.
    FMaxScrolling = AMax;
    if (TXQObjScrollbar* bar = Scrollbar()) {
        bar->SetMax(AMax);
        bar->SetPosition(float(APos));
        // The visibility passed by the model is not used; the bar shows exactly when there is
        // something to scroll.
        bar->SetVisible(AMax > 0);
    }
}

void TXQObjExercise::DoChanged()
{
    // The script macro runs before the native handler.
    if (macroOnChanged) macroOnChanged->Execute(this, 100);
    if (OnChanged) OnChanged(this);
}

void TXQObjExercise::UpdateControl()
{
    if (FModel) FModel->UpdateControl();
}

void TXQObjExercise::Hint()
{
    if (FModel) FModel->Hint();
}

// The stored mark is reset along with the model, so scripts do not read the mark of the previous
// attempt.
void TXQObjExercise::ReDo()
{
    if (FModel) FModel->ReDo();
    FResultMark = 0;
}

// Returns the mark without storing it. FResultMark is written by RunStatusCommand.
float TXQObjExercise::Done() { return FModel ? FModel->Done() : 0; }

void TXQObjExercise::Answer()
{
    if (FModel) FModel->Answer();
}

bool TXQObjExercise::CanHint() const { return FModel && FModel->CanHint(); }
bool TXQObjExercise::CanDone() const { return FModel && FModel->CanDone(); }

std::unique_ptr<TSentenceList> TXQObjExercise::GetSentences()
{
    return FModel ? FModel->GetSentences() : nullptr;
}

void TXQObjExercise::Refresh()
{
    if (FModel) FModel->Refresh();
}

void TXQObjExercise::SetOrigin(QPointF Value)
{
    if (FModel) FModel->SetOrigin(Value);
}

void TXQObjExercise::SetEnableUpdate(bool Value)
{
    if (FModel) FModel->SetEnableUpdate(Value);
}

// Case and surrounding spaces do not matter, so " done " works like "Done". An unknown word does
// nothing. The calls are virtual, so a kind's own Done or Hint runs.
void TXQObjExercise::RunStatusCommand(const QString& Command)
{
    const QString c = Command.trimmed();
    auto is = [&c](const char* word) { return c.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("Done"))
        FResultMark = Done();
    else if (is("Answer"))
        Answer();
    else if (is("Hint"))
        Hint();
    else if (is("Redo"))
        ReDo();
}

// These words are states, not commands. Writing a status back does nothing for "Doing" and
// "Answered", while "Done" runs Done again.
QString TXQObjExercise::StatusText() const
{
    if (!FModel) return QString();
    switch (FModel->Status()) {
    case TExerciseState::esDoing: return QStringLiteral("Doing");
    case TExerciseState::esAnswered: return QStringLiteral("Answered");
    case TExerciseState::esDone: return QStringLiteral("Done");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Fonts

void TXQObjExercise::FindFontObject()
{
    // The name can mean either a font family or a font object in the scene. The lookup makes sense
    // only when the model uses bitmap fonts.
    if (!FModel || !FModel->UseDibFont() || FFontname.isEmpty() || !FParent) return;
    TXQObjBase* obj = FParent->GetObjectName(FFontname);
    if (obj && obj->Style() == ObjStyle::DibFont)
        if (auto* fontObj = dynamic_cast<TXQObjDibFont*>(obj)) {
            // The font object is activated and updated before its font is read. If it still has
            // none, the scene's font is used.
            fontObj->SetActive(true);
            fontObj->Update();
            FFont = fontObj->Font() ? fontObj->Font() : FParent->Font;
        }
}

// Tries the named font object first and the scene's font second. A font already set is kept, so a
// caller that wants a new lookup must clear FFont first.
void TXQObjExercise::EnsureFont()
{
    if (!FFont) FindFontObject();
    if (!FFont && FParent) FFont = FParent->Font;
}

void TXQObjExercise::ApplyVectorFont()
{
    if (!FModel) return;
    // The flag is passed on instead of being forced off, because ApplyFont also comes here when
    // the bitmap font is supplied from outside.
    if (TDibCanvas* c = FModel->DibCanvas()) c->SetUseDibFont(FUseDibFont);
    QFont f = FModel->Font();
    f.setFamily(FFontname);
    // Qt rejects point sizes of zero or less, so such values become 1.
    f.setPointSizeF(FFontSize > 0 ? FFontSize : 1);
    f.setWeight(FFontBold ? QFont::Bold : QFont::Normal);
    f.setStyle(FFontItalic ? QFont::StyleOblique : QFont::StyleNormal);
    f.setStretch(QFont::Unstretched);
    FModel->SetFont(f);
}

// Uses the bitmap font only if the model asks for one, none is supplied from outside, and both a
// font and a canvas exist. Otherwise it falls through to the vector font.
void TXQObjExercise::ApplyFont()
{
    if (!FModel) return;
    if (FModel->UseDibFont() && !FUseExternalDibFont) {
        EnsureFont();
        if (FFont)
            if (TDibCanvas* c = FModel->DibCanvas()) {
                c->SetUseDibFont(true);
                c->SetDibFont(FFont);
                c->SetTextColor(FTextColor);
                return;
            }
    }
    ApplyVectorFont();
}

void TXQObjExercise::FontSettingsChanged()
{
    FindFontObject();
    // With updates switched off, several font settings can be changed without a model update after
    // each one. The caller then has to trigger the update.
    if (FModel && FModel->EnableUpdate()) UpdateControl();
}

void TXQObjExercise::SetFontName(const QString& Value)
{
    if (Value == FFontname) return;
    FFontname = Value;
    FontSettingsChanged();
}

void TXQObjExercise::SetFontSize(int Value)
{
    if (Value == FFontSize) return;
    FFontSize = Value;
    FontSettingsChanged();
}

void TXQObjExercise::SetFontBold(bool Value)
{
    if (Value == FFontBold) return;
    FFontBold = Value;
    FontSettingsChanged();
}

void TXQObjExercise::SetFontItalic(bool Value)
{
    if (Value == FFontItalic) return;
    FFontItalic = Value;
    FontSettingsChanged();
}

void TXQObjExercise::SetFontColor(TColor Value)
{
    if (Value == FTextColor) return;
    FTextColor = Value;
    if (FModel) FModel->SetTextColor(Value);
    // A colour change only needs a repaint, so this skips UpdateControl, unlike the other font
    // setters.
    RefreshContent();
}

void TXQObjExercise::SetUseDibFont(bool Value)
{
    if (FModel) FModel->SetUseDibFont(Value);
    SizeChanged();
}

void TXQObjExercise::DibFontChanged()
{
    // EnsureFont looks for a font only when FFont is null, so the old pointer must be dropped
    // first.
    FFont = nullptr;
    EnsureFont();
    if (FModel && FModel->EnableUpdate()) UpdateControl();
}

// ---------------------------------------------------------------------------------------------
// Scroll bar

TXQObjScrollbar* TXQObjExercise::Scrollbar() const
{
    // The bar is not ours: it counts only while the scene still holds it under its name.
    TXQObjScrollbar* bar = Resolve(FScrollbar);
    return bar && FParent->GetObjectName(FScrollbarName) == bar ? bar : nullptr;
}

void TXQObjExercise::UnlinkScrollbar()
{
    if (TXQObjScrollbar* bar = Scrollbar())
        if (bar->RelObject() == this) bar->SetRelObject(nullptr);
    FScrollbar = nullptr;
}

// Links both sides: this object remembers the bar, and the bar learns which object it scrolls. A
// missing object, or one of another kind under that name, changes nothing.
void TXQObjExercise::LinkScrollbar()
{
    if (!FParent || FScrollbarName.isEmpty()) return;
    TXQObjBase* obj = FParent->GetObjectName(FScrollbarName);
    if (!obj || obj->Style() != ObjStyle::Scrollbar) return;
    if (auto* bar = dynamic_cast<TXQObjScrollbar*>(obj)) {
        FScrollbar = bar;
        bar->SetRelObject(this);
    }
}

void TXQObjExercise::SetScrollbarName(const QString& Value)
{
    // The same name is skipped only while its bar is really linked, so setting it again can retry
    // a link that failed earlier.
    if (Value == FScrollbarName && Scrollbar()) return;
    // Must come before the name changes, because Scrollbar() looks the old bar up under
    // FScrollbarName.
    UnlinkScrollbar();
    FScrollbarName = Value;
    // In design only the name is kept; BeforePlay makes the link.
    if (InPlayedScene()) LinkScrollbar();
}

// An object at (10, 20) of size 200 by 100 gets a vertical bar at (210, 20) with height 100, or a
// horizontal one at (10, 120) with width 200. The object's angle plays no part. A bar with a
// DibObject keeps its own place and size.
void TXQObjExercise::AlignScrollbar()
{
    TXQObjScrollbar* bar = Scrollbar();
    if (!bar || bar->DibObject()) return;
    if (bar->Orientation() == 1) {
        bar->SetHeight(FHeight);
        bar->SetPosition(Fx + FWidth, Fy);
    } else {
        bar->SetWidth(FWidth);
        bar->SetPosition(Fx, Fy + FHeight);
    }
}

void TXQObjExercise::BeforeFree()
{
    // The bar must not keep pointing at an object that is about to go.
    UnlinkScrollbar();
    TXQObjBase::BeforeFree();
}

// ---------------------------------------------------------------------------------------------
// Pointer input and swipes

bool TXQObjExercise::Captured() const { return FParent && FParent->CaptureMouseObj() == this; }

// Release works only on the object's own capture, so it cannot take the pointer away from another
// object.
void TXQObjExercise::SetCaptured(bool Value)
{
    if (!FParent) return;
    if (Value)
        FParent->SetCaptureMouseObj(this);
    else if (Captured())
        FParent->SetCaptureMouseObj(nullptr);
}

bool TXQObjExercise::MouseDown(float X, float Y)
{
    if (!FActive) return false;
    const QPointF p = AbsolutePoint(X, Y);
    if (!BoundsRect().contains(p)) return false;
    // A press on the object halts a running swipe. It comes after the hit test, so a press
    // elsewhere leaves the swipe running.
    StopSwiping();
    if (CanPan()) {
        Fx0 = FMouseX = float(p.x());
        Fy0 = FMouseY = float(p.y());
    }
    FLeftDown = true;
    SetCaptured(true);
    if (FParent) FParent->SetFocus(this);
    return true;
}

bool TXQObjExercise::MouseMove(float X, float Y)
{
    if (!FActive) return false;
    const QPointF p = AbsolutePoint(X, Y);
    if (!FLeftDown || !Captured() || !CanPan() || !FModel) return false;
    const QPointF o = FModel->Origin();
    // The origin moves against the pointer, so the content follows the finger. With origin y at 40
    // and a drag from 100 up to 90, the new y is 40 + 100 - 90 = 50. The last point is then
    // replaced, so the next move adds only its own distance.
    FModel->SetOrigin(QPointF(o.x() + FMouseX - p.x(), o.y() + FMouseY - p.y()));
    FMouseX = float(p.x());
    FMouseY = float(p.y());
    return true;
}

// A tap takes precedence over a swipe, and a vertical swipe over a horizontal one. Without gesture
// data the press just ends. The release is accepted even outside the object, as long as the press
// began on it.
bool TXQObjExercise::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    if (!FLeftDown) return false;
    const QPointF p = AbsolutePoint(X, Y);
    FLeftDown = false;
    if (info) {
        if (info->JustTapped)
            TapAt(float(p.x()), float(p.y()));
        else if (info->SwipingY)
            StartVertSwipe(info->VelocityY);
        else if (info->SwipingX)
            StartHorzSwipe(info->VelocityX);
    }
    SetCaptured(false);
    return true;
}

void TXQObjExercise::TapAt(float X, float Y)
{
    if (EnableClickEvent && macroOnClick && BoundsRect().contains(QPointF(X, Y))) DoClick();
}

// Turns velocity into a first step length and a direction. A velocity of -500 gives steps starting
// at 5 that increase the origin; a positive velocity decreases it.
void TXQObjExercise::StartHorzSwipe(float V)
{
    FSwipeDirection = V < 0 ? 1 : -1;
    FSwipeDistance = std::fabs(V) / 100.0;
    FSwipeOrientation = 1;
    FSwiping = true;
}

void TXQObjExercise::StartVertSwipe(float V)
{
    // Reuses the horizontal start for length and direction, then replaces the orientation. A kind
    // that overrides StartHorzSwipe therefore changes vertical swipes too.
    StartHorzSwipe(V);
    FSwipeOrientation = 2;
}

void TXQObjExercise::SwipeStep()
{
    if (!FModel) {
        StopSwiping();
        return;
    }
    const QPointF o = FModel->Origin();
    const double step = FSwipeDistance * FSwipeDirection;
    if (FSwipeOrientation == 1)
        FModel->SetOrigin(QPointF(o.x() + step, o.y()));
    else
        FModel->SetOrigin(QPointF(o.x(), o.y() + step));
    // Each step is 0.2 shorter than the last, which makes the swipe slow down. Starting at 5, it
    // runs for about 25 steps and covers about 65 units.
    FSwipeDistance -= 0.2;
    if (FSwipeDistance <= 0) StopSwiping();
}

void TXQObjExercise::Action(TXQDibContext*)
{
    const float oldX = Fx, oldY = Fy;
    if (FPathMoving) PathStep();
    // Reports a path step as a move only if the position changed, so that the linked bar follows.
    if (Fx != oldX || Fy != oldY) Moved(oldX, oldY, Fx, Fy);
    if (FSwiping) SwipeStep();
}

// ---------------------------------------------------------------------------------------------
// Play cycle and copies

void TXQObjExercise::BeforePlay()
{
    // The order matters: the object is marked initialized so that model events repaint, and the
    // bar is linked before SizeChanged so that it gets aligned. The model's scroll state is sent
    // last, when the bar is there to receive it.
    TXQObjBase::BeforePlay();
    FInitialized = true;
    LinkScrollbar();
    FindFontObject();
    if (FModel) {
        FModel->SetUseDibFont(FUseDibFont);
        FModel->SetVisible(FEnabled);
    }
    SizeChanged();
    if (FEnabled) RefreshContent();
    if (FModel) FModel->UpdateScrollbar();
}

// Settings are taken only from another exercise object, but the running state below is reset in
// every case. The model's content is not copied here.
void TXQObjExercise::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjExercise*>(AObj);
    if (src && src != this) {
        FFontname = src->FFontname;
        FFontSize = src->FFontSize;
        FFontBold = src->FFontBold;
        FFontItalic = src->FFontItalic;
        FTextColor = src->FTextColor;
        if (FModel) FModel->SetTextColor(FTextColor);
        FAngle = src->FAngle;
        FSkew = src->FSkew;
        FSkewOrient = src->FSkewOrient;
        FSkewDistance = src->FSkewDistance;
        FScrollbarName = src->FScrollbarName;
    }
    // The copy must not share the source's bar. It keeps only the name, and BeforePlay links it.
    FScrollbar = nullptr;
    FEnablePanning = true;
    FLeftDown = false;
    Fx0 = Fy0 = FMouseX = FMouseY = 0;
    FSwipeDistance = 0;
    FSwipeDirection = FSwipeOrientation = 0;
    FSwiping = false;
    FMaxScrolling = 0;
    FID = -1;
    FDib = nullptr;
    FContentDib.reset();
    FFont = nullptr;
    // From here on ApplyFont may resolve the bitmap font itself; the field starts as true.
    FUseExternalDibFont = false;
    UpdateLocalRect();
    FindFontObject();
    FInitialized = true;
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjExercise::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("Fontname", FFontname);
    line("Size", QString::number(FFontSize));
    line("Bold", PropBoolToText(FFontBold));
    line("Italic", PropBoolToText(FFontItalic));
    line("FontColor", ColorToPropText(FTextColor));
    line("UseDibFont", PropBoolToText(FModel && FModel->UseDibFont()));
    line("Scrollbar", FScrollbarName);
    line("Angle", PropFloatToText(FAngle));
    line("Skew", PropBoolToText(FSkew));
    line("Orient", QString::number(FSkewOrient));
    line("SkewDis", PropFloatToText(FSkewDistance));
    return out;
}

// Fields are written directly instead of through the setters, so reading a record does not cause
// layout or painting for each line. Keys not known here go to the base.
void TXQObjExercise::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Fontname")
        FFontname = Value;
    else if (Key == u"Size")
        FFontSize = PropTextToInt(Value, 10);
    else if (Key == u"Bold")
        FFontBold = PropTextToBool(Value);
    else if (Key == u"Italic")
        FFontItalic = PropTextToBool(Value);
    else if (Key == u"FontColor")
        FTextColor = PropTextToColor(Value);
    else if (Key == u"UseDibFont")
        FUseDibFont = PropTextToBool(Value);
    else if (Key == u"Scrollbar")
        FScrollbarName = Value;
    else if (Key == u"Angle")
        FAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"Skew")
        FSkew = PropTextToBool(Value);
    else if (Key == u"Orient")
        FSkewOrient = uint8_t(PropTextToInt(Value, 0));
    else if (Key == u"SkewDis")
        FSkewDistance = float(PropTextToFloat(Value, 0));
    else
        TXQObjBase::SetPropText(Key, Value);
    // Runs after every key, so the model's flag and colour match the fields whatever the order of
    // the lines.
    if (FModel) {
        FModel->SetUseDibFont(FUseDibFont);
        FModel->SetTextColor(FTextColor);
    }
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjExercise::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // Numbers arrive as doubles: switches count as on when not zero, and whole-number settings are
    // rounded. The result mark, CanHint and CanDone have no case here, so writing them goes to the
    // base.
    switch (pn) {
    case pnFontName: SetFontName(SValue); break;
    case pnBold: SetFontBold(IValue != 0); break;
    case pnItalic: SetFontItalic(IValue != 0); break;
    case pnSize: SetFontSize(RoundInt(IValue)); break;
    case pnUseDibFont: SetUseDibFont(IValue != 0); break;
    case pnAngle: FAngle = float(IValue); break;
    case pnFontColor: SetFontColor(TColor(RoundInt(IValue))); break;
    case pnOrientation: FSkewOrient = uint8_t(RoundInt(IValue)); break;
    case pnScrollbar: SetScrollbarName(SValue); break;
    case pnEnableUpdate: SetEnableUpdate(IValue != 0); break;
    case pnSkew: FSkew = IValue != 0; break;
    case pnSkewDistance: SetSkewDistance(float(IValue)); break;
    case pnStatus: RunStatusCommand(SValue); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// The return value tells the caller whether to read Value or SValue; the other one is reset so
// that no old content remains.
uint8_t TXQObjExercise::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    auto text = [&](const QString& s) {
        Value = 0;
        SValue = s;
        return vkString;
    };
    double v = 0;
    switch (pn) {
    case pnFontName: return text(FFontname);
    case pnScrollbar: return text(FScrollbarName);
    case pnStatus: return text(StatusText());
    case pnBold: v = FFontBold; break;
    case pnItalic: v = FFontItalic; break;
    case pnSize: v = FFontSize; break;
    case pnUseDibFont: v = FModel && FModel->UseDibFont(); break;
    case pnAngle: v = FAngle; break;
    case pnFontColor: v = FTextColor; break;
    case pnOrientation: v = FSkewOrient; break;
    case pnEnableUpdate: v = EnableUpdate(); break;
    case pnSkew: v = FSkew; break;
    case pnSkewDistance: v = FSkewDistance; break;
    case pnResultMark: v = FResultMark; break;
    case pnCanHint: v = CanHint(); break;
    case pnCanDone: v = CanDone(); break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjExercise::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // Angle, skew, orientation and skew distance can be read through GetValue but are not added to
    // the list here.
    for (uint16_t id : {pnFontName, pnBold, pnItalic, pnSize, pnUseDibFont, pnFontColor, pnEnableUpdate,
                        pnScrollbar, pnStatus, pnResultMark, pnCanHint, pnCanDone})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Custom macro

void TXQObjExercise::ClearMacros()
{
    TXQObjBase::ClearMacros();
    macroOnChanged.reset();
}

// Custom macros are numbered from 1, and this class has one. The returned pointer is borrowed; the
// object keeps ownership.
TMacroList* TXQObjExercise::GetCustomMacroIndex(int idx) const
{
    return idx == 1 ? macroOnChanged.get() : nullptr;
}

QString TXQObjExercise::GetCustomMacroName(int idx) const { return idx == 1 ? OnChangedName : QString(); }

QString TXQObjExercise::GetCustomMacroPrototype(int idx) const { return idx == 1 ? OnChangedName : QString(); }

// Takes ownership only when it returns true; for another index the caller's macro is left
// untouched. Passing an empty pointer with index 1 removes the current macro.
bool TXQObjExercise::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    if (idx != 1) return false;
    macroOnChanged = std::move(macro);
    return true;
}

} // namespace pimoli
