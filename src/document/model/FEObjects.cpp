// The object list of a document.
#include "document/model/FEObjects.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEObjCaption.h"
#include "document/model/FEObjDrawing.h"
#include "document/model/FEObjEquation.h"
#include "document/model/FEObjPicture.h"
#include "document/model/FEObjSound.h"
#include "document/model/FEObjText.h"
#include "document/model/FELines.h"

#include <QIODevice>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

// Owns the objects of a document in an order that is also their stacking: drawing runs from first
// to last in List, while hit tests run backwards so the one drawn last is found first. An object
// in the text is tied to its place by its oiID: the text buffer holds chObject and the format
// buffer holds the ID at the same index. KindClass maps a stored kind to functions that read,
// default or copy it, used by loading, text import and copying. Overlaps compares half-open spans,
// so ranges that just touch do not overlap.
bool Overlaps(int64_t aTop, int64_t aBottom, int64_t bTop, int64_t bBottom) { return aTop < bBottom && bTop < aBottom; }

// Keeps a stored or computed position within 0 and MaxPosition before narrowing: -5 becomes 0.
int32_t BoundedY(int64_t y) { return int32_t(std::clamp<int64_t>(y, 0, TEditorObjects::MaxPosition)); }

} // namespace

TEditorObjects::TEditorObjects(TEditorInfo* AInfo) : FEditorInfo(AInfo) {}
TEditorObjects::~TEditorObjects() = default;

void TEditorObjects::Clear() { List.clear(); }

TObjectItem* TEditorObjects::GetObject(int Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

void TEditorObjects::Add(std::unique_ptr<TObjectItem> Obj)
{
    if (Obj) List.push_back(std::move(Obj));
}

int TEditorObjects::IndexOfObject(const TObjectItem* Obj) const
{
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].get() == Obj) return int(i);
    return -1;
}

void TEditorObjects::Delete(TObjectItem* Obj) { Extract(Obj); }

std::unique_ptr<TObjectItem> TEditorObjects::Extract(TObjectItem* Obj)
{
    const int i = IndexOfObject(Obj);
    if (i < 0) return nullptr;
    // Moved out before erase, which would otherwise destroy the object with its slot. Delete drops
    // the returned pointer, and that is what destroys the object there.
    std::unique_ptr<TObjectItem> r = std::move(List[size_t(i)]);
    List.erase(List.begin() + i);
    return r;
}

TObjectItem* TEditorObjects::ObjectOfID(uint8_t ID) const
{
    for (const auto& o : List)
        if (o->ObjectInfo().oiID == ID) return o.get();
    return nullptr;
}

// Gives the lowest free ID: with 1, 2 and 4 in use it gives 3. 0 is not handed out, since callers
// read it as a list with all 255 IDs taken.
uint8_t TEditorObjects::GetNewID() const
{
    bool used[256] = {};
    for (const auto& o : List) used[o->ObjectInfo().oiID] = true;
    for (int id = 1; id <= 255; ++id)
        if (!used[id]) return uint8_t(id);
    return 0;
}

// Obj is moved from on success alone; when the result is false the caller still owns it and its
// header is unchanged.
bool TEditorObjects::AddNewObject(std::unique_ptr<TObjectItem>& Obj)
{
    if (!Obj) return false;
    const uint8_t id = GetNewID();
    if (id == 0) return false;
    Obj->MutableInfo().oiID = id;
    Obj->SetEditorInfo(FEditorInfo);
    Obj->SetShowContent(FShowContent);
    List.push_back(std::move(Obj));
    return true;
}

void TEditorObjects::DeleteObject(uint8_t ID)
{
    if (TObjectItem* o = ObjectOfID(ID)) Delete(o);
}

// Both buffers must match, since the format unit of an ordinary character could equal the ID as
// well. A result of -1 means no such pair or no buffers.
int32_t TEditorObjects::IndexOf(uint8_t ID) const
{
    if (!FEditorInfo || !FEditorInfo->eiBuffers) return -1;
    const char16_t* t = FEditorInfo->TextBuffer();
    const uint8_t* f = FEditorInfo->FormatBuffer();
    const uint32_t n = FEditorInfo->TextLength();
    if (!t || !f) return -1;
    // The end of the text is part of the search: the buffer keeps its end pair there.
    for (uint32_t i = 0; i <= n; ++i)
        if (t[i] == chObject && f[i] == ID) return int32_t(i);
    return -1;
}

