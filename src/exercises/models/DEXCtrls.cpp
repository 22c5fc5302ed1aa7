// Multi-frame DEX picture components, the self-drawn glyph button and the painted panel.
#include "exercises/models/DEXCtrls.h"

#include "core/DibFont.h"
#include "core/DibProcs.h"
#include "core/XQContext.h"
#include <QEnterEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// A scale that can divide: anything not above 0 counts as 1.
float SafeScale(float Scale) { return Scale > 0 && std::isfinite(Scale) ? Scale : 1.0f; }

bool HasFrames(const TDibObject* Dib) { return Dib && Dib->FrameCount() > 0; }

QColor ToQColor(TColor Color) { return QColor::fromRgba(ColorToAlphaColor(Color)); }

// Src of Image (pixels) into Dst (painter units), smooth, at AOpacity times the painter's own.
void DrawPicture(QPainter& P, const QImage& Image, const QRectF& Dst, const QRectF& Src, float AOpacity)
{
    if (Image.isNull() || AOpacity <= 0 || Dst.width() <= 0 || Dst.height() <= 0 || Src.width() <= 0
        || Src.height() <= 0)
        return;
    const qreal oldOpacity = P.opacity();
    const bool smooth = P.testRenderHint(QPainter::SmoothPixmapTransform);
    P.setOpacity(oldOpacity * std::min(AOpacity, 1.0f));
    P.setRenderHint(QPainter::SmoothPixmapTransform, true);
    P.drawImage(Dst, Image, Src);
    P.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    P.setOpacity(oldOpacity);
}

QRectF FrameSource(const TDexFrameItem& F)
{
    return QRectF(F.Position.x(), F.Position.y(), F.Size.width(), F.Size.height());
}

// The trimmed frame placed by its offset, every coordinate × K, then moved by (X, Y).
QRectF FrameDestination(const TDexFrameItem& F, float K, float X, float Y)
{
    return QRectF(F.Offset.x() * K + X, F.Offset.y() * K + Y, F.Size.width() * K, F.Size.height() * K);
}

std::unique_ptr<TDibObject> CopyOf(const TDibObject* Source)
{
    if (!Source || Source->IsEmpty())
        return nullptr;
    auto dib = std::make_unique<TDibObject>(false);
    dib->CopyFrom(Source);
    return dib;
}

} // namespace

// ---- TDEXBitmap -------------------------------------------------------------------------------

TDEXBitmap::~TDEXBitmap() = default;

void TDEXBitmap::Take(std::unique_ptr<TDibObject> Dib)
{
    FDib = Dib && !Dib->IsEmpty() ? std::move(Dib) : nullptr;
}

void TDEXBitmap::SetDEX(std::unique_ptr<TDibObject> Value)
{
    Clear();
    Take(std::move(Value));
    Changed();
}

int TDEXBitmap::FrameCount() const { return FDib ? FDib->FrameCount() : 0; }

void TDEXBitmap::SetFrameCount(int Value)
{
    if (FDib && !HasFrames(FDib.get()))
        FFrameCount = Value;
}

int TDEXBitmap::Width() const { return FDib ? RoundInt(FDib->Width() / double(SafeScale(FScale))) : 0; }
int TDEXBitmap::Height() const { return FDib ? RoundInt(FDib->Height() / double(SafeScale(FScale))) : 0; }
int TDEXBitmap::FrameWidth() const { return FDib ? FDib->FrameWidth() : 0; }
int TDEXBitmap::FrameHeight() const { return FDib ? FDib->FrameHeight() : 0; }

void TDEXBitmap::Clear() { FDib.reset(); }

void TDEXBitmap::Assign(const TDEXBitmap* Source)
{
    if (!Source)
        return;
    // Copied before clearing, so that assigning a bitmap to itself keeps its picture.
    std::unique_ptr<TDibObject> copy = CopyOf(Source->FDib.get());
    Clear();
    Take(std::move(copy));
    Changed();
}

void TDEXBitmap::AssignDib(const TDibObject* Value)
{
    std::unique_ptr<TDibObject> copy = CopyOf(Value);
    Clear();
    Take(std::move(copy));
    Changed();
}

bool TDEXBitmap::LoadFromStream(QIODevice& Stream)
{
    Clear();
    auto dib = std::make_unique<TDibObject>(false);
    if (dib->LoadFromStream(Stream))
        Take(std::move(dib));
    Changed();
    return !Empty();
}

void TDEXBitmap::SaveToStream(QIODevice& Stream) const
{
    if (FDib)
        FDib->SaveDibExToStream(Stream, 100);
}

bool TDEXBitmap::LoadFromFile(const QString& Filename)
{
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        Changed();
        return false;
    }
    return LoadFromStream(file);
}

