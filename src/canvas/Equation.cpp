// Equation row: layout, painting, propagation and the serial forms of a whole equation.
#include "canvas/Equation.h"

#include "canvas/DibCanvas.h"
#include "core/GeneralTypes.h"

#include <QBuffer>
#include <QFile>
#include <cmath>
#include <cstring>

namespace pimoli {

// Holds the elements of one row, owns them and sets them side by side on a common baseline.
// Invalidate walks them from left to right, gives each its base point, lets it measure itself and
// then joins the rectangles into FRegion, from which the size getters read; Draw needs that layout
// first. Elements can hold rows of their own, so layout, painting and storage recurse. The stream,
// buffer and text forms share one shape, a count followed by a style code and fields for each
// element, and the buffer and file forms put a font record in front.
TEquation::TEquation()
{
    InitEquation();
}

TEquation::~TEquation()
{
    FList.clear();
    FParentObj = nullptr;
}

// Also run at the start of each row load, so loading replaces the old elements and clears the
// parent link. The font size is left as it was.
void TEquation::InitEquation()
{
    FParentObj = nullptr;
    FColor = 0;
    FTextColor = 0;
    FList.clear();
    FBasePoint = QPointF(0, 0);
    FRegion = QRectF();
    FBoundsRect = QRectF();
}

uint32_t TEquation::GetObjectSize() const
{
    // Four bytes for the count, and four for the style code before each element: two elements of
    // 20 bytes give 4 + 24 + 24 = 52.
    uint32_t size = 4;
    for (auto& item : FList) size += 4 + item->GetObjectSize();
    return size;
}

// ---- elements ----

TEquationItem* TEquation::Add(std::unique_ptr<TEquationItem> item)
{
    // A null item is ignored; otherwise the row takes ownership and the returned pointer is valid
    // while the element stays in the list.
    if (!item) return nullptr;
    item->SetParentObj(this);
    if (FList.empty()) {
        // A provisional place, one unit right of the base point; Invalidate works out the final
        // one.
        item->SetBasePoint(QPointF(FBasePoint.x() + 1, FBasePoint.y()));
    } else {
        const TEquationItem& last = *FList.back();
        item->SetBasePoint(QPointF(last.BasePoint().x() + last.Rect().width(), last.BasePoint().y()));
    }
    FList.push_back(std::move(item));
    return FList.back().get();
}

TEquationItem* TEquation::Insert(int index, std::unique_ptr<TEquationItem> item)
{
    if (!item) return nullptr;
    index = std::max(index, 0);
    // A negative index inserts at the front, and one at or past the end appends: with three
    // elements, -5 acts as 0 and 7 as Add.
    if (FList.empty() || index >= Count()) return Add(std::move(item));
    // No base point is given here, and the elements behind do not move until the next Invalidate.
    item->SetParentObj(this);
    auto it = FList.insert(FList.begin() + index, std::move(item));
    return it->get();
}

void TEquation::Delete(int index)
{
    if (index >= 0 && index < Count()) FList.erase(FList.begin() + index);
}

void TEquation::Clear()
{
    FList.clear();
}

int TEquation::IndexOf(const TEquationItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FList[size_t(i)].get() == item) return i;
    return -1;
}

TEquationItem* TEquation::GetItem(int index) const
{
    return index >= 0 && index < Count() ? FList[size_t(index)].get() : nullptr;
}

// ---- properties ----

void TEquation::SetParentObj(TEquationItem* Value)
{
    FParentObj = Value;
    // Goes down through the nested rows as well, so the links of a whole subtree can be restored
    // from its top row.
    UpdateParents();
}

void TEquation::UpdateParents()
{
    for (auto& item : FList) {
        item->SetParentObj(this);
        item->UpdateParents();
    }
}

QRectF TEquation::BoundsRect() const
{
    // The separate bounds count only when they have both width and height; until then the laid-out
    // region stands in.
    if (FBoundsRect.right() != FBoundsRect.left() && FBoundsRect.bottom() != FBoundsRect.top()) return FBoundsRect;
    return FRegion;
}

void TEquation::SetBasePoint(const QPointF& Value)
{
    if (Value != FBasePoint) FBasePoint = Value;
}

