// The distortion objects: settings and their ranges, stored and scripted forms, the link to another
// object rendered every frame, the per-frame step and the strip drawing.
#include "objects/effects/Distortion.h"

#include "core/PixelBlend.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"

#include <QBuffer>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace pimoli {

namespace {

enum : uint16_t {
    pnDX = effectprop::pnDX, pnDY = effectprop::pnDY, pnRegionLeft = effectprop::pnRegionLeft,
    pnRegionTop = effectprop::pnRegionTop, pnRegionRight = effectprop::pnRegionRight,
    pnRegionBottom = effectprop::pnRegionBottom, pnFlip = 25, pnLineIncreasement = 32, pnMaxPoint = 33, pnLinkWith = 74, pnFX = 119, pnFY = 120,
    pnAngle = 125, pnSkew = 271, pnSkewDistance = 272,
};

constexpr qint64 LineBytes = qint64(LinePointCount) * 2;

// A strip's shear shift in the buffer is held within this many pixels either way, so that the
// buffer's side stays in the integer range; a shear that steep is drawn strip by strip anyway.
constexpr double MaxShearShift = double(1 << 28);

// Restores the flag on every way out of a draw.
class TFlagScope {
public:
    explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

// Premultiplied: every channel scales alike.
inline uint32_t ScaledPixel(uint32_t px, uint32_t f)
{
    const uint32_t rb = ((px & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((px >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

// The surface a painter draws on, when a draw at whole pixels may write its pixels itself and
// give what the painter would: a premultiplied image held by this painter alone, unclipped,
// source-over at full opacity, moved by whole pixels only. At is where the painter's origin lies.
QImage* DirectSurface(QPainter& P, QPoint& At)
{
    QPaintDevice* dev = P.device();
    if (!dev || dev->devType() != QInternal::Image || P.hasClipping() || P.opacity() != 1
        || P.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    auto* surface = static_cast<QImage*>(dev);
    if (surface->format() != QImage::Format_ARGB32_Premultiplied || !surface->isDetached()) return nullptr;
    const QTransform m = P.deviceTransform();
    if (m.type() > QTransform::TxTranslate || m.dx() != std::floor(m.dx()) || m.dy() != std::floor(m.dy())
        || std::abs(m.dx()) > 1e6 || std::abs(m.dy()) > 1e6)
        return nullptr;
    At = QPoint(int(m.dx()), int(m.dy()));
    return surface;
}

} // namespace

TXQObjDistort::TXQObjDistort(uint8_t AStyle, bool AColumns) : TXQEffectMover(QRectF()), FColumns(AColumns)
{
    FStyle = AStyle;
    FSkewOrient = AColumns ? 1 : 0;
    FMask.SetEndValue(1); // full opacity on every strip until a mask says otherwise
}

TXQObjDistort::~TXQObjDistort()
{
    FLinkObj.Reset();
    ReleaseLinkImage();
}

TXQObjDistortX::TXQObjDistortX() : TXQObjDistort(DistortXStyle, true) {}
TXQObjDistortY::TXQObjDistortY() : TXQObjDistort(DistortYStyle, false) {}

std::unique_ptr<TXQObjBase> TXQObjDistortX::NewInstance() const { return std::make_unique<TXQObjDistortX>(); }
std::unique_ptr<TXQObjBase> TXQObjDistortY::NewInstance() const { return std::make_unique<TXQObjDistortY>(); }

void TXQObjDistort::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjDistort*>(AObj);
    if (!src || src == this) return;
    CopyMoveFrom(src);
    FFlip = src->FFlip;
    FDLine = src->FDLine;
    FDMax = src->FDMax;
    FDl = src->FDl;
    FLine = src->FLine;
    FMaxAmplify = src->FMaxAmplify;
    FMask.Assign(&src->FMask);
    FAngle = src->FAngle;
    FSkew = src->FSkew;
    FSkewDistance = src->FSkewDistance;
    FLinkObjName = src->FLinkObjName;
    FLinkObj.Reset();
    ReleaseLinkImage();
    ResolveLink();
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjDistort::SetTheLine(const TLinePoint& Value)
{
    FLine = Value;
    RecalcAmplify();
}

void TXQObjDistort::SetMaxLine(int Value)
{
    FDMax = int16_t(std::clamp(Value, MinMaxPoint, MaxMaxPoint));
    if (FDl > FDMax / 2) FDl = uint16_t(FDMax / 2);
}

void TXQObjDistort::SetLineIncreament(int Value)
{
    FDl = uint16_t(Value);
    if (FDl == 0) FDl = 1;
    if (FDl > FDMax / 2) FDl = uint16_t(FDMax / 2);
}

void TXQObjDistort::SetAngle(float Value)
{
    FAngle = Value;
    UpdateLocalRect();
}

void TXQObjDistort::SetSkew(bool Value)
{
    FSkew = Value;
    UpdateLocalRect();
}

void TXQObjDistort::SetSkewDistance(float Value)
{
    FSkewDistance = std::clamp(Value, -89.0f, 89.0f);
    UpdateLocalRect();
}

TXQObjBase* TXQObjDistort::LinkedObject() const { return Resolve(FLinkObj); }

void TXQObjDistort::SetLinkObject(const QString& Value)
{
    if (Value == FLinkObjName) return;
    FLinkObjName = Value;
    ResolveLink();
}

void TXQObjDistort::RecalcAmplify()
{
    // Entries 0 .. MaxPoint, both ends: one more than the drawing reads.
    int lo = 0, hi = 0;
    const int last = std::clamp<int>(FDMax, 0, LinePointCount - 1);
    for (int i = 0; i <= last; ++i) {
        lo = std::min<int>(lo, FLine[size_t(i)]);
        hi = std::max<int>(hi, FLine[size_t(i)]);
    }
    FMaxAmplify = hi - lo;
}

// Values read from a record are brought into the setters' ranges: a period of 0 would divide by
// zero and one above 2048 would read past the table.
void TXQObjDistort::NormalizeLineRange()
{
    const int increase = FDl;
    SetMaxLine(FDMax);
    SetLineIncreament(increase);
}

// ---------------------------------------------------------------------------------------------
// The link

void TXQObjDistort::ReleaseLinkImage()
{
    ++FLinkChanges;
    FContext.reset(); // gives the bitmap back before the image goes
    FLinkDib.reset();
}

// A link is refused, leaving the object unlinked as for a name that names nothing, when drawing it
// would draw this object again: the object itself, a group holding it, or a chain of distortions
// whose resolved links lead back here.
void TXQObjDistort::ResolveLink()
{
    if (FLinkObjName.isEmpty()) {
        FLinkObj.Reset();
        return;
    }
    TXQObjBase* obj = FParent ? FParent->GetObjectName(FLinkObjName) : nullptr;
    if (obj) {
        for (const TXQObjBase* g = FGroup; g && obj; g = g->FGroup)
            if (g == obj) obj = nullptr;
        std::vector<const TXQObjBase*> seen;
        for (const TXQObjBase* o = obj; o && obj;) {
            if (o == this) {
                obj = nullptr;
                break;
            }
            if (std::find(seen.begin(), seen.end(), o) != seen.end()) break;
            seen.push_back(o);
            const auto* d = dynamic_cast<const TXQObjDistort*>(o);
            // A link whose object has gone ends the chain.
            o = d ? d->LinkedObject() : nullptr;
            if (!o) break;
        }
    }
    FLinkObj = obj;
    if (!obj) return;
    ReleaseLinkImage();
    FDib = nullptr;
    FID = -1;
    FLinkDib = std::make_unique<TDibObject>(true);
    const QRectF r = obj->LocalRect();
    FLinkDib->SetSize(RoundInt(r.width()), RoundInt(r.height()));
    FContext = TXQDibContext::CreateFrom(FLinkDib->Image(), TCanvasQuality::HighQuality);
}

const TDibObject* TXQObjDistort::FramePicture()
{
    // A linked object that has gone (also while this object was hidden) is never reached; the
    // picture index stays -1, so nothing is drawn until a name resolves again.
    TXQObjBase* link = LinkedObject();
    if (link && FLinkDib && FContext) {
        const QRectF r = link->LocalRect();
        const int w = RoundInt(r.width()), h = RoundInt(r.height());
        if (w != FLinkDib->Width() || h != FLinkDib->Height()) {
            FLinkDib->SetSize(w, h);
            FContext->SetBitmap(FLinkDib->Image());
        }
        FShift = QPointF(double(link->XPos()) - r.left(), double(link->YPos()) - r.top());
        if (!FLinkDib->IsEmpty()) {
            // A linked container runs its children's draw scripts, which may link this object
            // anew or let the link go: the picture and its context are held here for the call and
            // kept only when no script replaced them (see core/ScriptPin.h).
            std::unique_ptr<TXQDibContext> context = std::move(FContext);
            std::unique_ptr<TDibObject> picture = std::move(FLinkDib);
            const uint64_t links = FLinkChanges;
            context->BeginScene();
            context->Clear();
            const float x = link->XPos(), y = link->YPos();
            link->SetValue(pnFX, FShift.x(), QString(), nullptr);
            link->SetValue(pnFY, FShift.y(), QString(), nullptr);
            link->Draw(context.get());
            link->SetValue(pnFX, x, QString(), nullptr);
            link->SetValue(pnFY, y, QString(), nullptr);
            context->EndScene();
            if (links != FLinkChanges) return nullptr; // drawn again from the new link next time
            FContext = std::move(context);
            FLinkDib = std::move(picture);
        }
        if (w != FWidth || h != FHeight) {
            FWidth = w;
            FHeight = h;
            UpdateLocalRect();
        }
        return FLinkDib.get();
    }
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (FDib && (FDib->Width() != FWidth || FDib->Height() != FHeight)) {
        FWidth = FDib->Width();
        FHeight = FDib->Height();
        UpdateLocalRect();
    }
    FShift = QPointF(0, 0);
    return FDib;
}

// ---------------------------------------------------------------------------------------------
// Stored forms

QString TXQObjDistort::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    AppendStepLines(out);
    line("Flip", PropBoolToText(FFlip));
    AppendRegionLine(out);
    line("LineIncrease", QString::number(FDl));
    line("MaxPoint", QString::number(FDMax));
    line("Angle", PropFloatToText(FAngle));
    line("Skew", PropBoolToText(FSkew));
    line("SkewDis", PropFloatToText(FSkewDistance));
    line("Link", FLinkObjName);
    QString mask;
    for (float v : {FMask.StartValue(), FMask.EndValue(), FMask.MinPos(), FMask.MaxPos()})
        mask += PropFloatToText(v) + QLatin1Char(',');
    line("Mask", mask);
    return out;
}

void TXQObjDistort::SetPropText(const QString& Key, const QString& Value)
{
    auto real = [&Value]() { return float(PropTextToFloat(Value, 0)); };
    if (ReadMoveKey(Key, Value))
        return;
    if (Key == u"Flip")
        FFlip = PropTextToBool(Value);
    else if (Key == u"LineIncrease")
        // Its range depends on MaxPoint, which may follow: the record reader settles it.
        FDl = uint16_t(std::clamp(PropTextToInt(Value, 1), 1, MaxMaxPoint / 2));
    else if (Key == u"MaxPoint")
        FDMax = int16_t(std::clamp(PropTextToInt(Value, 1), MinMaxPoint, MaxMaxPoint));
    else if (Key == u"Angle")
        FAngle = real();
    else if (Key == u"Skew")
        FSkew = PropTextToBool(Value);
    else if (Key == u"SkewDis")
        FSkewDistance = real();
    else if (Key == u"Link")
        FLinkObjName = Value;
    else if (Key == u"Mask") {
        QStringList items = Value.split(QLatin1Char(','));
        if (!items.isEmpty() && items.last().isEmpty()) items.removeLast(); // the closing ","
        if (items.size() == 4) {
            FMask.SetStartValue(float(PropTextToFloat(items[0], 1)));
            FMask.SetEndValue(float(PropTextToFloat(items[1], 1)));
            FMask.SetMinPos(float(PropTextToFloat(items[2], 0)));
            FMask.SetMaxPos(float(PropTextToFloat(items[3], 1)));
        }
    } else
        TXQObjBase::SetPropText(Key, Value);
}

bool TXQObjDistort::ReadFromStream(QIODevice& f, uint32_t Version)
{
    bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = FColumns ? TXQObjDistortX::DistortXStyle : TXQObjDistortY::DistortYStyle;
    NormalizeLineRange();
    if (ok) {
        const QByteArray bytes = f.read(LineBytes);
        ok = bytes.size() == LineBytes;
        if (ok)
            for (int i = 0; i < LinePointCount; ++i)
                FLine[size_t(i)] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1]) << 8));
    }
    RecalcAmplify();
    ResolveLink();
    UpdateLocalRect();
    return ok;
}

bool TXQObjDistort::Write(QIODevice& f)
{
    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    bool ok = TXQObjBase::Write(buffer);
    for (int i = 0; ok && i < LinePointCount; ++i) ok = WriteLE<int16_t>(buffer, FLine[size_t(i)]);
    buffer.close();
    return ok && WriteBytes(f, record.constData(), record.size());
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjDistort::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    if (SetMoveValue(pn, IValue)) return;
    switch (pn) {
    case pnFlip: FFlip = IValue != 0; break;
    case pnLineIncreasement: SetLineIncreament(RoundInt(IValue)); break;
    case pnMaxPoint: SetMaxLine(RoundInt(IValue)); break;
    case pnAngle: SetAngle(float(IValue)); break;
    case pnSkew: SetSkew(IValue != 0); break;
    case pnSkewDistance: SetSkewDistance(float(IValue)); break;
    case pnLinkWith: SetLinkObject(SValue); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjDistort::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    if (GetMoveValue(pn, v)) {
        Value = v;
        SValue.clear();
        return vkNumber;
    }
    switch (pn) {
    case pnFlip: v = FFlip ? 1 : 0; break;
    case pnLineIncreasement: v = FDl; break;
    case pnMaxPoint: v = FDMax; break;
    case pnAngle: v = FAngle; break;
    case pnSkew: v = FSkew ? 1 : 0; break;
    case pnSkewDistance: v = FSkewDistance; break;
    case pnLinkWith:
        Value = 0;
        SValue = FLinkObjName;
        return vkString;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjDistort::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnDX, pnDY, pnRegionLeft, pnRegionTop, pnRegionRight, pnRegionBottom, pnFlip,
                        pnLineIncreasement, pnMaxPoint, pnAngle, pnSkew, pnSkewDistance, pnLinkWith})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle

void TXQObjDistort::BeforePlay()
{
    TXQObjBase::BeforePlay();
    ResolveLink();
}

void TXQObjDistort::Update()
{
    TXQObjBase::Update();
    ResolveLink();
}

void TXQObjDistort::Changed()
{
    TXQObjBase::Changed();
    RecalcAmplify();
}

void TXQObjDistort::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    if (FParent && FParent->HasDeletedObjects) ResolveLink();
    const float oldX = Fx, oldY = Fy;
    if (FPathMoving) {
        PathStep();
    } else if (FDx != 0 || FDy != 0) {
        Fx += FDx;
        Fy += FDy;
        // The position is not clamped: one outside the region keeps turning back every frame.
        if (FRegion.left() > Fx || Fx > FRegion.right()) FDx = -FDx;
        if (FRegion.top() > Fy || Fy > FRegion.bottom()) FDy = -FDy;
        if (FFlip) {
            FFlipX = FDx > 0 ? 1 : -1;
            FFlipY = FDy > 0 ? 1 : -1;
        }
    }
    FDLine = int16_t(FDLine + FDl);
    if (FDLine > FDMax) FDLine = 0;
    Moved(oldX, oldY, Fx, Fy);
    FParentSetPos = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing

int TXQObjDistort::StripEntry(int i) const
{
    const int period = std::max<int>(FDMax, 1);
    int idx = (i + FDLine) % period;
    if (idx < 0) idx += period;
    return FLine[size_t(idx)];
}

bool TXQObjDistort::Culled(const TXQDibContext* ADib) const
{
    if (FColumns) return Fy + FMaxAmplify > ADib->Height() || FMaxAmplify > Fy + FHeight;
    return Fx + FMaxAmplify > ADib->Width() || FMaxAmplify > Fx + FWidth;
}

void TXQObjDistort::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib || FRendering) return;
    const TFlagScope rendering(FRendering);
    const TDibObject* pic = FramePicture();
    if (!pic || pic->IsEmpty() || Culled(ADib)) return;
    const QImage& src = *pic->Image();