int32_t TEditorObjects::GetObjectIndex(int Index) const
{
    const TObjectItem* o = GetObject(Index);
    return o ? IndexOf(o->ObjectInfo().oiID) : -1;
}

int32_t TEditorObjects::ObjectOfTextIndex(const QString& AText) const
{
    for (const auto& o : List)
        if (o->IDText() == AText) return o->ObjectInfo().oiID;
    return -1;
}

TObjectItem* TEditorObjects::ObjectAt(int32_t x, int32_t y)
{
    for (auto it = List.rbegin(); it != List.rend(); ++it)
        if ((*it)->IsPointIn(QPoint(x, y))) return it->get();
    return nullptr;
}

bool TEditorObjects::MouseDown(int32_t x, int32_t y, TObjectItem*& OnObject)
{
    OnObject = nullptr;
    for (auto it = List.rbegin(); it != List.rend(); ++it)
        if ((*it)->MouseDown(x, y) != 0) {
            OnObject = it->get();
            return true;
        }
    return false;
}

int32_t TEditorObjects::MouseUp(int32_t x, int32_t y)
{
    for (auto it = List.rbegin(); it != List.rend(); ++it)
        if ((*it)->MouseUp(x, y) != 0) return 1;
    return 0;
}

TObjectItem* TEditorObjects::DblClick(int32_t x, int32_t y)
{
    for (auto it = List.rbegin(); it != List.rend(); ++it)
        if ((*it)->DoubleClick(x, y)) return it->get();
    return nullptr;
}

void TEditorObjects::Action(QPainter* ACanvas)
{
    const TRect b = Bounds();
    for (const auto& o : List)
        if (o->VisibleIn(b)) o->Action(ACanvas);
}

void TEditorObjects::EnableActivate(bool Enable)
{
    for (const auto& o : List) o->SetActive(Enable);
}

void TEditorObjects::Hide()
{
    for (const auto& o : List) o->Hide();
}

void TEditorObjects::FontIncrease(int32_t AInc)
{
    for (const auto& o : List) o->FontIncrease(AInc);
}

void TEditorObjects::SetDarkMode(bool Value)
{
    for (const auto& o : List) o->SetDarkMode(Value);
}

void TEditorObjects::ZeroObjPos()
{
    for (const auto& o : List) o->SetShowing(false);
}

void TEditorObjects::ScrollObjects(int32_t XAmount, int32_t YAmount)
{
    for (const auto& o : List) {
        o->TheX += XAmount;
        o->TheY += YAmount;
    }
}

void TEditorObjects::SetShowContent(bool Value)
{
    for (const auto& o : List) {
        const uint16_t k = o->ObjectInfo().oiStyle;
        if (k == osPicture || k == osPictureOld5) o->SetShowContent(Value);
    }
    // AddNewObject, LoadFrom and NewObjectFromText hand this value to objects that join later.
    FShowContent = Value;
}

bool TEditorObjects::HasOldImageFormat() const
{
    for (const auto& o : List)
        if (o->IsOldFormat()) return true;
    return false;
}

// Down means towards the end of List: the object is drawn later and hit earlier. The last object
// stays where it is.
void TEditorObjects::MoveDown(TObjectItem* Obj)
{
    const int i = IndexOfObject(Obj);
    if (i >= 0 && i + 1 < Count()) std::swap(List[size_t(i)], List[size_t(i) + 1]);
}

void TEditorObjects::MoveUp(TObjectItem* Obj)
{
    const int i = IndexOfObject(Obj);
    if (i > 0) std::swap(List[size_t(i)], List[size_t(i) - 1]);
}

void TEditorObjects::BringToFront(TObjectItem* Obj)
{
    const int i = IndexOfObject(Obj);
    // Rotating keeps the order of the others: bringing B forward in A, B, C, D gives A, C, D, B.
    if (i >= 0) std::rotate(List.begin() + i, List.begin() + i + 1, List.end());
}

void TEditorObjects::SendToBack(TObjectItem* Obj)
{
    const int i = IndexOfObject(Obj);
    if (i > 0 && i + 1 < Count()) std::rotate(List.begin(), List.begin() + i, List.begin() + i + 1);
}

void TEditorObjects::ResetObjects()
{
    for (const auto& o : List) o->Reset();
}

