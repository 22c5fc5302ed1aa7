// The picture tracker model: regions, scrolling, drawing, narration keys and the data buffer.
#include "exercises/models/Tracker.h"

#include "canvas/DibCanvas.h"
#include "core/DibProcs.h"
#include "core/XQDibObj.h"
#include "database/ODFComps.h"
#include "database/ODFFile.h"
#include "exercises/models/ClipperUtils.h"
#include "exercises/models/EnglishAnswer.h"
#include "exercises/models/ExerQAs.h"

#include <QBrush>
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pimoli {

namespace {

// Keeps a list of text rectangles over a scrolling picture, draws them as edit fields or
// highlights, and reads and writes the set as one data block. A load runs BeginLoad, the block
// readers and then AfterLoad, so nothing of the previous picture mixes with the new items. FOrg is
// the scroll position along the one axis the orientation picks, and FOrigin repeats it as a point.
// UpdateContentSize has to run before UpdateScrollbar, because the scroll range comes from the
// content size. FList owns the items, while the selection is a plain pointer to one of them.
bool SameAsciiText(const QString& A, const QString& B) { return AsciiLower(A) == AsciiLower(B); }

// Width of formatted text, measured only; the routine resets the font style, which is kept.
float MeasureFormatted(TDibCanvas& ACanvas, const QString& AText)
{
    const TFontStyles style = ACanvas.FontStyle();
    QRectF rt(0, 0, 1e6, 1e6);
    int w = 0;
    ACanvas.DrawFormatText(rt, AText, TDibFontDrawTextOptions::FromMask(128), &w);
    ACanvas.SetFontStyle(style);
    return float(w);
}

void DrawFormatted(TDibCanvas& ACanvas, QRectF Rt, const QString& AText)
{
    ACanvas.DrawFormatText(Rt, AText, TDibFontDrawTextOptions::FromMask(0), nullptr);
}

// The bytes of a device from its position: at most ACount, none when the device holds fewer.
QByteArray ReadDeviceBytes(QIODevice& f, qint64 ACount)
{
    if (ACount < 0) return {};
    // A sequential device has no usable size, so only the bytes that have already arrived count.
    const qint64 left = f.isSequential() ? f.bytesAvailable() : f.size() - f.pos();
    if (ACount > left) return {};
    QByteArray out = f.read(ACount);
    return out.size() == ACount ? out : QByteArray();
}

// Rounds and limits before the cast, so the value fits: 2.6 gives 3, -4 gives 0 and 70000 gives
// 65535.
uint16_t ClampU16(double V) { return uint16_t(std::clamp<double>(std::nearbyint(V), 0, 65535)); }

} // namespace

// ---------------------------------------------------------------------------------------------
// TTrackerItem

void TTrackerItem::SetText(const QString& Value)
{
    // Without FUseExtentText the value is kept whole. With it the value is split:
    // "I#go#home=walk|2" gives the leading text "I ", the text "go", the extent text "home", the
    // answers "walk\" and alignment 2.
    if (!FUseExtentText) {
        FTextData = Value;
        return;
    }
    // The derived fields start afresh, or a second SetText on the same item would keep the
    // alignment and answers of the first.
    FAlignment = 0;
    FEditable = true;
    FAnswers.clear();
    const qsizetype bar = Value.indexOf(u'|');
    if (bar >= 0 && bar < Value.size() - 1) {
        // The character after the bar is a flag: 2 hangs the field from the right edge, and a
        // second bar makes the item not editable, so Draw passes over it.
        const QChar c = Value[bar + 1];
        if (c == u'2') FAlignment = 2;
        else if (c == u'|') FEditable = false;
    }
    const qsizetype eq = Value.indexOf(u'=');
    if (eq >= 0) {
        // The answers stop at the bar only when it stands behind the equals sign; otherwise they
        // run to the end of the value.
        const QString part = bar > eq ? Value.mid(eq + 1, bar - eq - 1) : Value.mid(eq + 1);
        FAnswers = TrimControls(part) + u'\\';
    }
    // The text proper ends at the bar or the equals sign, whichever comes first; -1 means neither
    // is there.
    qsizetype marker = -1;
    for (qsizetype m : {bar, eq})
        if (m >= 0 && (marker < 0 || m < marker)) marker = m;
    const QString main = TrimControls(marker >= 0 ? Value.left(marker) : Value);
    const qsizetype g = main.indexOf(u'#');
    const qsizetype l = g >= 0 ? main.indexOf(u'#', g + 1) : -1;
    if (g >= 0 && l >= 0) {
        FLeadingText = main.left(g) + u' ';
        FTextData = main.mid(g + 1, l - g - 1);
        FExtentText = TrimControls(main.mid(l + 1));
    } else if (g >= 0) {
        // A single # splits text from extent text and leaves no leading text: "go#home" gives "go"
        // and "home".
        FLeadingText.clear();
        FTextData = main.left(g);
        FExtentText = main.mid(g + 1);
    } else {
        FLeadingText.clear();
        FTextData = main;
        FExtentText.clear();
    }
}

// The record's 16-bit byte count holds at most this many characters and the terminating zero.
constexpr qsizetype MaxStoredChars = 0xFFFF / 2 - 1;

// An empty text adds nothing, not even the terminating zero, while "go" adds (2 + 1) * 2 = 6
// bytes. SaveToBuffer takes its length field from this result, so the two must change together.
uint32_t TTrackerItem::DataSize() const
{
    const qsizetype n = std::min(FTextData.size(), MaxStoredChars);
    return RecordHeadSize + (n == 0 ? 0 : uint32_t(n + 1) * 2);
}

float TTrackerItem::LeadingWidth(TDibCanvas& ACanvas) const
{
    return FLeadingText.isEmpty() ? 0 : MeasureFormatted(ACanvas, FLeadingText);
}

// Sizes the field from its texts plus the width of two letters as room, in the font the canvas has
// now; it has to run again when font or text changes. Alignment 2 grows the field leftwards from
// Region.Right, any other value rightwards from Region.Left. Region.Bottom plays no part.
void TTrackerItem::CalculateDrawingRegion(TDibCanvas& ACanvas)
{
    float w = ACanvas.TextWidth(FTextData + QStringLiteral("AA"));
    w += LeadingWidth(ACanvas);
    if (!FExtentText.isEmpty()) w += MeasureFormatted(ACanvas, FExtentText);
    const float h = ACanvas.TextHeight();
    if (FAlignment == 2)
        FDrawRegion = QRectF(QPointF(Region.Right - w - 2, Region.Top), QPointF(Region.Right, Region.Top + h + 4));
    else
        FDrawRegion = QRectF(QPointF(Region.Left, Region.Top), QPointF(Region.Left + w + 2, Region.Top + h + 4));
}

void TTrackerItem::Draw(TDibCanvas& ACanvas, int ox, int oy, TColor ABorderColor)
{
    if (!FEditable) return;
    const TFontStyles style = ACanvas.FontStyle();
    QRectF r = FDrawRegion.translated(-ox, -oy);
    // The frame marks an answer still to be given; once FShowText is set, the text itself is drawn
    // instead.
    if (!FShowText) ACanvas.Rectangle(r, ABorderColor, 1, 0.5f);
    if (!FLeadingText.isEmpty()) {
        const float w = MeasureFormatted(ACanvas, FLeadingText);
        DrawFormatted(ACanvas, r, FLeadingText);
        // DrawFormatText may leave another font style behind, and the answer must be drawn and
        // measured in the original one.
        ACanvas.SetFontStyle(style);
        r.setLeft(r.left() + w);
    }
    float w;
    if (FShowText) {
        ACanvas.TextOut(float(r.left() + 1), float(r.top()), FTextData);
        w = ACanvas.TextWidth(FTextData + u' ');
    } else {
        // While the answer is hidden, the extent text starts after the same two-letter room that
        // CalculateDrawingRegion allowed for.
        w = ACanvas.TextWidth(FTextData + QStringLiteral("AA"));
    }
    if (!FExtentText.isEmpty()) DrawFormatted(ACanvas, QRectF(QPointF(r.left() + w, r.top()), r.bottomRight()), FExtentText);
    ACanvas.SetFontStyle(style);
}

// Gives the place for an editor: one unit inside the frame, behind the leading text, and as wide
// as the room Draw leaves for the answer. It builds on FDrawRegion, so CalculateDrawingRegion must
// have run before.
QRectF TTrackerItem::GetEditingBounds(TDibCanvas& ACanvas, int ox, int oy)
{
    const TFontStyles style = ACanvas.FontStyle();
    const QRectF r = FDrawRegion.translated(-ox, -oy);
    const float a = LeadingWidth(ACanvas);
    const QRectF out(r.left() + a + 1, r.top() + 1, ACanvas.TextWidth(FTextData + QStringLiteral("AA")), r.height() - 2);
    ACanvas.SetFontStyle(style);
    return out;
}

bool TTrackerItem::Check(const QString& st)
{
    QString s = st;
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    s = AsciiLower(s);
    // An empty entry is not judged; it only reports whether the item was already solved.
    if (s.isEmpty()) return FShowText;
    bool right = s == AsciiLower(FTextData);
    if (!right)
        for (const QString& alt : FAnswers.split(u'\\', Qt::SkipEmptyParts))
            if (alt == s) {
                right = true;
                break;
            }
    // A right answer stays right: FShowText is never cleared here, so later wrong entries also
    // return true until SetEditMode starts a new round.
    if (right) FShowText = true;
    return FShowText;
}

// Writes four 32-bit edges, a 16-bit byte count, the UTF-16 units and a zero unit. LoadFromBuffer
// reads the same order, so any change here needs one there.
void TTrackerItem::SaveToBuffer(TByteWriter& Buf) const
{
    Buf.Put<int32_t>(Region.Left);
    Buf.Put<int32_t>(Region.Top);
    Buf.Put<int32_t>(Region.Right);
    Buf.Put<int32_t>(Region.Bottom);
    const uint32_t n = DataSize() - RecordHeadSize;
    Buf.Put<uint16_t>(uint16_t(n));
    for (QChar c : QStringView(FTextData).left(MaxStoredChars)) Buf.Put<uint16_t>(c.unicode());
    if (n) Buf.Put<uint16_t>(0);
}

namespace {

bool ReadRect(TByteReader& Buf, TTrackerRect& R)
{
    // Testing all 16 bytes at once means R is either filled completely or left untouched.
    if (!Buf.Has(16)) return false;
    R.Left = Buf.Get<int32_t>();
    R.Top = Buf.Get<int32_t>();
    R.Right = Buf.Get<int32_t>();
    R.Bottom = Buf.Get<int32_t>();
    return true;
}

// UTF-16LE units up to the first zero unit.
QString TextOfUnits(const uint8_t* p, size_t n)
{
    QString s;
    // The low byte comes first, and the bound leaves out an odd last byte.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const char16_t u = char16_t(p[i] | (p[i + 1] << 8));
        if (u == 0) break;
        s.append(QChar(u));
    }
    return s;
}

} // namespace