    ADib->BeginScene();
    QPainter* p = ADib->Canvas();
    if (!p) {
        ADib->EndScene();
        return;
    }
    p->save();
    const double w = FWidth, h = FHeight;
    QTransform rot;
    rot.rotate(FAngle);
    QTransform m = QTransform::fromTranslate(-w / 2, -h / 2) * QTransform::fromScale(FFlipX, FFlipY) * rot
        * QTransform::fromTranslate(Fx - FShift.x() + w / 2, Fy - FShift.y() + h / 2);
    // Unturned and unmirrored, the matrix is a plain shift: say so, so that the painter copies the
    // pixels instead of resampling them.
    if (m.m11() == 1 && m.m22() == 1 && m.m12() == 0 && m.m21() == 0 && m.isAffine())
        m = QTransform::fromTranslate(m.dx(), m.dy());
    p->setWorldTransform(m);
    // Filtered sampling only where the pixels do not land on whole pixels: the painter's filtered
    // path costs as much for a strip as for a whole picture.
    const bool wholePixels = m.type() <= QTransform::TxTranslate && m.dx() == std::floor(m.dx())
        && m.dy() == std::floor(m.dy());
    p->setRenderHint(QPainter::SmoothPixmapTransform, !wholePixels);
    const float opacity = float(FTrans) / 100.0f;
    const double t = FSkew ? std::tan(double(FSkewDistance) * std::numbers::pi / 180.0) : 0.0;
    // The buffer scales premultiplied 32-bit pixels, the form every picture of a scene has.
    if (src.format() != QImage::Format_ARGB32_Premultiplied || !DrawStripBuffer(*p, src, opacity, t))
        DrawStrips(*p, src, opacity, t);
    p->restore();
    ADib->EndScene();
}

void TXQObjDistort::DrawStrips(QPainter& P, const QImage& Src, float Opacity, double ShearTan) const
{
    const int count = FColumns ? Src.width() : Src.height();
    const double w = FWidth, h = FHeight;
    for (int i = 0; i < count; ++i) {
        const double d = StripEntry(i);
        const float o = Opacity * FMask.GetValue(float(i) / float(count));
        if (!(o > 0)) continue;
        P.setOpacity(std::min(o, 1.0f));
        if (FColumns) {
            const double x = i, y = d;
            const QPointF at = FSkewOrient == 1 ? QPointF(x, y + ShearTan * (x - w / 2)) : QPointF(x + ShearTan * (y - h / 2), y);
            P.drawImage(at, Src.copy(i, 0, 1, Src.height()));
        } else {
            const double x = d, y = i;
            const QPointF at = FSkewOrient == 1 ? QPointF(x, y + ShearTan * (x - w / 2)) : QPointF(x + ShearTan * (y - h / 2), y);
            P.drawImage(at, Src.copy(0, i, Src.width(), 1));
        }
    }
}

bool TXQObjDistort::DrawStripBuffer(QPainter& P, const QImage& Src, float Opacity, double ShearTan)
{
    const int sw = Src.width(), sh = Src.height();
    const int count = FColumns ? sw : sh;
    // The class's shear moves each strip along its own axis: columns up and down, rows sideways.
    const double shearCentre = (FColumns ? FWidth : FHeight) / 2.0;
    std::vector<int> shift(static_cast<size_t>(count));
    std::vector<uint32_t> factor(static_cast<size_t>(count)); // opacity in 1/256 steps
    int lo = 0, hi = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        shift[size_t(i)] =
            StripEntry(i) + RoundBounded<int>(std::clamp(ShearTan * (i - shearCentre), -MaxShearShift, MaxShearShift));
        const float o = Opacity * FMask.GetValue(float(i) / float(count));
        factor[size_t(i)] = o > 0 ? uint32_t(std::lround(std::min(o, 1.0f) * 256.0f)) : 0;
        if (factor[size_t(i)] == 0) continue; // a skipped strip widens nothing
        lo = any ? std::min(lo, shift[size_t(i)]) : shift[size_t(i)];
        hi = any ? std::max(hi, shift[size_t(i)]) : shift[size_t(i)];
        any = true;
    }
    if (!any) return true;
    const int bw = FColumns ? sw : sw + hi - lo;
    const int bh = FColumns ? sh + hi - lo : sh;
    // A steep shear spreads the strips far apart: drawn one by one rather than through a buffer
    // that would be mostly empty.
    if (int64_t(bw) * bh > 8 * (int64_t(sw) * sh + 4096)) return false;
    P.setOpacity(1);
    QPoint origin;
    if (FColumns) {
        if (QImage* surface = DirectSurface(P, origin)) {
            FStripBuffer = QImage();
            BlendColumnStrips(Src, shift.data(), factor.data(), lo, bh, *surface, origin.x(), origin.y() + lo,
                              ColumnCopyOf(Src, hi - lo));
            return true;
        }
    }
    if (FStripBuffer.width() != bw || FStripBuffer.height() != bh || FStripBuffer.format() != Src.format())
        FStripBuffer = QImage(bw, bh, Src.format());
    if (FStripBuffer.isNull()) return false;