bool TDEXBitmap::SaveToFile(const QString& Filename) const
{
    QFile file(Filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    SaveToStream(file);
    return FDib && file.size() > 0;
}

bool TDEXBitmap::LoadFromAnyFile(const QString& Filename)
{
    Clear();
    auto dib = std::make_unique<TDibObject>(false);
    if (dib->LoadFromFile(Filename))
        Take(std::move(dib));
    Changed();
    return !Empty();
}

bool TDEXBitmap::LoadFromLib(const QString& ALib, int ID)
{
    Clear();
    TKQZResourceFile res(ALib);
    if (res.IsValid())
        Take(res.GetDibObject(ID));
    Changed();
    return !Empty();
}

bool TDEXBitmap::LoadFromResource(TKQZResourceFile* ARes, int ID)
{
    Clear();
    if (ARes)
        Take(ARes->GetDibObject(ID));
    Changed();
    return !Empty();
}

bool TDEXBitmap::MakeFromFiles(const QStringList& FileList)
{
    Clear();
    auto dib = std::make_unique<TDibObject>(false);
    dib->MakeFramesFromFiles(FileList);
    Take(std::move(dib));
    Changed();
    return !Empty();
}

bool TDEXBitmap::Add(const TDibObject* b)
{
    if (!FDib || !b || b->IsEmpty())
        return false;
    const int oldWidth = FDib->Width();
    FDib->ResizeTo(oldWidth + b->Width(), FDib->Height());
    if (FDib->IsEmpty())
        return false;
    {
        QPainter p(FDib->Image());
        p.drawImage(QPoint(oldWidth, 0), *b->Image());
    }
    FDib->CreateAlphaBuffer();
    Changed();
    return true;
}

bool TDEXBitmap::Reduce(int AWidth)
{
    if (!FDib || AWidth < 0 || FDib->Width() < AWidth)
        return false;
    FDib->ResizeTo(FDib->Width() - AWidth, FDib->Height());
    if (FDib->IsEmpty())
        FDib.reset();
    Changed();
    return true;
}

TDexFrameItem* TDEXBitmap::GetFrameItem(int Index) const { return FDib ? FDib->GetFrameInfo(Index) : nullptr; }

int TDEXBitmap::GetAlphaValue(float X, float Y) const
{
    if (!FDib)
        return 0;
    return FDib->AlphaAt(RoundInt(double(X) * FScale), RoundInt(double(Y) * FScale));
}

void TDEXBitmap::Draw(QPainter& ACanvas, float X, float Y) const { DrawMerge(ACanvas, X, Y, 100); }

void TDEXBitmap::DrawMerge(QPainter& ACanvas, float X, float Y, int AMerge) const
{
    if (!FDib || !FDib->Image())
        return;
    const float s = SafeScale(FScale);
    DrawPicture(ACanvas, *FDib->Image(), QRectF(X, Y, FDib->Width() / s, FDib->Height() / s),
                QRectF(0, 0, FDib->Width(), FDib->Height()), AMerge / 100.0f);
}

void TDEXBitmap::StretchDraw(QPainter& ACanvas, const QRectF& Rt) const
{
    if (!FDib || !FDib->Image())
        return;
    DrawPicture(ACanvas, *FDib->Image(), Rt, QRectF(0, 0, FDib->Width(), FDib->Height()), 1.0f);
}

void TDEXBitmap::DrawFrame(QPainter& ACanvas, float X, float Y, int Index, float AOpacity, float Scale) const
{
    if (Index < 0 || Index >= FFrameCount)
        Index = 0;
    if (!FDib || !FDib->Image())
        return;
    const QImage& img = *FDib->Image();
    if (HasFrames(FDib.get())) {
        const TDexFrameItem* f = FDib->GetFrameInfo(Index);
        if (!f)
            return;
        DrawPicture(ACanvas, img, FrameDestination(*f, Scale / SafeScale(FScale), X * Scale, Y * Scale),
                    FrameSource(*f), AOpacity);
        return;
    }
    const float k = Scale / SafeScale(FScale);
    DrawPicture(ACanvas, img, QRectF(X * Scale, Y * Scale, FDib->Width() * k, FDib->Height() * k),
                QRectF(0, 0, FDib->Width(), FDib->Height()), AOpacity);
}

void TDEXBitmap::DrawFrameAbsolute(QPainter& ACanvas, const QPointF& Pt, int Index, float AOpacity,
                                   float AScale) const
{
    if (Index < 0 || Index >= FFrameCount || !FDib || !FDib->Image())
        return;
    const TDexFrameItem* f = FDib->GetFrameInfo(Index);
    if (!f)
        return;
    const float k = AScale / SafeScale(FScale);
    DrawPicture(ACanvas, *FDib->Image(),
                QRectF(Pt.x() * k, Pt.y() * k, f->Size.width() * k, f->Size.height() * k), FrameSource(*f),
                AOpacity);
}

void TDEXBitmap::Changed()
{
    FFrameCount = FrameCount();
    if (OnChanged)
        OnChanged(this);
}

// ---- TDEXImage --------------------------------------------------------------------------------

TDEXImage::TDEXImage(QObject* AOwner) : QObject(AOwner), FBitmap(std::make_unique<TDEXBitmap>())
{
    FBitmap->OnChanged = [this](TObject*) { BitmapChanged(); };
}

TDEXImage::~TDEXImage()
{
    FBitmap->OnChanged = nullptr;
}

void TDEXImage::SetDEXBitmap(const TDEXBitmap* Value)
{
    FBitmap->Assign(Value);
    Changed();
}

void TDEXImage::SetCount(int Value)
{
    const int frames = FBitmap->FrameCount();
    if (frames > 0) {
        FNum = frames;
        return;
    }
    Value = std::max(Value, 1);
    if (Value != FNum) {
        FNum = Value;
        Changed();
    }
}

void TDEXImage::SetScale(float Value)
{
    if (Value != FScale) {
        FScale = Value;
        FBitmap->SetScale(Value);
    }
}

int TDEXImage::Width() const
{
    if (IsEmpty())
        return 0;
    if (FBitmap->FrameCount() > 0)
        return RoundInt(FrameWidth());
    return FBitmap->Width() / std::max(FNum, 1);
}

int TDEXImage::Height() const
{
    if (IsEmpty())
        return 0;
    if (FBitmap->FrameCount() > 0)
        return RoundInt(FrameHeight());
    return FBitmap->Height();
}

float TDEXImage::FrameWidth() const { return FBitmap->FrameWidth() / SafeScale(FScale); }
float TDEXImage::FrameHeight() const { return FBitmap->FrameHeight() / SafeScale(FScale); }

void TDEXImage::AssignDib(const TDibObject* Value)
{
    FBitmap->AssignDib(Value);
    Changed();
}

std::unique_ptr<QImage> TDEXImage::CreateNewBitmap() const
{
    const TDibObject* dib = FBitmap->DEX();
    if (!dib || !dib->Image())
        return nullptr;
    return std::make_unique<QImage>(dib->Image()->copy());
}

void TDEXImage::Draw(QPainter& ACanvas, float X, float Y, int Index) const { Draw(ACanvas, X, Y, Index, 1.0f, 1.0f); }

void TDEXImage::Draw(QPainter& ACanvas, float X, float Y, int Index, float AOpacity, float Scale) const
{
    const TDibObject* dib = FBitmap->DEX();
    if (Index < 0 || Index >= FNum || !dib || !dib->Image())
        return;
    if (HasFrames(dib)) {
        const TDexFrameItem* f = dib->GetFrameInfo(Index);
        if (!f)
            return;
        DrawPicture(ACanvas, *dib->Image(), FrameDestination(*f, Scale / SafeScale(FScale), X * Scale, Y * Scale),
                    FrameSource(*f), AOpacity);
        return;
    }
    const float w = float(Width()), h = float(Height()), s = FScale;
    DrawPicture(ACanvas, *dib->Image(), QRectF(X * Scale, Y * Scale, w * Scale, h * Scale),
                QRectF(Index * w * s, 0, w * s, h * s), AOpacity);
}

void TDEXImage::DrawInRect(QPainter& ACanvas, const QRectF& Rt, int AOpacity, int Index, int AFlipX,
                           int AFlipY) const
{
    const TDibObject* dib = FBitmap->DEX();
    if (Index < 0 || Index >= FNum || !dib || !dib->Image())
        return;
    QRectF src, dst;
    if (HasFrames(dib)) {
        const TDexFrameItem* f = dib->GetFrameInfo(Index);
        if (!f || f->OriginSize.width() <= 0 || f->OriginSize.height() <= 0)
            return;
        const double kx = Rt.width() / f->OriginSize.width();
        const double ky = Rt.height() / f->OriginSize.height();
        src = FrameSource(*f);
        dst = QRectF(Rt.left() + f->Offset.x() * kx, Rt.top() + f->Offset.y() * ky, f->Size.width() * kx,
                     f->Size.height() * ky);
    } else {
        const float w = float(Width()), h = float(Height()), s = FScale;
        src = QRectF(w * Index * s, 0, w * s, h * s);
        dst = Rt;
    }
    const qreal fx = AFlipX <= 0 ? -1 : 1;
    const qreal fy = AFlipY <= 0 ? -1 : 1;
    const bool mirrored = fx < 0 || fy < 0;
    QTransform saved;
    if (mirrored) {
        saved = ACanvas.transform();
        const QPointF c = Rt.center();
        ACanvas.translate(c);
        ACanvas.scale(fx, fy);
        ACanvas.translate(-c);
    }
    DrawPicture(ACanvas, *dib->Image(), dst, src, AOpacity / 100.0f);
    if (mirrored)
        ACanvas.setTransform(saved);
}

void TDEXImage::DrawEx(QPainter& ACanvas, float X, float Y, float dx, float dy, int Index) const
{
    DrawMergeEx(ACanvas, X, Y, 100, dx, dy, Index);
}

void TDEXImage::DrawMergeEx(QPainter& ACanvas, float X, float Y, int AMerge, float dx, float dy, int Index) const
{
    if (Index < 0 || Index >= FNum || IsEmpty())
        return;
    const QPointF c(X + Width() / 2.0, Y + Height() / 2.0);
    const QTransform saved = ACanvas.transform();
    ACanvas.translate(c);
    ACanvas.scale(dx, dy);
    ACanvas.translate(-c);
    Draw(ACanvas, X, Y, Index, AMerge / 100.0f, 1.0f);
    ACanvas.setTransform(saved);
}

void TDEXImage::DrawOnContext(TXQDibContext* Context, float X, float Y, int AMerge, float dx, float dy,
                              int Index) const
{
    if (!Context || Index < 0 || Index >= FNum || IsEmpty())
        return;
    const int w = Width(), h = Height();
    Context->DrawDib(FBitmap->DEX(), QPointF(X, Y), QPointF(double(Index) * w, 0), QSizeF(w, h), QPointF(dx, dy),
                     uint16_t(std::clamp(AMerge, 0, 65535)));
}

void TDEXImage::Add(const TDibObject* DEX)
{
    if (!FBitmap->Add(DEX))
        return;
    const int frames = FBitmap->FrameCount();
    FNum = frames > 0 ? frames : FNum + 1;
    Changed();
}

void TDEXImage::Remove(int Num)
{
    const TDibObject* dib = FBitmap->DEX();
    if (!dib || Num < 0)
        return;
    // The cell width in the picture's own pixels, so that scaled strips lose whole cells.
    const int64_t cut = int64_t(Num) * (dib->Width() / std::max(FNum, 1));
    if (cut > dib->Width() || !FBitmap->Reduce(int(cut)))
        return;
    const int frames = FBitmap->FrameCount();
    FNum = frames > 0 ? frames : std::max(FNum - Num, 1);
    Changed();
}

int TDEXImage::Subscribe(TDexImageListener Listener)
{
    const int id = FNextListener++;
    FListeners.emplace_back(id, std::move(Listener));
    return id;
}

void TDEXImage::Unsubscribe(int Id)
{
    std::erase_if(FListeners, [Id](const auto& l) { return l.first == Id; });
}

void TDEXImage::Changed()
{
    // A listener may subscribe or unsubscribe while it is told; each one still subscribed hears it.
    const auto listeners = FListeners;
    for (const auto& [id, listener] : listeners) {
        const bool still = std::any_of(FListeners.begin(), FListeners.end(),
                                       [id = id](const auto& l) { return l.first == id; });
        if (still && listener)
            listener(this);
    }
    if (OnChanged)
        OnChanged(this);
}

void TDEXImage::BitmapChanged()
{
    if (FBitmap->FrameCount() > 0)
        SetCount(FBitmap->FrameCount());
    Changed();
}

// ---- shapes -----------------------------------------------------------------------------------

namespace {

// The corners in clockwise order from the top-left, each with where its curve meets the edge
// before it (In) and after it (Out).
struct TCornerGeometry {
    TCorner Flag;
    QPointF Corner, In, Out;
    QRectF RoundBox;  // the quarter ellipse of a Round corner
    qreal RoundStart; // degrees, Qt's counter-clockwise convention; sweep -90
    QRectF InnerBox;  // the ellipse about the corner point of an InnerRound corner
    qreal InnerStart; // sweep +90
};

std::array<TCornerGeometry, 4> CornerGeometry(const QRectF& R, qreal x, qreal y)
{
    const qreal l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
    return {{
        {crTopLeft, {l, t}, {l, t + y}, {l + x, t}, {l, t, 2 * x, 2 * y}, 180, {l - x, t - y, 2 * x, 2 * y}, 270},
        {crTopRight, {r, t}, {r - x, t}, {r, t + y}, {r - 2 * x, t, 2 * x, 2 * y}, 90,
         {r - x, t - y, 2 * x, 2 * y}, 180},
        {crBottomRight, {r, b}, {r, b - y}, {r - x, b}, {r - 2 * x, b - 2 * y, 2 * x, 2 * y}, 0,
         {r - x, b - y, 2 * x, 2 * y}, 90},
        {crBottomLeft, {l, b}, {l + x, b}, {l, b - y}, {l, b - 2 * y, 2 * x, 2 * y}, 270,
         {l - x, b - y, 2 * x, 2 * y}, 0},
    }};
}

// From the corner's In point (the path is there) to its Out point.
void AppendCorner(QPainterPath& Path, const TCornerGeometry& C, TCornerType Type)
{
    switch (Type) {
    case TCornerType::Round:
        Path.arcTo(C.RoundBox, C.RoundStart, -90);
        break;
    case TCornerType::Bevel:
        Path.lineTo(C.Out);
        break;
    case TCornerType::InnerRound:
        Path.arcTo(C.InnerBox, C.InnerStart, 90);
        break;
    case TCornerType::InnerLine:
        Path.lineTo(C.In + C.Out - C.Corner);
        Path.lineTo(C.Out);
        break;
    }
}

void ClampRadii(const QRectF& R, float XRadius, float YRadius, qreal& x, qreal& y)
{
    x = std::min<qreal>(XRadius, R.width() / 2);
    y = std::min<qreal>(YRadius, R.height() / 2);
}

} // namespace

QPainterPath ShapeRectPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners, TCornerType CornerType)
{
    QPainterPath path;
    qreal x, y;
    ClampRadii(R, XRadius, YRadius, x, y);
    if (x <= 0 || y <= 0 || !Corners) {
        path.addRect(R);
        return path;
    }
    const auto corners = CornerGeometry(R, x, y);
    const TCornerGeometry& first = corners[0];
    path.moveTo(((Corners & first.Flag) != 0) ? first.Out : first.Corner);
    for (int i = 1; i <= 4; ++i) {
        const TCornerGeometry& c = corners[size_t(i % 4)];
        if (((Corners & c.Flag) != 0)) {
            path.lineTo(c.In);
            AppendCorner(path, c, CornerType);
        } else {
            path.lineTo(c.Corner);
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath ShapeSidesPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners, TCornerType CornerType,
                            TSides Sides)
{
    if (Sides == AllSides)
        return ShapeRectPath(R, XRadius, YRadius, Corners, CornerType);
    QPainterPath path;
    if (!Sides)
        return path;
    qreal x, y;
    ClampRadii(R, XRadius, YRadius, x, y);
    const bool shaped = x > 0 && y > 0;
    const auto corners = CornerGeometry(R, x, y);
    // Side i runs from corner i to corner i + 1.
    const TSide sides[4] = {sdTop, sdRight, sdBottom, sdLeft};
    auto has = [&](int i) { return ((Sides & sides[i % 4]) != 0); };
    auto curved = [&](int i) { return shaped && ((Corners & corners[size_t(i % 4)].Flag) != 0); };
    int start = 0;
    while (has(start + 3) || !has(start)) // a side whose predecessor is not drawn
        ++start;
    for (int k = 0; k < 4; ++k) {
        const int i = (start + k) % 4;
        if (!has(i))
            continue;
        if (!has(i + 3))
            path.moveTo(curved(i) ? corners[size_t(i)].Out : corners[size_t(i)].Corner);
        const TCornerGeometry& next = corners[size_t((i + 1) % 4)];
        path.lineTo(curved(i + 1) ? next.In : next.Corner);
        if (has(i + 1) && curved(i + 1))
            AppendCorner(path, next, CornerType);
    }
    return path;
}

// ---- TAdvPanel --------------------------------------------------------------------------------

TAdvPanel::TAdvPanel(QWidget* AOwner)
    : QWidget(AOwner), FStroke(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin)
{
}

void TAdvPanel::SetFill(const QBrush& Value)
{
    FFill = Value;
    update();
}

void TAdvPanel::SetStroke(const QPen& Value)
{
    FStroke = Value;
    StrokeChanged();
}

void TAdvPanel::StrokeChanged()
{
    if (!FPreparing)
        update();
}

void TAdvPanel::SetXRadius(float Value)
{
    FXRadius = Value;
    update();
}

void TAdvPanel::SetYRadius(float Value)
{
    FYRadius = Value;
    update();
}

void TAdvPanel::SetCorners(TCorners Value)
{
    FCorners = Value;
    update();
}

void TAdvPanel::SetCornerType(TCornerType Value)
{
    FCornerType = Value;
    update();
}

void TAdvPanel::SetSides(TSides Value)
{
    FSides = Value;
    update();
}

void TAdvPanel::SetOpacity(float Value)
{
    FOpacity = std::clamp(Value, 0.0f, 1.0f);
    // The effect fades the children with the panel, as the opacity of a container does.
    if (FOpacity >= 1.0f) {
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(FOpacity);
    }
    update();
}

void TAdvPanel::SetHitTest(bool Value)
{
    FHitTest = Value;
    setAttribute(Qt::WA_TransparentForMouseEvents, !Value);
}

QRectF TAdvPanel::ShapeRect() const
{
    QRectF r(rect());
    if (FStroke.style() != Qt::NoPen) {
        const qreal half = FStroke.widthF() / 2;
        r.adjust(half, half, -half, -half);
    }
    return r;
}

void TAdvPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (OnPaint) {
        OnPaint(this, p, QRectF(rect()));
        return;
    }
    if (FFill.style() == Qt::TexturePattern && !FFill.textureImage().isNull())
        DoDefaultPaint(p);
    else
        PaintShape(p, false);
}

void TAdvPanel::DoDefaultPaint(QPainter& ACanvas)
{
    FPreparing = true;
    PaintShape(ACanvas, true);
    FPreparing = false;
}

void TAdvPanel::PaintShape(QPainter& P, bool Tiled)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shape = ShapeRect();
    QRectF fillRect = shape;
    if (FSides != AllSides) {
        // The fill reaches the panel's edge on the sides that carry no stroke.
        const qreal off = shape.left();
        if (!(FSides & sdTop)) fillRect.setTop(fillRect.top() - off);
        if (!(FSides & sdLeft)) fillRect.setLeft(fillRect.left() - off);
        if (!(FSides & sdBottom)) fillRect.setBottom(fillRect.bottom() + off);
        if (!(FSides & sdRight)) fillRect.setRight(fillRect.right() + off);
    }
    if (Tiled) {
        // Tiles at their own size in a grid from the local origin, cut at the rectangle.
        P.setBrushOrigin(0, 0);
        P.fillRect(fillRect, QBrush(FFill.textureImage()));
    } else if (FFill.style() != Qt::NoBrush) {
        P.fillPath(ShapeRectPath(fillRect, FXRadius, FYRadius, FCorners, FCornerType), FFill);
    }
    if (FStroke.style() != Qt::NoPen && FSides)
        P.strokePath(ShapeSidesPath(shape, FXRadius, FYRadius, FCorners, FCornerType, FSides), FStroke);
    P.restore();
}