// Returns the bytes used, or 0 when the record does not fit, which the block readers take as
// failure. The item changes only after both head and text were found to fit, though the reader may
// already have moved on.
uint32_t TTrackerItem::LoadFromBuffer(TByteReader& Buf)
{
    TTrackerRect r;
    if (!ReadRect(Buf, r) || !Buf.Has(2)) return 0;
    const uint16_t n = Buf.Get<uint16_t>();
    if (!Buf.Has(n)) return 0;
    Region = r;
    SetText(n ? TextOfUnits(Buf.Current(), n) : QString());
    Buf.Skip(n);
    return RecordHeadSize + n;
}

uint32_t TTrackerItem::LoadOldRecord(TByteReader& Buf)
{
    TTrackerRect r;
    if (!Buf.Has(OldRecordSize) || !ReadRect(Buf, r)) return 0;
    QString s;
    const uint8_t* p = Buf.Current();
    for (int i = 0; i < 21 && p[i]; ++i) s.append(QChar(char16_t(p[i])));
    // The text field is skipped whole, however short the text in it, so that the next record lines
    // up.
    Buf.Skip(21);
    Region = r;
    SetText(s);
    return OldRecordSize;
}

uint32_t TTrackerItem::LoadFromStream(QIODevice& f)
{
    // The head comes first because its bytes 16 and 17 hold the text length, low byte first. Head
    // and text are then joined so that LoadFromBuffer stays the one parser of this form.
    QByteArray head = ReadDeviceBytes(f, RecordHeadSize);
    if (head.isNull()) return 0;
    const uint16_t n = uint16_t(uint8_t(head[16]) | (uint8_t(head[17]) << 8));
    const QByteArray text = ReadDeviceBytes(f, n);
    // A record without text has n 0, where a null array is no failure.
    if (text.isNull() && n) return 0;
    const QByteArray all = head + text;
    TByteReader r(all);
    return LoadFromBuffer(r);
}