TRect TEditorObjects::Bounds() const { return FEditorInfo ? FEditorInfo->eiBoundRect : TRect{}; }

void TEditorObjects::FitObjects()
{
    if (List.empty()) return;
    const TRect b = Bounds();
    for (const auto& o : List) o->Fit(0, b.Width() - 100, b.Height() - 80);
}

// First half of a pair: floated objects are marked here, then UpdateFloatedPositionAt clears the
// mark as the text at their anchor gets a position.
void TEditorObjects::InvalidPositionObjects()
{
    for (const auto& o : List)
        if (o->IsFloated()) o->SetPositionInvalid(true);
}

bool TEditorObjects::UpdateFloatedPositionAt(int32_t Idx, int32_t Len, int32_t AbsY)
{
    bool r = false;
    // Both ends count, and the range runs 2 past Idx + Len: Idx 10 with Len 5 takes anchors 10 to
    // 17. 64 bits keep the sum from overflowing.
    const int64_t from = Idx, to = int64_t(Idx) + Len + 2;
    for (const auto& o : List) {
        if (!o->IsFloated()) continue;
        const int64_t a = o->ObjectInfo().oiAnchorAt;
        if (a >= from && a <= to) {
            o->MutableInfo().oiPosition = BoundedY(AbsY);
            o->SetPositionInvalid(false);
            r = true;
        }
    }
    return r;
}

bool TEditorObjects::SetFloatedAt(TObjectItem* Obj, int32_t x, int32_t y)
{
    if (!Obj) return false;
    const TRect b = Bounds();
    const int32_t w = Obj->DataWidth();
    // With a right edge of 800 and a width of 200, x 700 becomes 600. An object wider than the
    // right edge gives a negative limit, and the outer max sets x to 0.
    x = std::max(0, std::min(x, b.Right - w));
    TObjectInfo& i = Obj->MutableInfo();
    bool changed = false;
    if (i.oiLayout != 0) {
        // Pixels become points at 96 to the inch: a gap of 96 pixels gives 72. The comparison is
        // made before the store, or it would not see a change.
        const double m = (b.Right - x - w) * 72.0 / 96.0;
        changed = m != i.oiMargins.omRight;
        i.oiMargins.omRight = m;
    } else {
        const double m = x * 72.0 / 96.0;
        changed = m != i.oiMargins.omLeft;
        i.oiMargins.omLeft = m;
    }
    y = BoundedY(y);
    if (i.oiPosition != y) changed = true;
    i.oiPosition = y;
    return changed;
}

int32_t TEditorObjects::GetObjsHeight() const
{
    int32_t r = 0;
    for (const auto& o : List) r = std::max(r, BoundedY(int64_t(o->Position()) + o->Height()));
    return r;
}

TObjectItem* TEditorObjects::GetWrapObjectAt(int32_t AbsY, int32_t AHeight) const
{
    for (const auto& o : List)
        if (o->IsWrappedAt(AbsY, AHeight)) return o.get();
    return nullptr;
}

void TEditorObjects::InvalidDrawingStateObjects()
{
    for (const auto& o : List)
        if (o->IsFloated()) o->SetShowing(false);
}

void TEditorObjects::ValidDrawingStateObjects()
{
    for (const auto& o : List)
        if (o->IsFloated()) o->SetShowing(true);
}

void TEditorObjects::PlaceFloated(TObjectItem& Obj, int32_t AbsY, int32_t& x, int32_t& y)
{
    const TRect b = Bounds();
    const auto& m = Obj.ObjectInfo().oiMargins;
    // Stored positions and margins are outside data: the sums are kept within 32 bits.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    x = clamp(Obj.ObjectInfo().oiLayout == 1 ? int64_t(b.Right) + PointsToPixels(m.omLeft) - Obj.Width()
                                             : int64_t(b.Left) + PointsToPixels(m.omLeft));
    // Document position to view position: 1000 with a top margin of 10 pixels and AbsY 900 gives
    // 110.
    y = clamp(int64_t(Obj.Position()) + PointsToPixels(m.omTop) - AbsY);
}