void TAdvPanel::mousePressEvent(QMouseEvent* Event)
{
    if (FHitTest)
        Event->accept();
    else
        Event->ignore();
}

void TAdvPanel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (FHitTest)
        Event->accept();
    else
        Event->ignore();
}

// ---- TDexButtonColorSettings ------------------------------------------------------------------

void TDexButtonColorSettings::Set(TColor& Field, TColor Value)
{
    if (Field == Value)
        return;
    Field = Value;
    if (OnChanged)
        OnChanged(this);
}

void TDexButtonColorSettings::Assign(const TDexButtonColorSettings& Source)
{
    if (&Source == this)
        return;
    FBackColor = Source.FBackColor;
    FOutlineColor = Source.FOutlineColor;
    FHighlightColor = Source.FHighlightColor;
    FHighOutlineColor = Source.FHighOutlineColor;
    FNormalColor = Source.FNormalColor;
    FPressedColor = Source.FPressedColor;
    FHotColor = Source.FHotColor;
    FDisableColor = Source.FDisableColor;
    if (OnChanged)
        OnChanged(this);
}

// ---- TDexButton -------------------------------------------------------------------------------

TDexButton::TDexButton(QWidget* AOwner)
    : QAbstractButton(AOwner), FColors(std::make_unique<TDexButtonColorSettings>()),
      FBitmap(std::make_unique<TDEXBitmap>())
{
    FColors->OnChanged = [this](TObject*) { Refresh(); };
    FBitmap->OnChanged = [this](TObject*) { GlyphChanged(); };
    setFocusPolicy(Qt::NoFocus);
    setText(QString());
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    resize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

TDexButton::~TDexButton()
{
    FEnableBitmapChanged = false;
    LinkImage(nullptr);
    FBitmap->OnChanged = nullptr;
    FColors->OnChanged = nullptr;
    ReleaseDibFont();
}

void TDexButton::Refresh()
{
    for (QImage& img : FStatePictures)
        img = QImage();
    update();
}

void TDexButton::ReleaseResources()
{
    const bool enabled = FEnableBitmapChanged;
    FEnableBitmapChanged = false;
    FBitmap->Clear();
    for (QImage& img : FStatePictures)
        img = QImage();
    FEnableBitmapChanged = enabled;
}

void TDexButton::ReleaseDibFont()
{
    if (FDibFont && DibFontManager)
        DibFontManager->DeleteFont(FDibFont);
    FDibFont = nullptr;
}

void TDexButton::SetGlyphScale(float Value)
{
    Value = std::clamp(Value, 1.0f, 5.0f);
    if (Value == FDexScale)
        return;
    FDexScale = Value;
    FBitmap->SetScale(Value);
    GlyphChanged();
}

void TDexButton::SetContentScale(float Value)
{
    if (Value > 0 && Value != FContentScale) {
        FContentScale = Value;
        Refresh();
    }
}

void TDexButton::SetOutlineWidth(int Value)
{
    Value = std::clamp(Value, 1, 6);
    if (Value != FLineWidth) {
        FLineWidth = Value;
        Refresh();
    }
}

void TDexButton::SetFill(bool Value)
{
    if (Value != FFill) {
        FFill = Value;
        Refresh();
    }
}

void TDexButton::SetOutline(bool Value)
{
    if (Value != FHasOutline) {
        FHasOutline = Value;
        Refresh();
    }
}

void TDexButton::SetCircleShape(bool Value)
{
    if (Value == FCircle)
        return;
    FCircle = Value;
    if (Value) {
        const int side = std::min(width(), height());
        resize(side, side);
    }
    Refresh();
}

void TDexButton::SetXRadius(float Value)
{
    if (std::fabs(Value - FXRadius) > 0.0001f) {
        FXRadius = Value;
        Refresh();
    }
}

void TDexButton::SetYRadius(float Value)
{
    if (std::fabs(Value - FYRadius) > 0.0001f) {
        FYRadius = Value;
        Refresh();
    }
}

void TDexButton::SetCorners(TCorners Value)
{
    if (Value != FCorners) {
        FCorners = Value;
        Refresh();
    }
}

void TDexButton::SetCornerType(TCornerType Value)
{
    if (Value != FCornerType) {
        FCornerType = Value;
        Refresh();
    }
}

void TDexButton::LinkImage(TDEXImage* Value)
{
    if (FImage) {
        FImage->Unsubscribe(FImageListener);
        disconnect(FImageGone);
    }
    FImage = Value;
    FImageListener = 0;
    if (Value) {
        FImageListener = Value->Subscribe([this](TDEXImage* Sender) { ImageMessage(Sender); });
        // The image may be destroyed by its owner at any time: the link is dropped then.
        FImageGone = connect(Value, &QObject::destroyed, this, [this] {
            FImage = nullptr;
            FImageListener = 0;
            Refresh();
        });
    }
}

void TDexButton::SetImage(TDEXImage* Value)
{
    LinkImage(Value);
    FBitmap->Clear();
    if (Value) {
        FNumGlyph = std::max(Value->Count(), 1);
        if (Value->Scale() != 1.0f) {
            FDexScale = std::clamp(Value->Scale(), 1.0f, 5.0f);
            FBitmap->SetScale(FDexScale);
        }
    }
    GlyphChanged();
}

void TDexButton::ImageMessage(TDEXImage* Sender)
{
    if (Sender && Sender == FImage)
        GlyphChanged();
}

void TDexButton::SetGlyphCount(int Value)
{
    const int frames = FBitmap->FrameCount();
    if (frames > 0) {
        FNumGlyph = frames;
        return;
    }
    Value = std::max(Value, 1);
    if (Value != FNumGlyph) {
        FNumGlyph = Value;
        GlyphChanged();
    }
}

void TDexButton::SetAlignment(TButtonTextAlign Value)
{
    if (Value != FAlign) {
        FAlign = Value;
        Refresh();
    }
}

void TDexButton::SetGlyphMargin(int Value)
{
    Value = std::max(Value, 0);
    if (Value != FMargin) {
        FMargin = Value;
        Refresh();
    }
}

void TDexButton::SetGlyphLayout(TPicButtonLayout Value)
{
    if (Value != FLayout) {
        FLayout = Value;
        Refresh();
    }
}

void TDexButton::SetOwnerDraw(bool Value)
{
    if (Value != FOwnerDraw) {
        FOwnerDraw = Value;
        Refresh();
    }
}

void TDexButton::SetUseDibFont(bool Value)
{
    if (Value != FUseDibFont) {
        FUseDibFont = Value;
        ReleaseDibFont();
        Refresh();
    }
}

void TDexButton::SetTextOpacity(float Value)
{
    if (Value != FFontOpacity) {
        FFontOpacity = Value;
        Refresh();
    }
}

void TDexButton::SetDisabledOpacity(float Value)
{
    if (Value != FDisabledOpacity) {
        FDisabledOpacity = Value;
        Refresh();
    }
}

void TDexButton::SetOpacity(float Value)
{
    FOpacity = std::clamp(Value, 0.0f, 1.0f);
    update();
}

float TDexButton::FontSize() const
{
    const QFont f = font();
    return f.pixelSize() > 0 ? float(f.pixelSize()) : float(f.pointSizeF());
}

void TDexButton::SetFontSize(float Value)
{
    QFont f = font();
    f.setPixelSize(std::max(1, RoundInt(Value)));
    setFont(f);
}

void TDexButton::SetIsPressed(bool Value)
{
    if (isCheckable())
        setChecked(Value);
    else
        setDown(Value);
    update();
}

uint8_t TDexButton::State() const
{
    if (!isEnabled())
        return dbsDisabled;
    if (IsPressed())
        return dbsPressed;
    if (FMouseOver && FHotTrack)
        return dbsHot;
    return dbsNormal;
}

int TDexButton::GlyphFrameOfState(uint8_t AState, int ACount)
{
    static constexpr int three[4] = {0, 1, 2, 0};
    static constexpr int two[4] = {0, 1, 1, 0};
    AState &= 3;
    if (ACount > 3)
        return AState;
    if (ACount == 3)
        return three[AState];
    if (ACount == 2)
        return two[AState];
    return 0;
}

QSizeF TDexButton::GlyphSize() const
{
    if (!FBitmap->Empty()) {
        if (FBitmap->FrameCount() > 0)
            return QSizeF(FBitmap->FrameWidth() / FDexScale, FBitmap->FrameHeight() / FDexScale);
        return QSizeF(FBitmap->Width() / std::max(FNumGlyph, 1), FBitmap->Height());
    }
    if (FImage)
        return QSizeF(FImage->Width(), FImage->Height());
    return QSizeF(0, 0);
}

const TDEXBitmap* TDexButton::SourcePicture() const
{
    if (!FBitmap->Empty())
        return FBitmap.get();
    if (FImage && !FImage->IsEmpty())
        return FImage->DEXBitmap();
    return nullptr;
}

void TDexButton::GlyphChanged()
{
    if (!FEnableBitmapChanged)
        return;
    bool sized = false;
    if (FBitmap->Empty()) {
        if (FImage && !FImage->IsEmpty()) {
            FNumGlyph = std::max(FImage->Count(), 1);
            sized = true;
        }
    } else {
        // A sheet counts its frames; a strip keeps the cell count it was given.
        if (FBitmap->FrameCount() > 0)
            FNumGlyph = FBitmap->FrameCount();
        sized = true;
    }
    if (sized && FLayout == TPicButtonLayout::blTwoPic) {
        const QSizeF g = GlyphSize();
        resize(std::max(0, RoundInt(g.width())), std::max(0, RoundInt(g.height())));
    }
    Refresh();
}

void TDexButton::DrawGlyph(QPainter& P, const TDEXBitmap& Pic, int Frame, float X, float Y, float Scale,
                           float AOpacity) const
{
    const TDibObject* dib = Pic.DEX();
    if (!dib || !dib->Image())
        return;
    // The glyph's picture is read at GlyphScale device pixels per unit, a linked image's too.
    if (dib->FrameCount() > 0) {
        const TDexFrameItem* f = dib->GetFrameInfo(Frame >= 0 && Frame < dib->FrameCount() ? Frame : 0);
        if (!f)
            return;
        DrawPicture(P, *dib->Image(), FrameDestination(*f, Scale / FDexScale, X * Scale, Y * Scale),
                    FrameSource(*f), AOpacity);
        return;
    }
    const int cell = dib->Width() / std::max(FNumGlyph, 1);
    const float k = Scale / FDexScale;
    DrawPicture(P, *dib->Image(), QRectF(X * Scale, Y * Scale, cell * k, dib->Height() * k),
                QRectF(double(Frame) * cell, 0, cell, dib->Height()), AOpacity);
}

void TDexButton::DrawBackground(QPainter& P, uint8_t AState) const
{
    const float cs = FContentScale;
    const QRectF r(0, 0, width() * cs, height() * cs);
    const bool high = AState == dbsPressed || AState == dbsHot;
    const QColor fill = ToQColor(high ? FColors->HighlightColor() : FColors->BackColor());
    const QColor line = ToQColor(high ? FColors->HighOutlineColor() : FColors->OutlineColor());
    const bool doFill = FFill || high;
    const qreal lw = FLineWidth * cs;
    const QPen pen(line, lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (!FCircle) {
        const QRectF shape = FHasOutline ? r.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2) : r;
        const QPainterPath path = ShapeRectPath(shape, FXRadius * cs, FYRadius * cs, FCorners, FCornerType);
        if (doFill)
            P.fillPath(path, fill);
        if (FHasOutline)
            P.strokePath(path, pen);
        return;
    }
    const qreal side = std::min(r.width(), r.height());
    const QRectF square(0, 0, side, side);
    if (doFill) {
        P.setPen(Qt::NoPen);
        P.setBrush(fill);
        P.drawEllipse(square);
    }
    if (FHasOutline) {
        P.setBrush(Qt::NoBrush);
        P.setPen(pen);
        P.drawEllipse(square.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2));
    }
}