// ---------------------------------------------------------------------------------------------
// TTrackerModel: regions and selection

TTrackerModel::TTrackerModel(const QRectF& ARegion) : TExerciseModel(ARegion) { FEditable = false; }

TTrackerModel::~TTrackerModel() = default;

TTrackerItem* TTrackerModel::GetItem(int Index) const
{
    // Any index outside the list gives null, so callers can pass -1 for no item.
    return Index >= 0 && Index < ItemCount() ? FList[size_t(Index)].get() : nullptr;
}

TTrackerItem* TTrackerModel::AddItem(const TTrackerRect& ARegion, const QString& AText)
{
    auto item = std::make_unique<TTrackerItem>();
    item->Region = ARegion;
    item->SetText(AText);
    // The list holds pointers to the items, so the address returned below stays valid when the
    // list grows or is reordered.
    FList.push_back(std::move(item));
    return FList.back().get();
}

// The first hit in list order wins, so moving an item towards index 0 puts it ahead of overlapping
// ones. Edit mode tests the drawn field, where left and top belong to it but right and bottom do
// not: a field from 10 to 30 takes 10 and not 30.
TTrackerItem* TTrackerModel::FindItemAt(float X, float Y) const
{
    for (const auto& it : FList) {
        if (FEditMode) {
            const QRectF& r = it->DrawRegion();
            if (X >= r.left() && X < r.right() && Y >= r.top() && Y < r.bottom()) return it.get();
        } else if (it->Region.Contains(X, Y)) {
            return it.get();
        }
    }
    return nullptr;
}

TTrackerItem* TTrackerModel::FindItemName(const QString& AName) const
{
    for (const auto& it : FList)
        if (SameAsciiText(it->Text(), AName)) return it.get();
    return nullptr;
}

// Only the first item with this name changes, and an unknown name does nothing.
void TTrackerModel::EnableItem(const QString& AName, bool AEna)
{
    if (TTrackerItem* it = FindItemName(AName)) it->Enabled = AEna;
}

// p must be null or an item of FList, because the pointer is kept without owning it. The repaint
// is needed only when the selection is shown.
void TTrackerModel::SetSelItem(TTrackerItem* p)
{
    if (p == FCurrentSel) return;
    FCurrentSel = p;
    if (FShowHot) DoRefresh();
}

QString TTrackerModel::SelText() const { return FCurrentSel ? FCurrentSel->Text() : QString(); }

void TTrackerModel::SetSelText(const QString& Value)
{
    // Setting the text that is already selected leaves the scroll position alone.
    if (FCurrentSel && SameAsciiText(FCurrentSel->Text(), Value)) return;
    if (Value.isEmpty()) {
        SetSelItem(nullptr);
        return;
    }
    // Items with the same text count as one region. The last becomes the selection, and u grows to
    // enclose them all: parts from 10 to 20 and from 30 to 50 give 10 to 50. A text found nowhere
    // clears the selection.
    TTrackerItem* last = nullptr;
    TTrackerRect u;
    for (const auto& it : FList) {
        if (!SameAsciiText(it->Text(), Value)) continue;
        const TTrackerRect& r = it->Region;
        if (!last) {
            u = r;
        } else {
            u.Left = std::min(u.Left, r.Left);
            u.Top = std::min(u.Top, r.Top);
            u.Right = std::max(u.Right, r.Right);
            u.Bottom = std::max(u.Bottom, r.Bottom);
        }
        last = it.get();
    }
    SetSelItem(last);
    if (last) ScrollInView(last, u);
}

void TTrackerModel::CalculateItems()
{
    // Measuring needs a canvas; without one the items keep their earlier fields.
    if (!FDibCanvas) return;
    for (const auto& it : FList) it->CalculateDrawingRegion(*FDibCanvas);
}

void TTrackerModel::MoveItemUp(int idx)
{
    if (idx <= 0 || idx >= ItemCount()) return;
    std::swap(FList[size_t(idx)], FList[size_t(idx - 1)]);
    DoRefresh();
}