    if (FColumns) {
        FillColumnStrips(Src, shift.data(), factor.data(), lo, FStripBuffer);
    } else {
        const uchar* srcBits = Src.constBits();
        const qsizetype srcStride = Src.bytesPerLine();
        uchar* outBits = FStripBuffer.bits();
        const qsizetype outStride = FStripBuffer.bytesPerLine();
        std::memset(outBits, 0, size_t(outStride) * size_t(bh));
        for (int i = 0; i < sh; ++i) {
            const uint32_t f = factor[size_t(i)];
            if (f == 0) continue;
            const auto* in = reinterpret_cast<const uint32_t*>(srcBits + i * srcStride);
            uint32_t* at = reinterpret_cast<uint32_t*>(outBits + i * outStride) + (shift[size_t(i)] - lo);
            if (f >= 256)
                std::memcpy(at, in, size_t(sw) * sizeof(uint32_t));
            else
                for (int x = 0; x < sw; ++x) at[x] = ScaledPixel(in[x], f);
        }
    }
    P.drawImage(FColumns ? QPointF(0, lo) : QPointF(lo, 0), FStripBuffer);
    return true;
}

namespace {

// Where the columns of a strip buffer come from: pixel x of buffer row r is source pixel x of row
// r + Lo - Shift[x]. Rows are filled one by one, so that reads stay within a band of source rows
// as tall as the wave and writes run straight along the row: a column-by-column copy touches every
// row of the buffer for each column.
class TColumnPlan {
public:
    TColumnPlan(const QImage& Src, const int* Shift, const uint32_t* Factor, int Lo, int Rows)
        : FFactor(Factor), FBits(Src.constBits()), FStride(Src.bytesPerLine()), FHeight(Src.height()),
          FOffset(static_cast<size_t>(Src.width())), FFirst(static_cast<size_t>(Src.width())), FInner1(Rows)
    {
        for (int x = 0; x < Src.width(); ++x) {
            const uint32_t f = Factor[x];
            const uint32_t kind = f == 0 ? 0 : f >= 256 ? 256 : 1;
            if (FRuns.empty() || FRuns.back().Kind != kind)
                FRuns.push_back({x, x + 1, kind});
            else
                FRuns.back().X1 = x + 1;
            FFirst[size_t(x)] = Shift[x] - Lo;
            FOffset[size_t(x)] = qsizetype(Lo - Shift[x]) * FStride + qsizetype(x) * qsizetype(sizeof(uint32_t));
            if (kind == 0) continue;
            FInner0 = std::max(FInner0, FFirst[size_t(x)]);
            FInner1 = std::min(FInner1, FFirst[size_t(x)] + FHeight);
        }
    }