namespace {

TDibFontDrawTextOptions DibOptions(int Flags)
{
    TDibFontDrawTextOptions o;
    if (Flags & Qt::AlignLeft) o = o + dtoLeft;
    if (Flags & Qt::AlignHCenter) o = o + dtoCenter;
    if (Flags & Qt::AlignRight) o = o + dtoRight;
    if (Flags & Qt::AlignTop) o = o + dtoTop;
    if (Flags & Qt::AlignVCenter) o = o + dtoVCenter;
    if (Flags & Qt::AlignBottom) o = o + dtoBottom;
    if (Flags & Qt::TextWordWrap) o = o + dtoWordBreak;
    return o;
}

} // namespace

void TDexButton::DrawCaption(QPainter& P, uint8_t AState, QRectF Rt, float GlyphHeight)
{
    const QString caption = text();
    const bool pressed = AState == dbsPressed;
    TColor color = FColors->TextNormal();
    if (AState == dbsPressed) color = FColors->TextPressed();
    else if (AState == dbsHot) color = FColors->TextHot();
    else if (AState == dbsDisabled) color = FColors->TextDisabled();

    int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    bool centreVertically = false;
    if (FCircle) {
        const qreal side = std::min(width(), height());
        Rt = QRectF(0, 0, side, side).adjusted(2, 2, -2, -2);
        if (pressed)
            Rt.translate(2, 2);
    } else {
        Rt.adjust(2, 2, -2, -2);
        if (pressed)
            Rt.translate(1, 1);
        switch (FLayout) {
        case TPicButtonLayout::blLeft:
        case TPicButtonLayout::blRight:
            flags = Qt::AlignLeft | Qt::AlignVCenter;
            break;
        case TPicButtonLayout::blTop:
        case TPicButtonLayout::blBottom:
            flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
            centreVertically = GlyphHeight == 0;
            break;
        case TPicButtonLayout::blWrapLeft:
        case TPicButtonLayout::blWrapRight:
            flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
            centreVertically = true;
            break;
        case TPicButtonLayout::blTwoPic:
            switch (FAlign) {
            case TButtonTextAlign::baLeft: flags = Qt::AlignLeft | Qt::AlignVCenter; break;
            case TButtonTextAlign::baCenter:
            case TButtonTextAlign::baTop: flags = Qt::AlignHCenter | Qt::AlignVCenter; break;
            case TButtonTextAlign::baRight: flags = Qt::AlignRight | Qt::AlignVCenter; break;
            case TButtonTextAlign::baBottom: flags = Qt::AlignHCenter | Qt::AlignBottom; break;
            }
            break;
        }
    }

    const float cs = FContentScale;
    auto scaled = [cs](const QRectF& R) { return QRectF(R.left() * cs, R.top() * cs, R.width() * cs, R.height() * cs); };
    QFont f = font();
    f.setPixelSize(std::max(1, RoundInt(FontSize() * cs * (FUseDibFont ? 96.0 / 72.0 : 1.0))));

    if (centreVertically) {
        qreal textHeight;
        if (FDibFont)
            textHeight = FDibFont->DrawText(&P, scaled(Rt), caption, DibOptions(flags) + dtoCalculate) / cs;
        else
            textHeight = QFontMetricsF(f).boundingRect(scaled(Rt), flags, caption).height() / cs;
        Rt.setTop(Rt.top() + (Rt.height() - textHeight) / 2);
    }

    if (FDibFont) {
        FDibFont->SetFontColor(color);
        FDibFont->Opacity = uint16_t(std::clamp(RoundInt(FFontOpacity * 100.0), 0, 100));
        FDibFont->DrawText(&P, scaled(Rt), caption, DibOptions(flags));
        return;
    }
    QRectF r = scaled(Rt);
    r.moveTopLeft(QPointF(std::round(r.left()) + 0.5, std::round(r.top()) + 0.5));
    const qreal oldOpacity = P.opacity();
    P.setOpacity(oldOpacity * std::clamp(FFontOpacity, 0.0f, 1.0f));
    P.setFont(f);
    P.setPen(ToQColor(color));
    P.drawText(r, flags, caption);
    P.setOpacity(oldOpacity);
}