void TEquation::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    for (auto& item : FList) item->SetColor(Value);
}

void TEquation::SetTextColor(TColor Value)
{
    if (Value == FTextColor) return;
    FTextColor = Value;
    for (auto& item : FList) item->SetTextColor(Value);
}

void TEquation::SetFontSize(float Value)
{
    FFontSize = Value;
    // Passed on even when the value is unchanged, since an element may have been given another
    // size on its own.
    for (auto& item : FList) item->SetFontSize(Value);
}

void TEquation::UpdateSpacing(float Value)
{
    for (auto& item : FList) item->SetSpacing(Value);
}

void TEquation::SetDrawRegionEvent(const TEQDrawRegionEvent& AEvent)
{
    // The row keeps no copy of the handler, so elements added later do not get it from here.
    for (auto& item : FList) item->SetDrawRegionEvent(AEvent);
}

float TEquation::Width() const
{
    return FRegion.width() > 0 ? float(FRegion.width()) : 0;
}

float TEquation::Height() const
{
    return FRegion.height() > 0 ? float(FRegion.height()) : 0;
}

float TEquation::AboveHeight() const
{
    // Distance from the baseline up to the top of the region: base y 50 and top 38 give 12. A
    // region wholly below the baseline gives 0.
    const double h = FBasePoint.y() - FRegion.top();
    return h > 0 ? float(h) : 0;
}

float TEquation::BelowHeight() const
{
    const double h = FRegion.bottom() - FBasePoint.y();
    return h > 0 ? float(h) : 0;
}

// ---- layout and painting ----

void TEquation::Invalidate(TDibCanvas* ACanvas)
{
    if (!ACanvas) return;
    FBaseline = float(ACanvas->Baseline());
    double x = FBasePoint.x();
    const double y = FBasePoint.y();
    for (size_t i = 0; i < FList.size(); ++i) {
        TEquationItem& item = *FList[i];
        // Width is read only after the previous element was measured in the last pass, so placing
        // and measuring must stay in one loop. With base x 0, a first width of 10 and leading
        // spacings of 0 and 2, the second element starts at 12.
        if (i > 0) x += FList[i - 1]->Width();
        x += item.SpacingFirst();
        item.SetBasePoint(QPointF(x, y));
        item.Invalidate(*ACanvas);
    }
    CalcRegion(*ACanvas);
}

void TEquation::CalcRegion(TDibCanvas& ACanvas)
{
    const double top = FBasePoint.y() - ACanvas.BaselineLocal();
    // An empty row keeps this region, 16 wide and one text line high, so it still takes up space
    // in its parent.
    FRegion = QRectF(FBasePoint.x(), top, 16, ACanvas.TextHeight());
    if (FList.empty()) return;
    // Left comes from the first element and right from the last, which relies on their
    // left-to-right order; top and bottom are the extremes over all of them.
    FRegion = FList.front()->Rect();
    double t = FRegion.top(), b = FRegion.bottom();
    for (size_t i = 1; i < FList.size(); ++i) {
        TEquationItem& item = *FList[i];
        item.SetFontSize(FFontSize);
        t = std::min(t, item.Rect().top());
        b = std::max(b, item.Rect().bottom());
    }
    FRegion.setTop(t);
    FRegion.setBottom(b);
    FRegion.setRight(FList.back()->Rect().right());
}

void TEquation::Draw(TDibCanvas* ACanvas)
{
    if (!ACanvas) return;
    for (auto& item : FList) item->Draw(*ACanvas);
}

TEquationItem* TEquation::PtInExpression(const QPointF& Pt) const
{
    // The first hit in list order wins, and the element may answer with one nested inside it.
    for (auto& item : FList)
        if (TEquationItem* hit = item->PtInExpression(Pt)) return hit;
    return nullptr;
}

// ---- rows in the three forms ----

void TEquation::WriteRow(TEQStreamOut& S) const
{
    S.Int32(Count());
    for (auto& item : FList) {
        S.Int32(item->ItemStyle());
        item->Write(S);
    }
}