    // Pixels X0 to X1 - 1 of buffer row R into Out[0] to Out[X1 - X0 - 1].
    void FillRow(int R, int X0, int X1, uint32_t* Out) const
    {
        const qsizetype rowAt = qsizetype(R) * FStride;
        const bool inner = R >= FInner0 && R < FInner1;
        for (TRun run : FRuns) {
            run.X0 = std::max(run.X0, X0);
            run.X1 = std::min(run.X1, X1);
            if (run.X0 >= run.X1) continue;
            if (run.Kind == 0) {
                std::memset(Out + (run.X0 - X0), 0, size_t(run.X1 - run.X0) * sizeof(uint32_t));
                continue;
            }
            const bool full = run.Kind == 256;
            if (inner && full) {
                const qsizetype* const off = FOffset.data();
                const uchar* const at = FBits + rowAt; // read only with a column's offset
                for (int x = run.X0; x < run.X1; ++x) Out[x - X0] = *reinterpret_cast<const uint32_t*>(at + off[x]);
                continue;
            }
            for (int x = run.X0; x < run.X1; ++x) {
                const int y = R - FFirst[size_t(x)];
                if (y < 0 || y >= FHeight) {
                    Out[x - X0] = 0;
                    continue;
                }
                const uint32_t px = *reinterpret_cast<const uint32_t*>(FBits + rowAt + FOffset[size_t(x)]);
                Out[x - X0] = full ? px : ScaledPixel(px, FFactor[x]);
            }
        }
    }