void TDexButton::RenderState(QImage& Img, uint8_t AState)
{
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing, true);
    P.setRenderHint(QPainter::TextAntialiasing, true);
    if (FOwnerDraw && OnDrawItem) {
        OnDrawItem(this, P, AState);
        return;
    }
    const TDEXBitmap* pic = SourcePicture();
    const bool hasText = !text().isEmpty();
    const QSizeF g = pic ? GlyphSize() : QSizeF(0, 0);
    const qreal w = width(), h = height(), gw = g.width(), gh = g.height(), m = FMargin;
    const qreal p = AState == dbsPressed ? 1 : 0;
    const float cs = FContentScale;
    QRectF textRt(0, 0, w, h);

    if (FLayout == TPicButtonLayout::blTwoPic) {
        if (pic)
            DrawGlyph(P, *pic, GlyphFrameOfState(AState, FNumGlyph), 0, 0, cs, 1.0f);
        else
            DrawBackground(P, AState);
    } else {
        DrawBackground(P, AState);
        qreal x = (w - gw) / 2, y = (h - gh) / 2;
        if (hasText) {
            switch (FLayout) {
            case TPicButtonLayout::blLeft:
            case TPicButtonLayout::blWrapLeft:
                x = m + 2 + p;
                y = (h - gh) / 2 + p;
                textRt.setLeft(textRt.left() + gw + m);
                break;
            case TPicButtonLayout::blRight:
            case TPicButtonLayout::blWrapRight:
                x = w - gw - 2 + p - m;
                y = (h - gh) / 2 + p;
                textRt.setRight(textRt.right() - gw - m);
                break;
            case TPicButtonLayout::blTop:
                x = (w - gw) / 2 + p;
                y = m + 2 + p;
                textRt.setTop(textRt.top() + gh + m);
                break;
            case TPicButtonLayout::blBottom:
                x = (w - gw) / 2 + p;
                y = h - gh - 2 + p - m;
                textRt.setBottom(textRt.bottom() - gh - m);
                break;
            case TPicButtonLayout::blTwoPic:
                break;
            }
        }
        if (pic) {
            const float dimmed = AState == dbsDisabled ? FDisabledOpacity : 1.0f;
            if (hasText) {
                if (FNumGlyph > 1)
                    DrawGlyph(P, *pic, int(p), float(x), float(y), cs, dimmed);
                else
                    DrawGlyph(P, *pic, 0, float(x + p), float(y + p), cs, dimmed);
            } else if (FNumGlyph > 1) {
                DrawGlyph(P, *pic, GlyphFrameOfState(AState, FNumGlyph), float(x), float(y), cs, 1.0f);
            } else {
                DrawGlyph(P, *pic, 0, float(x + p), float(y + p), cs, dimmed);
            }
        }
    }
    if (hasText)
        DrawCaption(P, AState, textRt, float(gh));
}