// The loading loop shared by the three forms; ReadItem supplies the one call that differs. TIn has
// to offer Int32, Ok, Fail and Depth.
template <class TIn, class FReadItem> void TEquation::ReadElements(TIn& In, FReadItem ReadItem)
{
    InitEquation();
    // Nested rows come back through here on the same input, so Depth is the current nesting. Going
    // past the limit fails the input, which stops this loop and those of the rows around it and
    // keeps damaged data from exhausting the stack.
    if (++In.Depth > MaxEquationDepth) In.Fail();
    const int32_t n = In.Int32();
    // A negative count reads nothing, and a huge one ends as soon as the input fails.
    for (int32_t i = 0; i < n && In.Ok(); ++i) {
        const int32_t code = In.Int32();
        if (!In.Ok()) break;
        std::unique_ptr<TEquationItem> item = CreateEquationItemForRead(code);
        if (!item) continue;
        ReadItem(*item);
        // An element cut short by the end of the data is dropped: its fields are not all there.
        if (In.Ok()) FList.push_back(std::move(item));
    }
    // Taken back on leaving, so rows side by side count as one level and only real nesting adds
    // up.
    --In.Depth;
}

void TEquation::ReadRow(TEQStreamIn& S)
{
    ReadElements(S, [&](TEquationItem& Item) { Item.Read(S); });
}

void TEquation::SaveRow(TEQBufferOut& B)
{
    B.Put<int32_t>(Count());
    for (auto& item : FList) {
        B.Put<int32_t>(item->ItemStyle());
        item->SaveObj(B);
    }
}

void TEquation::LoadRow(TEQBufferIn& B)
{
    ReadElements(B, [&](TEquationItem& Item) { Item.LoadObj(B); });
}

void TEquation::ExportRow(TEQTextOut& T) const
{
    T.Int(Count());
    for (auto& item : FList) {
        T.Int(item->ItemStyle());
        item->ExportObj(T);
    }
}

void TEquation::ImportRow(TEQTextIn& T)
{
    ReadElements(T, [&](TEquationItem& Item) { Item.ImportObj(T); });
}

// ---- whole equations ----

bool TEquation::Write(QIODevice& Stream) const
{
    TEQStreamOut out(Stream);
    WriteRow(out);
    return out.Ok();
}

bool TEquation::Read(QIODevice& Stream)
{
    TEQStreamIn in(Stream);
    ReadRow(in);
    return in.Ok();
}

QByteArray TEquation::SaveToBuffer(const QFont& AFont)
{
    QByteArray out;
    const qsizetype size = qsizetype(GetSize());
    out.reserve(size);
    TFontID id;
    FontToFontID(AFont, id);
    TEQBufferOut w(out);
    w.Write(&id, sizeof id);
    SaveRow(w);
    // Fills up with zeros to the announced size: 112 bytes written for a size of 120 get 8 more.
    // Loading goes by the element count, so it does not read this tail as elements.
    if (out.size() < size) out.append(size - out.size(), '\0');
    return out;
}

bool TEquation::SaveToBuffer(uint8_t* Buf, size_t BufSize, const QFont& AFont)
{
    // Asks for the full GetSize before anything is written, so a buffer that is too small stays
    // untouched.
    if (!Buf || BufSize < GetSize()) return false;
    const QByteArray bytes = SaveToBuffer(AFont);
    std::memcpy(Buf, bytes.constData(), std::min(size_t(bytes.size()), BufSize));
    return true;
}

bool TEquation::LoadFromBuffer(const uint8_t* Buf, size_t Size, QFont* AFont)
{
    if (!Buf || Size < sizeof(TFontID)) return false;
    TFontID id;
    std::memcpy(&id, Buf, sizeof id);
    TEQBufferIn in(Buf + sizeof id, Size - sizeof id);
    LoadRow(in);
    // The font is set even when the row was cut short, so AFont may change although the result is
    // false; LoadFromFile sets it only on success.
    if (AFont) SetFontIDToFont(id, *AFont);
    return in.Ok();
}

bool TEquation::LoadFromBuffer(const QByteArray& Buf, QFont* AFont)
{
    return LoadFromBuffer(reinterpret_cast<const uint8_t*>(Buf.constData()), size_t(Buf.size()), AFont);
}