    // In tiles of columns, so that the band of source rows one buffer row reads stays in the
    // first-level cache however wide the picture is.
    static constexpr int TileColumns = 128;

private:
    // Columns in runs of one kind (empty, full, faded).
    struct TRun {
        int X0, X1;
        uint32_t Kind; // 0 empty, 256 full, 1 faded
    };
    const uint32_t* FFactor;
    const uchar* FBits;
    qsizetype FStride;
    int FHeight;
    std::vector<TRun> FRuns;
    std::vector<qsizetype> FOffset; // each column's read offset less the buffer row's
    std::vector<int> FFirst;        // the buffer row of each column's first source row
    // The rows where every column with a factor has a source row.
    int FInner0 = 0, FInner1;
};

} // namespace

void TXQObjDistort::FillColumnStrips(const QImage& Src, const int* Shift, const uint32_t* Factor, int Lo, QImage& Out)
{
    const int sw = Src.width(), bh = Out.height();
    const TColumnPlan plan(Src, Shift, Factor, Lo, bh);
    uchar* outBits = Out.bits();
    const qsizetype outStride = Out.bytesPerLine();
    for (int t0 = 0; t0 < sw; t0 += TColumnPlan::TileColumns) {
        const int t1 = std::min(sw, t0 + TColumnPlan::TileColumns);
        for (int r = 0; r < bh; ++r)
            plan.FillRow(r, t0, t1, reinterpret_cast<uint32_t*>(outBits + qsizetype(r) * outStride) + t0);
    }
}