void TEditorObjects::PrintFloatedObjectAt(QPainter* ACanvas, int32_t AbsY, bool CheckHeight, int32_t FOrgX,
                                          int32_t FOrgY)
{
    const TRect b = Bounds();
    for (const auto& o : List) {
        if (!o->IsFloated()) continue;
        const int64_t top = int64_t(o->Position()) - AbsY, bottom = top + o->Height();
        // An object at 1000 with height 50 and AbsY 900 spans 100 to 150 and passes for bounds
        // from 0 to 600; one partly in view passes too.
        if (!Overlaps(top, bottom, b.Top, b.Bottom)) continue;
        int32_t x, y;
        PlaceFloated(*o, AbsY, x, y);
        if (CheckHeight && int64_t(y) + o->Height() > b.Bottom) continue;
        o->DrawObject(ACanvas, x, y, FEditorInfo && FEditorInfo->eiPrinting);
        o->SetOrigin(FOrgX, FOrgY);
    }
}

void TEditorObjects::DrawFloatedObjectAt(QPainter* ACanvas, int32_t)
{
    PrintFloatedObjectAt(ACanvas, FEditorInfo && FEditorInfo->eiLines ? FEditorInfo->AbsTopLinePos() : 0, false,
                         0, 0);
}

void TEditorObjects::PreviewFloatedObjectAt(QPainter* ACanvas, int32_t AbsY, double Zoom)
{
    const TRect b = Bounds();
    for (const auto& o : List) {
        if (!o->IsFloated()) continue;
        const int64_t top = int64_t(o->Position()) - AbsY, bottom = top + o->Height();
        // Unlike printing, an object must lie wholly within the bounds to be shown.
        if (top < b.Top || bottom > b.Bottom) continue;
        int32_t x, y;
        PlaceFloated(*o, AbsY, x, y);
        TObjectInfo& i = o->MutableInfo();
        // DrawObject takes its size from the header, so the zoomed size is put there for the call
        // and the true size restored after it; otherwise the preview would change the document.
        const uint16_t w = i.oiWidth, h = i.oiHeight;
        auto zoomed = [Zoom](double v, double lo, double hi) {
            // Under the default rounding mode halves go to even: 25 at zoom 0.5 is 12.5 and
            // becomes 12. An infinite or NaN result becomes 0, as converting it to an integer is
            // undefined.
            const double r = std::nearbyint(v * Zoom);
            return std::isfinite(r) ? std::clamp(r, lo, hi) : 0.0;
        };
        i.oiWidth = uint16_t(zoomed(w, 0, 65535));
        i.oiHeight = uint16_t(zoomed(h, 0, 65535));
        o->DrawObject(ACanvas, int32_t(zoomed(x, INT32_MIN, INT32_MAX)), int32_t(zoomed(y, INT32_MIN, INT32_MAX)),
                      FEditorInfo && FEditorInfo->eiPrinting);
        i.oiWidth = w;
        i.oiHeight = h;
    }
}

uint32_t TEditorObjects::GetSize() const
{
    uint64_t r = 0;
    for (const auto& o : List) r += o->GetDataSize();
    return uint32_t(r);
}

// Blocks follow each other without gaps, and the return value is the index after the last. Buffer
// must have room for GetSize() bytes from Index, as no bound is checked here.
int64_t TEditorObjects::SaveTo(uint8_t* Buffer, int64_t Index)
{
    for (const auto& o : List) {
        const uint32_t n = o->GetDataSize();
        o->WriteTo(Buffer, Index);
        Index += n;
    }
    return Index;
}

QByteArray TEditorObjects::SaveToBytes()
{
    QByteArray r(qsizetype(GetSize()), '\0');
    SaveTo(reinterpret_cast<uint8_t*>(r.data()), 0);
    return r;
}

bool TEditorObjects::SaveToStream(QIODevice* AStream)
{
    bool ok = true;
    // The write stands left of &&, so a failure does not stop the objects after it from being
    // written.
    for (const auto& o : List) ok = o->WriteToStream(AStream) && ok;
    return ok;
}

