// The star field: settings, property text and script properties, building the field, the stars'
// birth, movement and drawing, and the end of a field that is told to stop.
#include "objects/effects/Stars.h"

#include "core/GeneralTypes.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Resources.h"
#include "scene/DibEntry.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace pimoli {

namespace {

// Script property numbers. SetValue, GetValue and GetPropsToList each name all of these ids, so a
// new property needs an entry in all three; an id missing from one of the two switches falls
// through to the base class.
enum : uint16_t {
    pnSpeed = 30, pnMinScale = 57, pnMaxScale = 58, pnMaximum = 90, pnAngle = 125, pnColor = 136,
    pnPausing = 176, pnTurbulence = 193, pnOrientation = 213, pnFaded = 234, pnUseImages = 331,
    pnImageList = 332, pnSparkle = 347, pnFrameDelay = 348, pnFrequency = 360, pnAmplify = 361,
    pnVariousOpacity = 368, pnVariousSpeed = 369, pnPerspective = 370, pnNearEnd = 371, pnStartEmpty = 372,
};

// A SmallInt field keeps the value's low 16 bits.
int16_t ToSmallInt(int Value) { return int16_t(Value); }

// Used by the two scale setters only. Property text writes the fields directly, so a MinScale of
// 0.1, which is also the field default, survives loading, while SetMinScale(0.1) stores 0.25.
float ClampScale(float Value) { return std::clamp(Value, 0.25f, 1.0f); }

// Opacity lost per frame by a fading star: its whole opacity over the field's length. A field of
// no length loses nothing rather than dividing by zero.
float DeltaTrans(float Speed, float FieldSize) { return FieldSize > 0 ? Speed / FieldSize : 0.0f; }

// Turns a 0 to 1 fraction into whole percent: 0.456 gives 46. The clamp comes before the unsigned
// conversion, so a sparkling scale that overshoots 1 by a step still gives 100.
uint16_t PercentOf(double Fraction) { return uint16_t(std::clamp(RoundInt(Fraction * 100), 0, 100)); }

double DegToRad(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

// The default star of every field: the program's own picture, copied and tinted by each field.
const TDibObject& BuiltInStarPicture() { return *GetTalvoResource().dexStar.Picture(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// A star

void TStar::SetDib(TDibObject* Value)
{
    // The star borrows the picture and never deletes it. With null the frame count drops to 0,
    // which makes Move skip the animation, and Draw returns early.
    FDib = Value;
    if (FDib) {
        FFrameCount = FDib->FrameCount();
        FFrame = 0;
        FTickCount = 0;
    } else {
        FFrameCount = 0;
    }
}

// First life of a star in a field that starts full: it lies anywhere inside the field at a random
// size and grows first. SetDib has to run before this, because the frame count is read here.
void TStar::FirstPlacement()
{
    const TXQObjStars& o = *Parent;
    X = o.Fx + float(Random(o.FWidth));
    Y = o.Fy + float(Random(o.FHeight));
    // The size step is a tenth of the star's own range: a star of 0.5 to 1 changes by 0.05 a frame
    // when sparkling.
    StartLife(FMinScale + float(Random()) * (FMaxScale - FMinScale), (FMaxScale - FMinScale) / 10);
    if (o.FSpeed == 0) FFrame = Random(FFrameCount); // animations out of step
}

// Call this only after X and Y are set, because they are copied as the base of the wave. Speed
// scales with the star's top size: at field speed 6 a star with FMaxScale 0.5 moves 3 pixels a
// frame, and in a 320 pixel field its opacity step is 3 / 320, about 0.009.
void TStar::StartLife(float Scale, float ScaleStep)
{
    const TXQObjStars& o = *Parent;
    FScale = Scale;
    ds = ScaleStep;
    FCurrentSpeed = FMaxScale * o.FSpeed;
    FTimeCount = 0;
    X0 = X;
    Y0 = Y;
    FDeltaTrans = DeltaTrans(FCurrentSpeed, o.AxisSize());
    FCurrentOpacity = o.FVariousOpacity ? FScale : 1;
    FDied = false;
}

// Starts a new life with a newly chosen picture, beyond the edge where stars enter or, at speed 0,
// anywhere in the field. In a field that is ending the star is only marked dead, and the field's
// Action removes it.
void TStar::Rebirth()
{
    const TXQObjStars& o = *Parent;
    if (o.FEnding) {
        FDied = true;
        return;
    }
    // The picture comes first, because the birth place below depends on its frame size.
    SetDib(Parent->ChoosePicture());
    const bool alongX = o.AlongX();
    const float frameW = FDib ? float(FDib->FrameWidth()) : 0;
    const float frameH = FDib ? float(FDib->FrameHeight()) : 0;
    // References to X and Y let one piece of code serve both orientations: axis is the direction
    // of travel, cross the other one.
    float& axis = alongX ? X : Y;
    float& cross = alongX ? Y : X;
    if (o.FSpeed == 0) {
        X = o.Fx + float(Random(o.FWidth));
        Y = o.Fy + float(Random(o.FHeight));
        FFrame = 0;
    } else {
        const int fieldSize = alongX ? o.FWidth : o.FHeight;
        // The random extra distance, up to one field length, spreads the arrivals out. With a
        // field from 0 to 320, a 16 pixel frame and a positive speed, the star is born between
        // -336 and -16, so it is fully outside before it enters.
        if (o.FSpeed > 0)
            axis = o.AxisStart() - (alongX ? frameW : frameH) - float(Random(fieldSize));
        else
            axis = o.AxisStart() + float(fieldSize) + float(Random(fieldSize));
        // With perspective the cross position is left alone, so a reborn star stays in the lane
        // that SetLane gave it when the field was built.
        if (!o.FPerspective) cross = o.CrossStart() + float(Random(alongX ? o.FHeight : o.FWidth));
    }
    // A reborn star starts at its largest size, so the step is negative and sparkling shrinks it
    // first.
    StartLife(FMaxScale, -(FMaxScale - FMinScale) / 10);
}

void TStar::ChangeSpeed()
{
    const float speed = Parent->FSpeed;
    if (Random(100) % 7 == 0)
        FCurrentSpeed -= float(Random()) * FMaxScale;
    else
        FCurrentSpeed += float(Random()) * FMaxScale;
    if (speed > 0)
        FCurrentSpeed = std::max(std::min(FCurrentSpeed, (speed + 2) * FMaxScale), FMinScale);
    else
        FCurrentSpeed = std::min(std::max(FCurrentSpeed, (speed - 2) * FMaxScale), FMinScale);
}

// One frame of a star's life, in a fixed order: speed change, fade, step, edge test, pulse,
// animation. X and Y follow a straight path here; the wave and the slant exist only in
// DrawPosition.
void TStar::Move()
{
    const TXQObjStars& o = *Parent;
    if (o.FVariousSpeed) {
        ++FTimeCount;
        // Tested every tenth frame with a chance of one in five, so the speed changes about once
        // in 50 frames on average.
        if (FTimeCount % 10 == 0 && Random(100) % 5 == 0) ChangeSpeed();
        // Keeps the counter from growing without bound. It wraps just after a multiple of ten, so
        // the rhythm of the test above carries on.
        if (FTimeCount > 10000) FTimeCount = 0;
    }
    const bool alongX = o.AlongX();
    float& axis = alongX ? X : Y;
    const float start = o.AxisStart(), size = o.AxisSize();
    if (o.FFading) {
        // A star born outside keeps its opacity until it crosses the entry edge; otherwise part of
        // the fade would be spent where nobody sees it.
        const bool inside = o.FSpeed > 0 ? axis >= start : axis <= start + size;
        if (inside) FCurrentOpacity = std::max(FCurrentOpacity - FDeltaTrans, 0.0f);
    }
    axis += FCurrentSpeed;
    // X and Y are the top-left corner, so the two exits differ. Moving forward, a star is gone
    // once its corner passes the far edge; moving back, the whole picture has to clear the start.
    // In a field from 0 to 320 with a 16 pixel picture that means X above 320 or X below -16.
    const float whole = FDib ? float(alongX ? FDib->Width() : FDib->Height()) : 0;
    if (o.FSpeed > 0 ? axis > start + size : start > axis + whole) {
        Rebirth();
        // A dead star is about to be erased by Action, so it gets no pulse or animation step.
        if (FDied) return;
    }
    if (o.FSparkle) {
        FScale += ds;
        // The step turns round after the limit is crossed, so the scale can lie up to one step
        // outside its range for a frame.
        if (FScale < FMinScale || FScale > FMaxScale) ds = -ds;
    }
    if (FFrameCount > 0) {
        // A delay stored below 1 advances every frame.
        if (++FTickCount >= o.FFrameDelay) {
            // The count starts again with each frame shown: a delay of 3 advances the picture on
            // every third call.
            FTickCount = 0;
            if (++FFrame >= FFrameCount) {
                // In a field that is ending, this Rebirth marks the star dead, so an animated star
                // at speed 0 can finish without ever reaching an edge.
                if (o.FSpeed <= 0 && o.FUseImages)
                    Rebirth(); // a played animation pops up somewhere else
                else
                    FFrame = 0;
            }
        }
    }
}

// Works out where the picture is drawn without changing X and Y. If the offsets were stored, they
// would add up from frame to frame and disturb the edge test in Move.
QPointF TStar::DrawPosition() const
{
    const TXQObjStars& o = *Parent;
    double x = X, y = Y;
    // Sideways sine wave over the distance travelled since birth. With FAmplifier 10, FFreq 8 and
    // FMaxScale 1 it swings 10 pixels each way and repeats about every 50 pixels; at FMaxScale 0.5
    // it swings 5 and repeats about every 100. SetFrequency keeps the divisor at 2 or more.
    if (o.FTurbulent) {
        if (o.AlongX())
            y = Y0 + o.FAmplifier * FMaxScale * std::sin((X - X0) / o.FFreq * FMaxScale);
        else
            x = X0 + o.FAmplifier * FMaxScale * std::sin((Y - Y0) / o.FFreq * FMaxScale);
    }
    // The slant shifts a star across the axis in proportion to its distance from the field's
    // middle, where the shift is zero. In a 320 wide field at 30 degrees, a star at the right edge
    // is 160 from the middle and is drawn 80 pixels lower. The sign differs for the vertical axis
    // so that both turn the same way.
    if (o.FAngle != 0) {
        const double s = std::sin(DegToRad(o.FAngle));
        if (o.FOrient == 1)
            x += -(y - (o.Fy + o.FHeight / 2.0)) * s;
        else
            y += (x - (o.Fx + o.FWidth / 2.0)) * s;
    }
    return QPointF(x, y);
}

void TStar::Draw(TXQDibContext* ADib)
{
    if (!FDib || !ADib) return;
    const TXQObjStars& o = *Parent;
    // Fading takes priority, then size-dependent opacity, where a scale of 0.45 gives 45 percent,
    // then the object's own FTrans. A negative FTrans becomes 0 first, since converting it to
    // unsigned would give a huge value.
    uint16_t opacity;
    if (o.FFading)
        opacity = PercentOf(FCurrentOpacity);
    else if (o.FVariousOpacity)
        opacity = PercentOf(FScale);
    else
        opacity = uint16_t(std::max<int16_t>(o.FTrans, 0));
    const QPointF at = DrawPosition();
    // The field's draw saved the painter: each star leaves its opacity set for the next one
    // rather than having every draw put the previous value back.
    if (QPainter* p = ADib->Canvas()) p->setOpacity(qreal(float(opacity) / 100.0f));
    if (FFrameCount > 0)
        ADib->DrawFrameScaleRotate(FDib, FFrame, float(at.x()), float(at.y()), FScale, FScale, o.FAngle,
                                   QPointF(0.5, 0.5), opacity);
    else
        ADib->DrawScaleRotate(FDib, float(at.x()), float(at.y()), FScale, FScale, o.FAngle, opacity);
}

// ---------------------------------------------------------------------------------------------
// The field: creation and copies

TXQObjStars::TXQObjStars()
{
    FStyle = StarsStyle;
    FID = -1;
    FDib = nullptr;
    FWidth = 320;
    FHeight = 240;
    // The field needs its own copy, because tinting overwrites pixels and the built-in picture is
    // shared by all fields.
    FStarDib = std::make_unique<TDibObject>(true);
    FStarDib->CopyFrom(&BuiltInStarPicture());
    TintStarDib();
    // FNumStar is still 0 here, so this call does build the field. It comes last because the stars
    // need the size set above and the finished picture.
    SetNumStar(100);
}

// Defined here because the header only forward-declares TDibObject, and unique_ptr needs the
// complete type to delete it.
TXQObjStars::~TXQObjStars() = default;

std::unique_ptr<TXQObjBase> TXQObjStars::NewInstance() const { return std::make_unique<TXQObjStars>(); }

// Copies settings, never stars or picture pointers. If the source is not a star field, or is this
// object, the settings block is skipped, but the picture and the field are still made new.
void TXQObjStars::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FID = -1;
    FStyle = StarsStyle;
    FDib = nullptr;
    if (const auto* src = dynamic_cast<const TXQObjStars*>(AObj); src && src != this) {
        FNumStar = src->FNumStar;
        FColor = src->FColor;
        FOrient = src->FOrient;
        FMinScale = src->FMinScale;
        FMaxScale = src->FMaxScale;
        FSparkle = src->FSparkle;
        FVariousOpacity = src->FVariousOpacity;
        FVariousSpeed = src->FVariousSpeed;
        FFading = src->FFading;
        FSpeed = src->FSpeed;
        FFrameDelay = src->FFrameDelay;
        FTurbulent = src->FTurbulent;
        FAmplifier = src->FAmplifier;
        FFreq = src->FFreq;
        FAngle = src->FAngle;
        FPerspective = src->FPerspective;
        FNearEnd = src->FNearEnd;
        FStartEmpty = src->FStartEmpty;
        FUseImages = src->FUseImages;
        // Goes through the setter so that the indexes are checked against this object's own scene
        // instead of being taken over from the source.
        SetImageList(src->FImagesText);
    }
    // Has to be cleared before the build: with FStartEmpty the build calls Rebirth, which would
    // mark each new star dead in a field that is ending.
    FEnding = false;
    // Replacing the picture frees the old one while existing stars may still point to it, so
    // BuildField must follow before anything is drawn.
    FStarDib = std::make_unique<TDibObject>(true);
    FStarDib->CopyFrom(&BuiltInStarPicture());
    TintStarDib();
    BuildField();
}

// SetPropText stores most values without acting on them, so the tint and the field are brought up
// to date once, after the whole record. This also happens when the base read fails; its result is
// still returned.
bool TXQObjStars::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FOrient = int16_t(std::clamp<int>(FOrient, 0, 1));
    FStyle = StarsStyle;
    FDib = nullptr;
    TintStarDib();
    BuildField();
    return ok;
}

// Every opaque pixel takes the colour; an edge pixel the colour scaled by its alpha, as the
// bitmap holds premultiplied pixels. Transparent pixels stay.
void TXQObjStars::TintStarDib()
{
    QImage* image = FStarDib ? FStarDib->Image() : nullptr;
    if (!image || image->isNull()) return;
    // The loop below reads each pixel as a 32-bit QRgb with premultiplied colour, so any other
    // format is converted first.
    if (image->format() != QImage::Format_ARGB32_Premultiplied)
        *image = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // TColor holds red in the lowest byte: 0xFF8000 gives r 0, g 128, b 255.
    const int r = int(FColor & 0xFF), g = int((FColor >> 8) & 0xFF), b = int((FColor >> 16) & 0xFF);
    for (int y = 0; y < image->height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < image->width(); ++x) {
            // The new colour depends on the pixel's alpha alone, and alpha is kept, so the same
            // picture can be tinted repeatedly without loss. Half-transparent red gives (255 *
            // 128) >> 8 = 127, which stays below the alpha as premultiplied pixels require.
            const int a = qAlpha(line[x]);
            if (a == 255)
                line[x] = qRgba(r, g, b, 255);
            else if (a > 0)
                line[x] = qRgba((r * a) >> 8, (g * a) >> 8, (b * a) >> 8, a);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjStars::SetNumStar(int Value)
{
    // Only the lower limit is applied here; BuildField applies the upper one, so 300 ends up as
    // 200.
    const int16_t v = ToSmallInt(std::max(Value, MinStars));
    if (v == FNumStar) return;
    FNumStar = v;
    BuildField();
}

void TXQObjStars::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    // No rebuild is needed: the stars point to this very picture and show the new colour at the
    // next draw.
    TintStarDib();
}

void TXQObjStars::SetMinScale(float Value)
{
    const float v = ClampScale(Value);
    if (v == FMinScale) return;
    FMinScale = v;
    Changed();
}

void TXQObjStars::SetMaxScale(float Value)
{
    const float v = ClampScale(Value);
    if (v == FMaxScale) return;
    FMaxScale = v;
    Changed();
}

void TXQObjStars::SetSparkle(bool Value)
{
    if (Value == FSparkle) return;
    FSparkle = Value;
    Changed();
}

void TXQObjStars::SetUseImage(bool Value)
{
    if (Value == FUseImages) return;
    FUseImages = Value;
    Changed();
}

// Keeps the text exactly as given, for GetPropText, and next to it the list of usable indexes. In
// a scene with 5 pictures, "0, 3,x,12" leaves 0 and 3. An index named twice stays twice and is
// picked twice as often. Without a parent scene the list stays empty.
void TXQObjStars::SetImageList(const QString& Value)
{
    if (Value == FImagesText) return;
    FImageList.clear();
    FImagesText = Value;
    if (!Value.isEmpty()) {
        const int count = FParent ? FParent->DibCount() : 0;
        for (const QString& part : Value.split(QLatin1Char(','))) {
            bool ok = false;
            int index = part.trimmed().toInt(&ok);
            if (!ok) index = -1;
            if (index >= 0 && index < count) FImageList.push_back(index);
        }
    }
    if (FUseImages) Changed();
}

// Switching on changes nothing at once: stars finish their run, die in Rebirth and are removed by
// Action.
void TXQObjStars::SetEnding(bool Value)
{
    if (Value == FEnding) return;
    FEnding = Value;
    if (!Value) BuildField();
}

// Falls back to the field's own tinted star when there is no scene, images are off, the list is
// empty or the scene returns no picture for the index. The caller gets a borrowed pointer.
TDibObject* TXQObjStars::ChoosePicture()
{
    if (!FParent || !FUseImages || FImageList.empty()) return FStarDib.get();
    const int pick = FImageList.size() == 1 ? FImageList.front() : FImageList[size_t(Random(int(FImageList.size())))];
    TDibObject* dib = FParent->GetDib(pick);
    return dib ? dib : FStarDib.get();
}

// ---------------------------------------------------------------------------------------------
// Building the field: ten groups of rising size, each group's range half its top size to it.

void TXQObjStars::BuildField()
{
    // With 100 stars and scales 0.1 to 1, each group has 10 stars and the top sizes run 0.1, 0.15
    // and so on to 0.55. The group size is rounded down, so 25 stars make groups of 2 and the size
    // goes on rising, but never past FMaxScale.
    FNumStar = int16_t(std::clamp<int>(FNumStar, MinStars, MaxStars));
    const int group = std::max(FNumStar / 10, 1);
    // All TStar objects are freed here, so a pointer obtained from Stars() does not outlive a
    // build.
    FStars.clear();
    float s = FMinScale;
    for (int i = 1; i <= FNumStar; ++i) {
        auto star = std::make_unique<TStar>(this);
        star->FMinScale = s / 2;
        star->FMaxScale = s;
        // Must come before placement, which reads the frame count, and before SetLane, which reads
        // the frame size.
        star->SetDib(ChoosePicture());
        if (FStartEmpty)
            star->Rebirth();
        else
            star->FirstPlacement();
        // Runs after placement because it replaces the cross position chosen there.
        if (FPerspective) SetLane(*star);
        FStars.push_back(std::move(star));
        if (i % group == 0) s = std::min(s + 0.05f, FMaxScale);
    }
}

// The bigger a star, the further its lane lies towards one end of the cross axis.
void TXQObjStars::SetLane(TStar& Star) const
{
    const float range = FMaxScale - FMinScale;
    // A field of one size range has one lane, where the smallest stars would lie.
    const float k = range != 0 ? (Star.FMaxScale - FMinScale) / range : 0;
    const float k2 = range != 0 ? (Star.FMaxScale - FMinScale + 0.05f) / range : 0;
    const TDibObject* dib = Star.FDib;
    const float frame = dib ? float(AlongX() ? dib->FrameHeight() : dib->FrameWidth()) : 0;
    const float start = CrossStart();
    const float end = start + CrossSize() - frame;
    float e, c;
    if (FNearEnd) {
        e = start + (end - start) * k;
        c = start + (end - start) * k2;
    } else {
        e = end - (end - start) * k;
        c = end - (end - start) * k2;
    }
    const float lane = e + float(Random()) * (c - e);
    // The wave base moves along with the position; otherwise DrawPosition would swing around the
    // place chosen before the lane.
    if (AlongX()) {
        Star.Y = lane;
        Star.Y0 = lane;
    } else {
        Star.X = lane;
        Star.X0 = lane;
    }
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjStars::GetPropText()
{
    // The base lines come first, and each key must match one in SetPropText. FEnding has no line,
    // so an ending in progress is not saved.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("NumStar", QString::number(FNumStar));
    line("Color", ColorToPropText(FColor));
    line("Orient", QString::number(FOrient));
    line("Speed", PropFloatToText(FSpeed));
    line("MinScale", PropFloatToText(FMinScale));
    line("MaxScale", PropFloatToText(FMaxScale));
    line("Sparkle", PropBoolToText(FSparkle));
    line("VariOpacity", PropBoolToText(FVariousOpacity));
    line("VariSpeed", PropBoolToText(FVariousSpeed));
    line("Fading", PropBoolToText(FFading));
    line("Perspective", PropBoolToText(FPerspective));
    line("NearEnd", PropBoolToText(FNearEnd));
    line("UseImage", PropBoolToText(FUseImages));
    // Writes the original text, so indexes that were dropped from the list are still kept.
    line("Images", FImagesText);
    line("Delay", QString::number(FFrameDelay));
    line("Turbulent", PropBoolToText(FTurbulent));
    line("Freq", PropFloatToText(FFreq));
    line("Amplify", PropFloatToText(FAmplifier));
    line("Angle", PropFloatToText(FAngle));
    line("StartEmpty", PropBoolToText(FStartEmpty));
    return out;
}

// Stores values without rebuilding for each key; ReadFromStream builds once at the end. Images,
// Freq and Amplify go through their setters, the latter two for their lower limits. Unknown keys
// go to the base class.
void TXQObjStars::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"NumStar")
        FNumStar = ToSmallInt(PropTextToInt(Value, 0));
    else if (Key == u"Color")
        FColor = PropTextToColor(Value);
    else if (Key == u"Orient")
        FOrient = ToSmallInt(PropTextToInt(Value, 0));
    else if (Key == u"Speed")
        FSpeed = float(PropTextToFloat(Value, 1));
    else if (Key == u"MinScale")
        FMinScale = float(PropTextToFloat(Value, 0.1));
    else if (Key == u"MaxScale")
        FMaxScale = float(PropTextToFloat(Value, 1));
    else if (Key == u"Sparkle")
        FSparkle = PropTextToBool(Value);
    else if (Key == u"VariOpacity")
        FVariousOpacity = PropTextToBool(Value);
    else if (Key == u"VariSpeed")
        FVariousSpeed = PropTextToBool(Value);
    else if (Key == u"Fading")
        FFading = PropTextToBool(Value);
    else if (Key == u"Perspective")
        FPerspective = PropTextToBool(Value);
    else if (Key == u"NearEnd")
        FNearEnd = PropTextToBool(Value);
    else if (Key == u"UseImage")
        FUseImages = PropTextToBool(Value);
    else if (Key == u"Images")
        SetImageList(Value);
    else if (Key == u"Delay")
        FFrameDelay = PropTextToInt(Value, 1);
    else if (Key == u"Turbulent")
        FTurbulent = PropTextToBool(Value);
    else if (Key == u"Freq")
        SetFrequency(float(PropTextToFloat(Value, 2)));
    else if (Key == u"Amplify")
        SetAmplify(float(PropTextToFloat(Value, 2)));
    else if (Key == u"Angle")
        FAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"StartEmpty")
        FStartEmpty = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjStars::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const bool flag = IValue != 0;
    // Setters that compare with the old value rebuild or tint only on a change. Values assigned
    // directly are picked up when next read: FAngle and FTurbulent at the next draw, FSpeed by a
    // star's own speed at its next birth, FStartEmpty at the next build.
    switch (pn) {
    case pnMaximum: SetNumStar(RoundInt(IValue)); break;
    case pnColor: SetColor(TColor(uint32_t(RoundBounded<int64_t>(IValue)))); break;
    case pnOrientation: SetOrientation(RoundInt(IValue)); break;
    case pnSpeed: FSpeed = float(IValue); break;
    case pnMinScale: SetMinScale(float(IValue)); break;
    case pnMaxScale: SetMaxScale(float(IValue)); break;
    case pnSparkle: SetSparkle(flag); break;
    case pnUseImages: SetUseImage(flag); break;
    case pnImageList: SetImageList(SValue); break;
    case pnFrameDelay: SetFrameDelay(RoundInt(IValue)); break;
    case pnTurbulence: FTurbulent = flag; break;
    case pnFrequency: SetFrequency(float(IValue)); break;
    case pnAmplify: SetAmplify(float(IValue)); break;
    case pnAngle: FAngle = float(IValue); break;
    case pnVariousOpacity: FVariousOpacity = flag; break;
    case pnFaded: FFading = flag; break;
    case pnVariousSpeed: FVariousSpeed = flag; break;
    case pnPerspective: FPerspective = flag; break;
    case pnNearEnd: FNearEnd = flag; break;
    case pnStartEmpty: FStartEmpty = flag; break;
    case pnPausing: SetEnding(flag); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// Returns the kind of the result: the image list comes back as a string with Value 0, the rest as
// a number with SValue emptied. Flags read as 0 or 1.
uint8_t TXQObjStars::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnMaximum: v = FNumStar; break;
    case pnColor: v = FColor; break;
    case pnOrientation: v = FOrient; break;
    case pnSpeed: v = FSpeed; break;
    case pnMinScale: v = FMinScale; break;
    case pnMaxScale: v = FMaxScale; break;
    case pnSparkle: v = FSparkle; break;
    case pnUseImages: v = FUseImages; break;
    case pnImageList:
        Value = 0;
        SValue = FImagesText;
        return vkString;
    case pnFrameDelay: v = FFrameDelay; break;
    case pnTurbulence: v = FTurbulent; break;
    case pnFrequency: v = FFreq; break;
    case pnAmplify: v = FAmplifier; break;
    case pnAngle: v = FAngle; break;
    case pnVariousOpacity: v = FVariousOpacity; break;
    case pnFaded: v = FFading; break;
    case pnVariousSpeed: v = FVariousSpeed; break;
    case pnPerspective: v = FPerspective; break;
    case pnNearEnd: v = FNearEnd; break;
    case pnStartEmpty: v = FStartEmpty; break;
    case pnPausing: v = FEnding; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjStars::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnMaximum, pnColor, pnOrientation, pnSpeed, pnMinScale, pnMaxScale, pnSparkle,
                        pnUseImages, pnImageList, pnFrameDelay, pnTurbulence, pnFrequency, pnAmplify, pnAngle,
                        pnVariousOpacity, pnFaded, pnVariousSpeed, pnPerspective, pnNearEnd, pnStartEmpty,
                        pnPausing})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQObjStars::SizeChanged()
{
    // Star positions and lanes are derived from the field's rectangle, so a new size needs a new
    // field.
    TXQObjBase::SizeChanged();
    Changed();
}

void TXQObjStars::Changed() { BuildField(); }

void TXQObjStars::BeforePlay()
{
    TXQObjBase::BeforePlay();
    BuildField();
}

void TXQObjStars::SetNullImage()
{
    TXQObjBase::SetNullImage();
    // Stars keep their places but lose their pictures. Action sees the missing picture on the
    // first star and builds the field again.
    for (const auto& star : FStars) star->SetDib(nullptr);
}

void TXQObjStars::PictureFreed(const TDibObject* ADib)
{
    TXQObjBase::PictureFreed(ADib);
    // Clears just the stars that show this picture, so none keeps a dangling pointer. They are not
    // drawn until Rebirth or a build gives them another one.
    for (const auto& star : FStars)
        if (star->Dib() == ADib) star->SetDib(nullptr);
}

void TXQObjStars::ValidateID(TDibObject* ADib, int AID)
{
    TXQObjBase::ValidateID(ADib, AID);
    // Without scene pictures the stars show the field's own copy, which does not depend on the
    // scene, so the running field is left undisturbed.
    if (FUseImages) BuildField();
}

void TXQObjStars::ValidateDibID(TDibObject* ADib, int AID)
{
    TXQObjBase::ValidateDibID(ADib, AID);
    if (FUseImages) BuildField();
}

// Goes by the pictures the stars hold at this moment, not by the index list. The base class is
// asked first, even when this object is the one to leave out.
bool TXQObjStars::UsedDibID(int AID, const TXQObjBase* Obj) const
{
    if (TXQObjBase::UsedDibID(AID, Obj)) return true;
    if (this == Obj || !FEnabled || !FUseImages || !FParent) return false;
    const TDibEntry* entry = FParent->GetDibEntry(AID);
    const TDibObject* dib = entry ? entry->Dib() : nullptr;
    // The null test matters: stars without a picture hold null and would otherwise match an entry
    // that has none.
    return dib && std::any_of(FStars.begin(), FStars.end(), [dib](const auto& s) { return s->Dib() == dib; });
}

void TXQObjStars::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    FParentSetPos = false;
    if (FStars.empty()) return;
    if (!FStars.front()->Dib()) BuildField(); // the scene let its pictures go
    // Walks from the back because erasing shifts only the stars behind the index, and those have
    // already moved this frame.
    for (size_t i = FStars.size(); i-- > 0;) {
        FStars[i]->Move();
        if (FEnding && FStars[i]->FDied) FStars.erase(FStars.begin() + ptrdiff_t(i));
    }
    // Runs once per ending: on the next frame the empty list returns early above.
    if (FEnding && FStars.empty()) RunEventMacro(macroOnEnd.get(), 3);
}

void TXQObjStars::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    ADib->BeginScene();
    QPainter* p = ADib->Canvas();
    if (p) {
        p->save();
        // Reset before the clip is set, because the painter reads the clip rectangle in its
        // current transform. An existing clip is narrowed, not replaced, so the field stays inside
        // the area the caller allowed.
        p->setWorldTransform(QTransform());
        p->setClipRect(ObjRect(), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        // Set once for the whole field, so that no star's draw has to switch it on and off.
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        // BuildField adds the stars from the smallest group upwards, so bigger stars are painted
        // over smaller ones.
        for (const auto& star : FStars) star->Draw(ADib);
        p->restore();
    }
    ADib->EndScene();
}

// ---------------------------------------------------------------------------------------------

void RegisterStarsObject()
{
    // The kind is registered under the same byte that the constructor, CopyFrom and ReadFromStream
    // put into FStyle.
    RegisterSceneObjectKind(TXQObjStars::StarsStyle, SceneObjectKindOf<TXQObjStars>("TXQObjStars", false));
}

} // namespace pimoli