void TXQObjDistort::BlendColumnStrips(const QImage& Src, const int* Shift, const uint32_t* Factor, int Lo, int Rows,
                                      QImage& Dst, int X, int Y, const TColumnCopy* Copy)
{
    const int c0 = std::max(0, -X), c1 = std::min(Src.width(), Dst.width() - X);
    const int r0 = std::max(0, -Y), r1 = std::min(Rows, Dst.height() - Y);
    if (c0 >= c1 || r0 >= r1) return;
    uchar* dstBits = Dst.bits();
    const qsizetype dstStride = Dst.bytesPerLine();
    auto dstAt = [&](int R, int C) { return reinterpret_cast<uint32_t*>(dstBits + qsizetype(R + Y) * dstStride) + X + C; };
    // Blocks of 8 x 8 read from the column copy: columns [c0, cb) of rows [r0, rb).
    int cb = c0, rb = r0;
    if (Copy && Copy->Holds(Src, 0)) {
        const int cols = (c1 - c0) / 8 * 8, rows = (r1 - r0) / 8 * 8;
        const int sh = Src.height(), pad = Copy->Pad();
        std::vector<const uint32_t*> at(static_cast<size_t>(cols));
        // Every read must stay within a column and its pads.
        bool inside = cols > 0 && rows > 0;
        for (int c = 0; c < cols && inside; ++c) {
            const int x = c0 + c;
            const int first = Factor[x] == 0 ? 0 : Shift[x] - Lo; // an empty column reads the clear one
            const int y0 = r0 - first;
            inside = y0 >= -pad && y0 + rows <= sh + pad;
            if (inside) at[size_t(c)] = Copy->Column(Factor[x] == 0 ? Src.width() : x) + y0;
        }
        if (inside && BlendColumnBlocks(dstAt(r0, c0), dstStride / 4, at.data(), Factor + c0, cols, rows)) {
            cb = c0 + cols;
            rb = r0 + rows;
        }
    }
    // The rest row by row, each laid out in a row of its own that stays in the cache and then
    // blended: the surface is read and written in long runs, as the painter's draw of a buffer does.
    const TColumnPlan plan(Src, Shift, Factor, Lo, Rows);
    std::vector<uint32_t> row(static_cast<size_t>(c1 - c0));
    for (int r = r0; r < r1; ++r) {
        const int from = r < rb ? cb : c0;
        if (from >= c1) continue;
        plan.FillRow(r, from, c1, row.data());
        BlendRow(dstAt(r, from), row.data(), c1 - from);
    }
}