namespace {

// How the list builds one kind: from a stored block, from a text-form header alone (null: the
// header is read as a block of its own), and as a copy.
struct TKindClass {
    // LoadFrom steps by the last argument, so it must receive the full block length, header
    // included.
    std::unique_ptr<TObjectItem> (*CreateFrom)(TEditorInfo*, const uint8_t*, uint64_t, int64_t, uint64_t&);
    std::unique_ptr<TObjectItem> (*FromHeader)(TEditorInfo*, const TObjectInfo&);
    std::unique_ptr<TObjectItem> (*InitFrom)(TEditorInfo*, uint8_t, const TObjectItem&);
};

template <class T> TKindClass ClassOf()
{
    // Wrappers are needed since each class returns its own unique_ptr type, and a function pointer
    // does not convert between return types. The lambdas capture nothing, so they fit plain
    // pointers.
    return {[](TEditorInfo* I, const uint8_t* B, uint64_t S, int64_t X, uint64_t& U) -> std::unique_ptr<TObjectItem> {
                return T::CreateFrom(I, B, S, X, U);
            },
            nullptr,
            [](TEditorInfo* I, uint8_t ID, const TObjectItem& O) -> std::unique_ptr<TObjectItem> {
                return T::InitFrom(I, ID, O);
            }};
}

template <class T> TKindClass ClassWithHeaderOf()
{
    TKindClass r = ClassOf<T>();
    r.FromHeader = [](TEditorInfo* I, const TObjectInfo& H) -> std::unique_ptr<TObjectItem> {
        return T::CreateFromHeader(I, H);
    };
    return r;
}

// The class each kind number selects; null for a kind this list does not build.
const TKindClass* KindClass(uint16_t Style)
{
    // Static, so each entry keeps one address and KindClass results can be compared as pointers,
    // as InsertImageFromBuffer does.
    static const TKindClass sound = ClassOf<TSoundObject>();
    static const TKindClass drawing = ClassWithHeaderOf<TDrawingObj>();
    static const TKindClass text = ClassWithHeaderOf<TTextObject>();
    static const TKindClass caption = ClassWithHeaderOf<TCaptionObject>();
    static const TKindClass picture = ClassOf<TImageObj>();
    static const TKindClass equation = ClassOf<TFEEquationObj>();
    switch (Style) {
    case osSound: return &sound;
    case osDrawing: return &drawing;
    case osTextBox: return &text;
    case osCaption: return &caption;
    case osPicture: case osPictureOld5: case osPictureOld10: return &picture;
    case osEquation: return &equation;
    default: return nullptr;
    }
}

} // namespace

std::unique_ptr<TObjectItem> TEditorObjects::CreateObjectFrom(TEditorInfo* AInfo, const uint8_t* Buffer,
                                                              uint64_t BufferSize, int64_t Index, uint64_t& Used)
{
    TObjectInfo h;
    Used = 0;
    if (!ReadObjectInfo(Buffer, BufferSize, Index, h)) return nullptr;
    const TKindClass* k = KindClass(h.oiStyle);
    std::unique_ptr<TObjectItem> o = k ? k->CreateFrom(AInfo, Buffer, BufferSize, Index, Used) : nullptr;
    if (o) o->MutableInfo().oiPosition = BoundedY(o->Position());
    return o;
}

std::unique_ptr<TObjectItem> TEditorObjects::CreateObjectFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader)
{
    const TKindClass* k = KindClass(AHeader.oiStyle);
    if (!k) return nullptr;
    // Kinds whose data lies after the header get their defaults; the others read the header as a
    // block of its own, their data coming from the host.
    if (k->FromHeader) return k->FromHeader(AInfo, AHeader);
    uint8_t block[ObjectInfoSize];
    std::memcpy(block, &AHeader, ObjectInfoSize);
    uint64_t used = 0;
    // The block holds no bytes after the header, so a sound or picture header that is not linked
    // and claims data is refused, while an oiSize of 0 gives an empty object.
    return k->CreateFrom(AInfo, block, ObjectInfoSize, 0, used);
}

std::unique_ptr<TObjectItem> TEditorObjects::CopyObject(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj)
{
    const TKindClass* k = KindClass(Obj.ObjectInfo().oiStyle);
    return k ? k->InitFrom(AInfo, AID, Obj) : nullptr;
}