void TEquation::ExportTo(QString& St, int& Index) const
{
    Index = std::clamp(Index, 0, int(St.size()));
    TEQTextOut out(St, Index);
    ExportRow(out);
}

bool TEquation::ImportFrom(const QString& St, int& Index)
{
    TEQTextIn in(St, std::max(Index, 0));
    ImportRow(in);
    // Moved on after a failure too, so the caller can see where reading stopped.
    Index = in.Index();
    return in.Ok();
}

namespace {

// Eleven letters and the closing zero; all 12 bytes are written and compared.
constexpr char EquationSignature[12] = "WBQEquation";

} // namespace

bool TEquation::SaveToFile(const QString& AFilename, const QFont& AFont) const
{
    // The row goes to memory first because the header in front of it holds the total file size.
    QByteArray row;
    {
        QBuffer b(&row);
        b.open(QIODevice::WriteOnly);
        Write(b);
    }
    QFile f(AFilename);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    TFontID id;
    FontToFontID(AFont, id);
    const int32_t total = int32_t(EquationFileHeaderSize + sizeof id + size_t(row.size()));
    TEQStreamOut out(f);
    // The header fields take 12 + 4 + 2 + 4 + 4 = 26 bytes, with the total at offset 18, where
    // LoadFromFile looks for it.
    out.Bytes(EquationSignature, sizeof EquationSignature);
    out.Int32(int32_t(EquationVersion2));
    const uint16_t count = uint16_t(Count());
    out.Bytes(&count, 2);
    out.Int32(total);
    out.Int32(0);
    out.Bytes(&id, sizeof id);
    out.Bytes(row.constData(), row.size());
    f.close();
    return out.Ok();
}

bool TEquation::LoadFromFile(const QString& AFilename, QFont* AFont)
{
    QFile f(AFilename);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 fileSize = f.size();
    char header[EquationFileHeaderSize];
    if (fileSize <= EquationFileHeaderSize || !ReadBytes(f, header, sizeof header)) return false;
    int32_t sizeField;
    std::memcpy(&sizeField, header + 18, 4);
    sizeField = qFromLittleEndian(sizeField);
    // The stored total must equal the real size, so a truncated or extended file is refused before
    // the current elements are touched.
    if (std::memcmp(header, EquationSignature, sizeof EquationSignature) != 0 || sizeField != fileSize)
        return false;
    TFontID id;
    if (!ReadBytes(f, &id, sizeof id)) return false;
    // From here the old elements are gone, even if the row then fails to load.
    if (!Read(f)) return false;
    if (AFont) SetFontIDToFont(id, *AFont);
    return true;
}

// ---- font record ----

void TEquation::FontToFontID(const QFont& AFont, TFontID& AFontID)
{
    // Clears the whole record, so bytes after a short face name are zero and equal fonts give
    // equal records.
    std::memset(&AFontID, 0, sizeof AFontID);
    StringToAnsiBuffer(AFont.family().left(50), reinterpret_cast<uint8_t*>(AFontID.ftFaceName), 50);
    AFontID.ftSize = RoundInt(AFont.pointSizeF());
    AFontID.ftBold = AFont.bold() ? 1 : 0;
    AFontID.ftItalic = AFont.italic() ? 1 : 0;
    AFontID.ftUnderline = 0;
}

void TEquation::SetFontIDToFont(const TFontID& AFontID, QFont& AFont)
{
    AFont.setFamily(AnsiBufferToString(AFontID.ftFaceName));
    // Qt refuses sizes of 0 and below; such a record leaves the size as it was.
    if (AFontID.ftSize > 0) AFont.setPointSizeF(AFontID.ftSize);
    // Only bold or not is stored, so a light or semi-bold font comes back as normal or bold.
    AFont.setWeight(AFontID.ftBold ? QFont::Bold : QFont::Normal);
    AFont.setStyle(AFontID.ftItalic ? QFont::StyleOblique : QFont::StyleNormal);
    // The record has nothing for stretch and strike-out, and underline is written as 0, so all
    // three are reset here; otherwise AFont would keep its earlier settings.
    AFont.setStretch(QFont::Unstretched);
    AFont.setUnderline(false);
    AFont.setStrikeOut(false);
}

} // namespace pimoli