bool TXQObjDistort::TColumnCopy::Make(const QImage& Src, int Pad)
{
    Clear();
    const int w = Src.width(), h = Src.height();
    // A copy as large as the picture, kept beside it: not for pictures past 16 MB.
    constexpr int64_t MaxPixels = int64_t(1) << 22;
    if (Src.format() != QImage::Format_ARGB32_Premultiplied || w <= 0 || h <= 0 || Pad < 0
        || (int64_t(w) + 1) * (int64_t(h) + 2 * int64_t(Pad) + 32) > MaxPixels)
        return false;
    // Whole cache lines a column, an odd number of them: the columns one block row reads then
    // fall into every set of the cache, not into a few.
    FStride = (qsizetype(h) + 2 * qsizetype(Pad) + 15) / 16 * 16;
    if (FStride / 16 % 2 == 0) FStride += 16;
    FPixels.assign(size_t(w + 1) * size_t(FStride), 0);
    FKey = Src.cacheKey();
    FWidth = w;
    FHeight = h;
    FPad = Pad;
    // Eight source rows at a time, so that each copied column's run is written in one piece.
    for (int y0 = 0; y0 < h; y0 += 8) {
        const int y1 = std::min(h, y0 + 8);
        const uint32_t* in[8];
        for (int y = y0; y < y1; ++y) in[y - y0] = reinterpret_cast<const uint32_t*>(Src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            uint32_t* out = FPixels.data() + qsizetype(x) * FStride + Pad + y0;
            for (int y = 0; y < y1 - y0; ++y) out[y] = in[y][x];
        }
    }
    return true;
}