void TTrackerModel::MoveItemDown(int idx)
{
    if (idx < 0 || idx >= ItemCount() - 1) return;
    std::swap(FList[size_t(idx)], FList[size_t(idx + 1)]);
    DoRefresh();
}

void TTrackerModel::MoveItemToFront(int idx)
{
    if (idx < 0 || idx >= ItemCount() - 1) return;
    // Moves the item to the end and keeps the order of the others: with index 1, the list 1 2 3 4
    // becomes 1 3 4 2.
    std::rotate(FList.begin() + idx, FList.begin() + idx + 1, FList.end());
    DoRefresh();
}

void TTrackerModel::MoveItemToBack(int idx)
{
    if (idx <= 0 || idx >= ItemCount()) return;
    // The reverse move, to the start of the list: with index 2, the list 1 2 3 4 becomes 3 1 2 4.
    std::rotate(FList.begin(), FList.begin() + idx, FList.begin() + idx + 1);
    DoRefresh();
}

int TTrackerModel::EditableCount() const
{
    return int(std::count_if(FList.begin(), FList.end(), [](const auto& it) { return it->Editable(); }));
}

void TTrackerModel::SetEditMode(bool Value)
{
    if (Value == FEditMode) return;
    FEditMode = Value;
    if (Value) {
        // Hides the answers that Check revealed earlier, so each round of editing starts unsolved.
        for (const auto& it : FList) it->SetShowText(false);
        // The fields must be measured before OnCreateEdit, since GetEditingBounds takes its place
        // from them.
        CalculateItems();
        if (OnCreateEdit) OnCreateEdit(this);
    } else if (OnDestroyEdit) {
        OnDestroyEdit(this);
    }
    DoRefresh();
}

// ---------------------------------------------------------------------------------------------
// Scrolling

QPoint TTrackerModel::LocalOrigin() const { return Vertical() ? QPoint(0, FOrg) : QPoint(FOrg, 0); }

// Negative when the content is smaller than the view: a picture 300 high in a view of 400 gives
// -100, and SetOrigin then refuses to move.
int TTrackerModel::ScrollRange() const
{
    return Vertical() ? FImgHeight - RoundInt(FRegion.height()) : FImgWidth - RoundInt(FRegion.width());
}

void TTrackerModel::SetOrigin(QPointF Value)
{
    const int range = ScrollRange();
    if (range < 0) return;
    const int v = std::clamp(RoundInt(Vertical() ? Value.y() : Value.x()), 0, range);
    // No movement after clamping usually means the end was reached: at 200 of a range of 200, a
    // request for 230 gives 200 again, and the swipe is stopped.
    if (v == FOrg) {
        DoStopSwiping();
        return;
    }
    FOrg = v;
    FOrigin = LocalOrigin();
    // Scrolling moves the whole content, so a repaint limited to ValidateRect would leave old
    // parts on the canvas.
    FValidating = false;
    DoOriginChanged();
    DoRefresh();
}

void TTrackerModel::ChangeOrigin(int Delta)
{
    // Added as double so that a large Delta cannot overflow an int; SetOrigin clamps the result.
    const double v = double(FOrg) + Delta;
    SetOrigin(Vertical() ? QPointF(0, v) : QPointF(v, 0));
}

void TTrackerModel::UpdateScrollbar()
{
    // Without a listener nothing happens here, and FOrg is not pulled into the range either.
    if (!OnScrollbarUpdate) return;
    const int range = ScrollRange();
    const int pos = std::min(FOrg, range);
    // A position past a shrunken range is lowered: 50 with a range of 30 becomes 30. When the
    // content is smaller than the view, pos is negative; it is reported as it is, and FOrg stays.
    if (pos >= 0) FOrg = pos;
    FOrigin = LocalOrigin();
    const bool visible = Vertical() ? FImgHeight > FRegion.height() : FImgWidth > FRegion.width();
    OnScrollbarUpdate(this, range, pos, visible);
}

void TTrackerModel::UpdateControl()
{
    ResetOrigin();
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
}

// Every rectangle that starts before the view is shown from its start.
void TTrackerModel::ScrollInView(TTrackerItem* /*pSel*/, const TTrackerRect& uRt)
{
    const int a = Vertical() ? uRt.Top : uRt.Left;
    // 64 bits keep the sums below from overflowing with extreme coordinates.
    const int64_t b = Vertical() ? uRt.Bottom : uRt.Right;
    const int e = RoundInt(Vertical() ? FRegion.height() : FRegion.width());
    int64_t pos = FOrg;
    // A region ending below the view is moved up to leave 8 units under it: with a view of 300 at
    // 0, a region from 250 to 350 gives 350 - 300 + 8 = 58.
    if (a < FOrg) pos = a;
    else if (b - FOrg > e) pos = b - e + 8;
    const double v = double(pos);
    SetOrigin(Vertical() ? QPointF(0, v) : QPointF(v, 0));
}

// Sets both fields without DoOriginChanged or a repaint; the callers report and repaint once the
// new sizes are known.
void TTrackerModel::ResetOrigin()
{
    FOrg = 0;
    FOrigin = QPointF(0, 0);
}