void TDexButton::BuildStatePictures()
{
    for (QImage& img : FStatePictures)
        img = QImage();
    FPicturesText = text();
    if (OnPainting)
        return;
    const int w = RoundInt(width() * double(FContentScale));
    const int h = RoundInt(height() * double(FContentScale));
    if (w <= 0 || h <= 0)
        return;
    if (!FPicturesText.isEmpty() && FUseDibFont && DibFontManager) {
        const QFont f = font();
        FDibFont = DibFontManager->CreateFont(f.family(), RoundInt(FontSize() * double(FContentScale)), f.bold(),
                                              f.italic());
    }
    for (uint8_t s : {dbsNormal, dbsPressed, dbsHot, dbsDisabled}) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull())
            break;
        img.fill(Qt::transparent);
        RenderState(img, s);
        FStatePictures[s] = std::move(img);
    }
    ReleaseDibFont();
}

void TDexButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const uint8_t state = State();
    if (OnPainting) {
        OnPainting(this, p, QRectF(rect()));
        return;
    }
    if (!text().isEmpty() || FLayout != TPicButtonLayout::blTwoPic) {
        const QSize wanted(RoundInt(width() * double(FContentScale)), RoundInt(height() * double(FContentScale)));
        // A hidden widget learns of its new size only when it is next shown or rendered.
        if (!HasStatePictures() || FPicturesText != text() || FStatePictures[dbsNormal].size() != wanted)
            BuildStatePictures();
        const QImage* img = &FStatePictures[state];
        float factor = 1.0f;
        if (state == dbsHot && HasTouchTracking())
            img = &FStatePictures[dbsNormal];
        if (img->isNull()) {
            img = &FStatePictures[dbsNormal];
            factor = state == dbsPressed ? 0.6f : state == dbsDisabled ? FDisabledOpacity : 1.0f;
        }
        if (!img->isNull())
            DrawPicture(p, *img, QRectF(rect()), QRectF(img->rect()), FOpacity * factor);
        return;
    }
    const TDEXBitmap* pic = SourcePicture();
    if (!pic)
        return;
    float opacity = FOpacity;
    if (FNumGlyph == 1 && (state == dbsPressed || state == dbsDisabled))
        opacity *= 0.6f;
    DrawGlyph(p, *pic, GlyphFrameOfState(state, FNumGlyph), 0, 0, 1.0f, opacity);
}