// All or nothing: new objects go after those present, and one bad block removes what this call
// added, so a failure at the third of 3 drops the first two. Success returns the index just past
// the last block. IDs stay as stored, since IndexOf finds an object's place in the text by its ID.
int64_t TEditorObjects::LoadFrom(const uint8_t* Buffer, uint64_t BufferSize, int64_t Index, uint16_t ACount)
{
    if (ACount == 0) return Index;
    if (ACount > 255 || !Buffer || Index < 0) return -1;
    const size_t before = List.size();
    auto refuse = [&] {
        List.resize(before);
        return int64_t(-1);
    };
    for (uint16_t n = 0; n < ACount; ++n) {
        TObjectInfo h;
        if (!ReadObjectInfo(Buffer, BufferSize, Index, h)) return refuse();
        uint64_t used = 0;
        if (!KindClass(h.oiStyle)) {
            // A kind this list cannot build is stepped over by its stored size, so the bytes
            // after the block are not taken for objects.
            used = ObjectInfoSize + uint64_t(h.oiSize);
            // Subtracting avoids an overflow and keeps Index inside the buffer; a block that ends
            // exactly at the end of the buffer passes.
            if (BufferSize - uint64_t(Index) < used) return refuse();
            Index += int64_t(used);
            continue;
        }
        std::unique_ptr<TObjectItem> o = CreateObjectFrom(FEditorInfo, Buffer, BufferSize, Index, used);
        if (!o) return refuse();
        o->SetShowContent(FShowContent);
        List.push_back(std::move(o));
        Index += int64_t(used);
    }
    return Index;
}

TObjectItem* TEditorObjects::NewObjectFromText(const QString& AText)
{
    const TObjectInfo h = TObjectItem::ObjectInfoFromText(AText);
    std::unique_ptr<TObjectItem> o = CreateObjectFromHeader(FEditorInfo, h);
    if (!o) return nullptr;
    o->SetShowContent(FShowContent);
    List.push_back(std::move(o));
    return List.back().get();
}

// 0 means failure: no source, no free ID or a kind that cannot be copied. Obj may belong to
// another list, as the copy gets its own ID and this list's editor.
uint8_t TEditorObjects::NewObjectFrom(const TObjectItem* Obj)
{
    if (!Obj) return 0;
    const uint8_t id = GetNewID();
    if (id == 0) return 0;
    std::unique_ptr<TObjectItem> o = CopyObject(FEditorInfo, id, *Obj);
    if (!o) return 0;
    List.push_back(std::move(o));
    return id;
}

TObjectItem* TEditorObjects::InsertImageFromBuffer(const uint8_t* P, uint64_t Size)
{
    if (!P || GetNewID() == 0) return nullptr;
    TObjectInfo h;
    // Kinds 1, 5 and 10 all read as pictures.
    if (!ReadObjectInfo(P, Size, 0, h) || KindClass(h.oiStyle) != KindClass(osPicture)) return nullptr;
    uint64_t used = 0;
    std::unique_ptr<TObjectItem> o = CreateObjectFrom(FEditorInfo, P, Size, 0, used);
    // A failed creation leaves o null, which AddNewObject refuses, so one test covers both cases.
    // The stored ID is replaced by a new one.
    if (!AddNewObject(o)) return nullptr;
    return List.back().get();
}

// Expects text already brought in whose object characters still carry IDs of Objs. Those objects
// are copied under IDs of this list, and the new ID is written back into the format buffer. If the
// source has ID 3 and 1 to 5 are taken here, the copy gets 6 and so does the character.
void TEditorObjects::AddFrom(const TEditorObjects* Objs, uint32_t Index, uint32_t Len)
{
    if (!Objs || !FEditorInfo || !FEditorInfo->eiBuffers) return;
    TEditorBuffer& b = *FEditorInfo->eiBuffers;
    const uint64_t n = b.TextLength();
    // The end Index + Len is included but cut off at the text length; 64 bits keep the sum from
    // wrapping.
    for (uint64_t p = Index; p <= uint64_t(Index) + Len && p < n; ++p) {
        if (b.TextBuffer()[p] != chObject) continue;
        const TObjectItem* src = Objs->ObjectOfID(b.FormatBuffer()[p]);
        const uint16_t k = src ? src->ObjectInfo().oiStyle : 0;
        const bool copyable = k == osPicture || k == osPictureOld5 || k == osPictureOld10 || k == osSound
            || k == osCaption || k == osDrawing || k == osTextBox;
        const uint8_t id = copyable ? GetNewID() : 0;
        std::unique_ptr<TObjectItem> o = id ? CopyObject(FEditorInfo, id, *src) : nullptr;
        if (o) {
            List.push_back(std::move(o));
            b.FormatData()[p] = id;
        } else {
            // Without a copy the character would point at a missing or unrelated object, so it
            // becomes a plain space with format 0.
            b.TextData()[p] = u' ';
            b.FormatData()[p] = 0;
        }
    }
}

} // namespace pimoli