bool TXQObjDistort::TColumnCopy::Holds(const QImage& Src, int Pad) const
{
    return !FPixels.empty() && FKey == Src.cacheKey() && FWidth == Src.width() && FHeight == Src.height()
        && FPad >= Pad && Src.format() == QImage::Format_ARGB32_Premultiplied;
}

void TXQObjDistort::TColumnCopy::Clear()
{
    FPixels = {};
    FKey = 0;
    FWidth = FHeight = FPad = 0;
    FStride = 0;
}

const TXQObjDistort::TColumnCopy* TXQObjDistort::ColumnCopyOf(const QImage& Src, int Spread)
{
    const bool again = Src.cacheKey() == FLastPictureKey;
    FLastPictureKey = Src.cacheKey();
    if (FColumnCopy.Holds(Src, Spread)) return &FColumnCopy;
    if (!again) {
        FColumnCopy.Clear();
        return nullptr;
    }
    return FColumnCopy.Make(Src, (Spread + 31) / 32 * 32) ? &FColumnCopy : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Geometry and hit tests

QPointF TXQObjDistort::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalRotatedSkewed(X, Y, *this, FAngle, FSkew, FSkewOrient == 1, FSkewDistance);
}

void TXQObjDistort::UpdateLocalRect()
{
    FLocalRect = RotatedSkewedBounds(*this, FAngle, FSkew, FSkewOrient == 1, FSkewDistance);
}

bool TXQObjDistort::PtInObject(float X, float Y)
{
    const QPointF pt = AbsolutePoint(X, Y);
    return pt.x() >= 0 && pt.x() < FWidth && pt.y() >= 0 && pt.y() < FHeight;
}

bool TXQObjDistort::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// ---------------------------------------------------------------------------------------------

void RegisterDistortYObject()
{
    RegisterSceneObjectKind(TXQObjDistortY::DistortYStyle, SceneObjectKindOf<TXQObjDistortY>("TXQObjDistortY", true));
}

void RegisterDistortXObject()
{
    RegisterSceneObjectKind(TXQObjDistortX::DistortXStyle, SceneObjectKindOf<TXQObjDistortX>("TXQObjDistortX", true));
}

} // namespace pimoli