void TDexButton::resizeEvent(QResizeEvent* Event)
{
    QAbstractButton::resizeEvent(Event);
    Refresh();
}

void TDexButton::mousePressEvent(QMouseEvent* Event)
{
    // A button that is held or latched takes no second press.
    if (IsPressed()) {
        Event->accept();
        return;
    }
    QPointer<TDexButton> self(this);
    if (Event->button() == Qt::LeftButton)
        FLeftDown = true;
    if (OnMouseDown)
        OnMouseDown(this, Event->button(), Event->modifiers(), float(Event->position().x()),
                    float(Event->position().y()));
    if (!self)
        return;
    QAbstractButton::mousePressEvent(Event);
    if (self)
        update();
}

void TDexButton::mouseReleaseEvent(QMouseEvent* Event)
{
    QPointer<TDexButton> self(this);
    if (OnMouseUp)
        OnMouseUp(this, Event->button(), Event->modifiers(), float(Event->position().x()),
                  float(Event->position().y()));
    if (!self)
        return;
    QAbstractButton::mouseReleaseEvent(Event);
    if (!self)
        return;
    if (Event->button() == Qt::LeftButton)
        FLeftDown = false;
    update();
}

void TDexButton::enterEvent(QEnterEvent* Event)
{
    FMouseOver = true;
    QAbstractButton::enterEvent(Event);
    update();
}

void TDexButton::leaveEvent(QEvent* Event)
{
    FMouseOver = false;
    QAbstractButton::leaveEvent(Event);
    update();
}

void TDexButton::changeEvent(QEvent* Event)
{
    QAbstractButton::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        Refresh();
    else if (Event->type() == QEvent::EnabledChange)
        update();
}

} // namespace pimoli