// The background counts with its own size, the picture divided by its scale: 1200 pixels at scale
// 2 make 600 units. The larger of the two sets the scroll content in each direction.
void TTrackerModel::UpdateContentSize()
{
    int bw = 0, bh = 0, pw = 0, ph = 0;
    if (FBkImage) {
        bw = std::max(0, FBkImage->Width());
        bh = std::max(0, FBkImage->Height());
    }
    if (FDib) {
        const double s = FDibScale > 0 ? FDibScale : 1;
        pw = std::max(0, RoundInt(FDib->Width() / s));
        ph = std::max(0, RoundInt(FDib->Height() / s));
    }
    FImgWidth = std::max(bw, pw);
    FImgHeight = std::max(bh, ph);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TTrackerModel::DrawControl(TDibCanvas& ACanvas)
{
    QPainter* p = ACanvas.Canvas();
    // Without a picture nothing is painted, not even the background or the fields.
    if (!FDib || !p) return;
    const double s = ACanvas.ScaleFactor();
    const int sx = Vertical() ? 0 : FOrg, sy = Vertical() ? FOrg : 0;
    if (FBkImage) {
        const double w = std::min(ACanvas.CanvasWidth(), FBkImage->Width());
        const double h = std::min(ACanvas.CanvasHeight(), FBkImage->Height());
        FBkImage->Draw(*p, QRectF(sx, sy, w, h), QRectF(0, 0, w * s, h * s), 1);
    }
    const int ox = sx, oy = sy;
    // Edit mode shows the fields on the background alone: the picture, the highlight and
    // OnDrawContent are left out.
    if (FEditMode) {
        for (const auto& it : FList) it->Draw(ACanvas, ox, oy, FEditBorderColor);
        return;
    }
    auto drawPicture = [&] {
        const double ds = FDibScale > 0 ? FDibScale : 1;
        const double w = std::min<double>(ACanvas.Width(), FDib->Width() / ds);
        const double h = std::min<double>(ACanvas.Height(), FDib->Height() / ds);
        if (w <= 0 || h <= 0) return;
        // The source is in picture pixels and the target in canvas pixels: with ds 2, sy 50 and h
        // 300, the rows from 100 to 700 are taken, whatever s is.
        FDib->Draw(*p, QRectF(sx * ds, sy * ds, w * ds, h * ds), QRectF(0, 0, w * s, h * s), 1);
    };
    // The bar lies behind the picture and shows only where that is transparent; frame and fill go
    // on top of it.
    if (FHotRegionType == TTrackerRegionType::hrBar) {
        DrawHotRegion(ACanvas, ox, oy);
        drawPicture();
    } else {
        drawPicture();
        DrawHotRegion(ACanvas, ox, oy);
    }
    if (OnDrawContent) OnDrawContent(this);
}

void TTrackerModel::DrawHotRegion(TDibCanvas& ACanvas, int ox, int oy)
{
    QPainter* p = ACanvas.Canvas();
    if (!FShowHot || !FCurrentSel || !p) return;
    const double s = ACanvas.ScaleFactor();
    // Half the line width, by which the rectangles shrink so that the stroke stays inside the
    // region: a line of 4 at scale 2 is 8 pixels wide and moves in by 4.
    const double d = s * FHotLineWidth / 2;
    TClipperPath path;
    for (const auto& it : FList) {
        // Every item with exactly the selected text joins the path, so a region in several parts
        // lights up as one.
        if (it->Text() != FCurrentSel->Text()) continue;
        const TTrackerRect& r = it->Region;
        // The right and bottom edges count as covered, hence the 1: Left 10 and Right 19 span 10
        // units.
        QRectF q(QPointF((double(r.Left) - ox) * s, (double(r.Top) - oy) * s),
                 QPointF((double(r.Right) - ox + 1) * s, (double(r.Bottom) - oy + 1) * s));
        path.AddRectangle(q.adjusted(d, d, -d, -d));
    }
    const QColor color = QColor::fromRgba(ColorToAlphaColor(FHotColor));
    switch (FHotRegionType) {
    case TTrackerRegionType::hrFrame: {
        const QPen pen(color, FHotLineWidth * s);
        p->setPen(pen);
        p->setBrush(QBrush(Qt::black));
        path.DrawPath(*p, TClipperPath::TPathClipType::pctUnion, 1, &pen);
        break;
    }
    case TTrackerRegionType::hrBar: {
        const QBrush brush(color);
        path.FillPath(*p, TClipperPath::TPathClipType::pctUnion, 0.5f, &brush);
        break;
    }
    case TTrackerRegionType::hrFill: {
        const QBrush brush(color);
        path.FillPath(*p, TClipperPath::TPathClipType::pctUnion, 0.3f, &brush);
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Narration

std::unique_ptr<TSentenceList> TTrackerModel::GetSentences()
{
    // Only texts with a colon followed by a range take part: "3:1200-4500" gives Start 1200, End
    // 4500 and the key "0001200-0004500".
    struct TKey {
        QString Key;
        uint32_t Start, End;
    };
    std::vector<TKey> keys;
    for (const auto& it : FList) {
        const QString& t = it->Text();
        const qsizetype c = t.indexOf(u':');
        if (c < 0) continue;
        const QString part = t.mid(c + 1);
        const qsizetype d = part.indexOf(u'-');
        if (d < 0) continue;
        int start = 0, end = 0;
        // A malformed range is no narration region: it keeps its text and gives no sentence.
        if (!ReadWholeInt(part.left(d), start) || !ReadWholeInt(part.mid(d + 1), end) || start < 0 || end < 0)
            continue;
        // Padding to seven digits makes text order match number order, so 900 sorts before 1200;
        // this holds up to seven digits.
        const QString key =
            QStringLiteral("%1-%2").arg(start, 7, 10, QChar(u'0')).arg(end, 7, 10, QChar(u'0'));
        // The item takes the same text as the sentence's Content below, so an item can be found by
        // its sentence.
        it->SetText(QStringLiteral("0:") + key);
        keys.push_back({key, uint32_t(start), uint32_t(end)});
    }
    // Sorting puts equal ranges side by side, which the loop below needs to drop repeats by
    // looking only at the previous key.
    std::stable_sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) { return a.Key < b.Key; });
    auto list = std::make_unique<TSentenceList>();
    const QString* previous = nullptr;
    for (const TKey& k : keys) {
        if (previous && *previous == k.Key) continue;
        previous = &k.Key;
        auto s = std::make_unique<TWaveSentence>();
        s->WaveStart = k.Start;
        s->WaveEnd = k.End;
        s->Content = QStringLiteral("0:") + k.Key;
        list->Add(std::move(s));
    }
    list->Optimize();
    return list;
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TTrackerModel::SetImage(const TDibObject* ADib)
{
    // A null picture keeps the present one; only the position goes back to the start.
    if (ADib) {
        const int across = Vertical() ? ADib->Width() : ADib->Height();
        // The size passed is never smaller than the picture's side across the scrolling, such as
        // its width when it scrolls vertically.
        FDib = std::make_unique<TLargeImage>(std::max(TileSize, across));
        FDib->SplitFromDib(*ADib);
    }
    ResetOrigin();
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
}

bool TTrackerModel::LoadImageFromFile(const QString& AName)
{
    TDibObject dib(false);
    // The present picture stays when the file cannot be read or holds an empty one.
    if (!dib.LoadFromFile(AName) || dib.IsEmpty()) return false;
    SetImage(&dib);
    return true;
}

bool TTrackerModel::LoadBackgroundFromFile(const QString& AName)
{
    QString name = AName;
    name.replace(u'\\', u'/');
    const QImage img(name);
    // An unreadable file leaves the old background in place. A new one keeps the scroll position,
    // unlike a new picture.
    if (img.isNull()) return false;
    FBkImage = std::make_unique<TLargeImage>(TileSize);
    FBkImage->SplitFromBitmap(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
    return true;
}

void TTrackerModel::LoadImageSequence(const QStringList& AList)
{
    if (!FDib) FDib = std::make_unique<TLargeImage>(TileSize);
    FDib->LoadBitmapFromSequence(AList, Vertical());
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
}

void TTrackerModel::DeleteBackgroundImage()
{
    FBkImage.reset();
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
}

void TTrackerModel::SetBitmapScale(float Value)
{
    if (Value == FDibScale) return;
    FDibScale = Value;
    // The position counts in scaled units, so the old value would point at another part of the
    // picture.
    ResetOrigin();
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
}

void TTrackerModel::Clear()
{
    FBkImage.reset();
    FDib.reset();
    FScrollOrient = TTrackerOrientation::dtoVertical;
    FList.clear();
    // These pointers refer to items just destroyed with the list, so they have to be dropped in
    // the same step.
    FCurrentSel = nullptr;
    FMouseDownItem = nullptr;
    FCurrentEditItem = nullptr;
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
}

// Frees only the images. Items, sizes and position stay, so ReloadImagesFrom can bring the images
// back; until then DrawControl paints nothing and GetDataBuffer gives an empty array.
void TTrackerModel::ReleaseImages()
{
    FBkImage.reset();
    FDib.reset();
}

// ---------------------------------------------------------------------------------------------
// Data buffer

QByteArray TTrackerModel::GetDataBuffer(uint32_t* ADataSize, uint16_t Quality) const
{
    // An empty result means there is no picture to store, which SaveToFile reports as failure.
    if (!FDib) return {};
    QByteArray bk, pic;
    if (FBkImage) {
        TByteWriter w(bk);
        FBkImage->SaveToBuffer(w, Quality);
    }
    {
        TByteWriter w(pic);
        FDib->SaveToBuffer(w, Quality);
    }
    // The header keeps the count in 16 bits, so at most 65535 items are written.
    const size_t count = std::min<size_t>(FList.size(), 0xFFFF);
    QByteArray out;
    TByteWriter w(out);
    uint64_t total = HeaderSize + uint64_t(bk.size()) + uint64_t(pic.size());
    for (size_t i = 0; i < count; ++i) total += FList[i]->DataSize();
    w.Put<uint32_t>(Magic);
    w.Put<uint32_t>(uint32_t(std::min<uint64_t>(total, 0xFFFFFFFFu)));
    // The picture's size stands before the background's, although the background block itself is
    // written first. ReadBlocks relies on both orders.
    w.Put<uint32_t>(uint32_t(pic.size()));
    w.Put<uint32_t>(uint32_t(bk.size()));
    w.Put<uint8_t>(Vertical() ? 0 : 1);
    w.Put<uint16_t>(uint16_t(count));
    // Names the record form: 1 stands for the records of SaveToBuffer, while 0 makes ReadBlocks
    // use LoadOldRecord.
    w.Put<uint16_t>(1);
    // Both blocks are written tiled, which a count of 0 would name as the other form: a picture
    // without tiles still says 1.
    w.Put<uint16_t>(FBkImage ? uint16_t(std::clamp(FBkImage->SubImageCount(), 1, 0xFFFF)) : 0);
    w.Put<uint16_t>(uint16_t(std::clamp(FDib->SubImageCount(), 1, 0xFFFF)));
    // The scale is stored as a whole number, so 2.3 comes back as 2.
    w.Put<uint16_t>(ClampU16(FDibScale));
    w.Write(bk);
    w.Write(pic);
    for (size_t i = 0; i < count; ++i) FList[i]->SaveToBuffer(w);
    if (ADataSize) *ADataSize = uint32_t(out.size());
    return out;
}

// Encodes both images in full just to count the bytes, so it is costly to call often. The result
// is for quality 100, the one SaveToFile uses, and is 0 without a picture.
uint32_t TTrackerModel::DataSize() const
{
    uint32_t n = 0;
    GetDataBuffer(&n, 100);
    return n;
}

void TTrackerModel::BeginLoad()
{
    DoStopSwiping();
    // Set directly, not through SetEditMode, so OnDestroyEdit is not called during a load.
    FEditMode = false;
    Clear();
}

void TTrackerModel::AfterLoad(bool ASetSoundIDs)
{
    if (ASetSoundIDs)
        for (const auto& it : FList) {
            const qsizetype c = it->Text().indexOf(u':');
            if (c < 0) continue;
            int v = 0;
            // The number before the colon is the sound: "12:0-500" gives 12, and a part that is no
            // whole number gives 0. Items without a colon keep what they had.
            it->SoundID = ReadWholeInt(it->Text().left(c), v) ? v : 0;
        }
    ResetOrigin();
    UpdateContentSize();
    UpdateScrollbar();
    DoRefresh();
}

void TTrackerModel::SetDataBuffer(const uint8_t* Buf, size_t Size)
{
    BeginLoad();
    if (!Buf) {
        UpdateScrollbar();
        DoRefresh();
        return;
    }
    TByteReader r(Buf, Size);
    const uint32_t magic = r.Get<uint32_t>();
    if (magic == OldMagic) {
        // A fresh reader is needed because ReadOldBuffer counts its header from the first byte,
        // including the magic already read from r.
        TByteReader all(Buf, Size);
        ReadOldBuffer(all);
    } else if (magic == Magic) {
        LoadFromData(Buf, Size);
    }
    // Runs even when the block was unknown or broke off, so sizes and scroll bar match whatever
    // was loaded.
    AfterLoad(true);
}

void TTrackerModel::LoadFromData(const uint8_t* Buf, size_t Size)
{
    TByteReader r(Buf, Size);
    ReadBlocks(r);
    // The scale is known only after ReadBlocks, so the canvas follows here, and its context is
    // prepared anew after the change.
    if (FDibCanvas && FDibScale != FDibCanvas->ScaleFactor()) {
        FDibCanvas->SetScaleFactor(FDibScale);
        PrepareContext();
    }
}

std::unique_ptr<TLargeImage> TTrackerModel::ReadBackground(TByteReader& r, uint32_t ASize, uint16_t ACount) const
{
    if (!r.Has(ASize)) return nullptr;
    TByteReader block(r.Current(), ASize);
    // The block is passed over before it is decoded, so a damaged background does not shift the
    // picture behind it.
    r.Skip(ASize);
    auto img = std::make_unique<TLargeImage>(TileSize);
    // A count means stored tiles; 0 means one ordinary encoded image, which is split here.
    if (ACount) {
        img->LoadFromBuffer(block);
        return img;
    }
    QImage bm = QImage::fromData(block.Data(), int(std::min<size_t>(ASize, size_t(std::numeric_limits<int>::max()))));
    if (bm.isNull()) return nullptr;
    img->SplitFromBitmap(bm.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return img;
}

std::unique_ptr<TLargeImage> TTrackerModel::ReadPicture(TByteReader& r, uint32_t ASize, uint16_t ACount) const
{
    if (ACount) {
        if (!r.Has(ASize)) return nullptr;
        TByteReader block(r.Current(), ASize);
        r.Skip(ASize);
        auto img = std::make_unique<TLargeImage>(TileSize);
        img->LoadFromBuffer(block);
        return img;
    }
    TDibObject dib(false);
    // In this form the picture is read straight from r and ASize is not used, which is why
    // ReadOldBuffer can pass 0. The reader has to end up right behind the picture, where the
    // records begin.
    if (!dib.LoadFromBuffer(r)) return nullptr;
    auto img = std::make_unique<TLargeImage>(TileSize);
    img->SplitFromDib(dib);
    return img;
}

// The current form from the header on; false once a block or record does not fit.
bool TTrackerModel::ReadBlocks(TByteReader& r)
{
    // One test covers the whole header, so the reads below need none of their own.
    if (!r.Has(HeaderSize)) return false;
    r.Skip(8); // magic and total size: the blocks say where everything is
    const uint32_t picSize = r.Get<uint32_t>();
    const uint32_t bkSize = r.Get<uint32_t>();
    const uint8_t orient = r.Get<uint8_t>();
    const uint16_t count = r.Get<uint16_t>();
    const uint16_t form = r.Get<uint16_t>();
    const uint16_t bkCount = r.Get<uint16_t>();
    const uint16_t picCount = r.Get<uint16_t>();
    const uint16_t scale = r.Get<uint16_t>();
    // These values are kept for ReloadImagesFrom, which has to find the images again without
    // parsing the header.
    FHeaderSize = HeaderSize;
    FBkImageSize = bkSize;
    FDibImageSize = picSize;
    FBkImageCount = bkCount;
    FDibImageCount = picCount;
    FScrollOrient = orient == 1 ? TTrackerOrientation::dtoHorizontal : TTrackerOrientation::dtoVertical;
    if (bkSize) {
        if (!r.Has(bkSize)) return false;
        // A background that cannot be decoded is simply absent, while a missing picture ends the
        // load below.
        FBkImage = ReadBackground(r, bkSize, bkCount);
    }
    FDib = ReadPicture(r, picSize, picCount);
    if (!FDib) return false;
    FDibScale = scale <= 1 ? 1.0f : float(scale);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TTrackerItem>();
        // Must come before loading, because SetText decides by this flag whether to split the
        // text.
        item->SetUseExtentText(FUseExtentText);
        // Items read before a broken record stay in the list.
        if (!(form == 0 ? item->LoadOldRecord(r) : item->LoadFromBuffer(r))) return false;
        FList.push_back(std::move(item));
    }
    return true;
}

bool TTrackerModel::ReadOldBuffer(TByteReader& r)
{
    if (!r.Has(OldHeaderSize)) return false;
    r.Skip(12);
    const uint16_t count = r.Get<uint16_t>();
    FHeaderSize = OldHeaderSize;
    // Zero counts and sizes make ReloadImagesFrom skip the background and read one plain picture
    // behind the old header.
    FBkImageSize = 0;
    FDibImageSize = 0;
    FBkImageCount = 0;
    FDibImageCount = 0;
    FDib = ReadPicture(r, 0, 0);
    if (!FDib) return false;
    FDibScale = 1;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TTrackerItem>();
        item->SetUseExtentText(FUseExtentText);
        if (!item->LoadOldRecord(r)) return false;
        FList.push_back(std::move(item));
    }
    return true;
}

void TTrackerModel::LoadFromStream(QIODevice& f)
{
    BeginLoad();
    QByteArray bytes = ReadDeviceBytes(f, HeaderSize);
    if (!bytes.isNull()) {
        TByteReader head(bytes);
        head.Skip(4);
        const qint64 total = head.Get<uint32_t>();
        const qint64 left = f.isSequential() ? f.bytesAvailable() : f.size() - f.pos();
        // The stored total is used only if the device can supply it; then the bytes behind the
        // block stay unread. A total that is too small or too large makes the read take everything
        // left.
        const qint64 rest = total >= HeaderSize && total - HeaderSize <= left ? total - HeaderSize : left;
        bytes += f.read(rest);
        TByteReader r(bytes);
        ReadBlocks(r);
        if (FDibCanvas && FDibScale != FDibCanvas->ScaleFactor()) {
            FDibCanvas->SetScaleFactor(FDibScale);
            PrepareContext();
        }
    }
    AfterLoad(false);
}

void TTrackerModel::ReloadImagesFrom(QIODevice& f, int64_t ADataPosition)
{
    // ADataPosition is where the data block starts, so the header length seen at load time leads
    // to the first image. The images must then be read in file order, background first.
    if (ADataPosition < 0 || !f.seek(ADataPosition + FHeaderSize)) return;
    if (FBkImageSize) {
        const QByteArray bk = ReadDeviceBytes(f, FBkImageSize);
        if (bk.isNull()) return;
        TByteReader r(bk);
        FBkImage = ReadBackground(r, FBkImageSize, FBkImageCount);
    }
    if (FDibImageCount) {
        const QByteArray pic = ReadDeviceBytes(f, FDibImageSize);
        if (pic.isNull()) return;
        TByteReader r(pic);
        FDib = ReadPicture(r, FDibImageSize, FDibImageCount);
    } else {
        TDibObject dib(false);
        if (!dib.LoadFromStream(f)) return;
        FDib = std::make_unique<TLargeImage>(TileSize);
        FDib->SplitFromDib(dib);
    }
    // The scroll position and the bar are left alone, as the same images are expected back.
    UpdateContentSize();
}

// ---------------------------------------------------------------------------------------------
// Files and stores

namespace {
QString PlatformName(const QString& AFile)
{
    QString name = AFile;
    name.replace(u'\\', u'/');
    return name;
}
} // namespace

bool TTrackerModel::SaveToFile(const QString& AFile) const
{
    const QByteArray buf = GetDataBuffer(nullptr, 100);
    if (buf.isEmpty()) return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile f(PlatformName(AFile));
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(buf) != buf.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool TTrackerModel::LoadFromFile(const QString& AFile)
{
    QFile f(PlatformName(AFile));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    // A read error is caught before SetDataBuffer clears the model. True therefore means that the
    // file was read, not that its content was recognised.
    if (f.error() != QFileDevice::NoError) return false;
    SetDataBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return true;
}

bool TTrackerModel::LoadFromODFMemo(TODFObj* odf, const QString& AFieldname, int32_t ARecNo)
{
    if (!odf || !odf->Active() || !odf->ODF()) return false;
    TODFFile* file = odf->ODF();
    // Moves the file's current record and leaves it there; 0 or less reads the record that is
    // already current.
    if (ARecNo > 0) file->Go(uint32_t(ARecNo));
    const QByteArray block = file->ReadFromMemo(AFieldname);
    // An empty memo returns before anything is cleared, so the present content stays.
    if (block.isEmpty()) return false;
    SetDataBuffer(block);
    return true;
}

bool TTrackerModel::LoadFromODAMemo(TODFObj* odf, const QString& AFieldname, int32_t ARecNo)
{
    if (!odf || !odf->Active() || !odf->ODF() || !odf->ODF()->Archived()) return false;
    TODFFile* file = odf->ODF();
    if (ARecNo > 0) file->Go(uint32_t(ARecNo));
    const qint64 pos = file->MemoPositionInFile(AFieldname);
    QIODevice* stream = file->ODFStream();
    if (pos < 0 || !stream || !stream->seek(pos)) return false;
    // The memo's own size bounds the read inside the archive.
    const qint64 size = file->GetFm(AFieldname).mfSize;
    const qint64 left = stream->size() - stream->pos();
    QBuffer memo;
    // The memo is copied to a buffer of its own, so LoadFromStream sees the end of the memo as the
    // end of the device and cannot run on into the archive.
    memo.setData(stream->read(std::min(size, left)));
    memo.open(QIODevice::ReadOnly);
    // This path leaves the SoundID fields unset, unlike LoadFromODFMemo, which goes through
    // SetDataBuffer.
    LoadFromStream(memo);
    return true;
}

bool TTrackerModel::LoadFromResource(TKQZResourceFile* ARes, int32_t ID)
{
    if (!ARes) return false;
    QString name;
    const QByteArray block = ARes->GetResourceData(ID, name);
    // A resource without data leaves the model as it was.
    if (block.isEmpty()) return false;
    SetDataBuffer(block);
    return true;
}

} // namespace pimoli
