// The complex page: items, answer cells, embedded exercises, scrolling, commands and narration.
#include "exercises/models/ExerComplex.h"

#include "core/XQDibObj.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/EnglishAnswer.h"
#include "exercises/models/ExerQAs.h"
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>

namespace pimoli {

namespace {

bool SameTextAscii(const QString& A, const QString& B) { return AsciiLower(A) == AsciiLower(B); }

// Going through unsigned keeps a negative value from spreading its sign bits. For 0x00180001 the
// low word is 1 and the high word 24, which CreateEdit reads for a multiline cell as centred with
// line height 24.
int LowWord(int32_t V) { return int(uint32_t(V) & 0xFFFF); }
int HighWord(int32_t V) { return int(uint32_t(V) >> 16); }

TComplexRect Union(const TComplexRect& A, const TComplexRect& B)
{
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

// The decimal number of a whole text; false for anything else.
bool DecimalOf(const QString& S, int64_t& V)
{
    bool ok = false;
    V = S.toLongLong(&ok, 10);
    // toLongLong skips surrounding blanks, so the trimmed comparison is what rejects " 12". A
    // minus sign passes, and callers must test the range themselves.
    return ok && !S.isEmpty() && S.trimmed() == S;
}

QString PadSeven(int64_t V)
{
    // 1500 becomes "0001500". Equal lengths make text order the same as number order, which the
    // sort in GetSentences needs; numbers with more than seven digits are kept whole.
    QString s = QString::number(V);
    while (s.size() < 7) s.prepend(u'0');
    return s;
}

} // namespace

QString ComplexCheckAnswer(const QString& ACode, bool AThreeState)
{
    // Three states map an empty code and "0" to "0", "1" to itself and the rest to "2". Otherwise
    // an empty code, "0" and "2" give "2", "-1" gives "0", and anything else, such as "3", gives
    // "1".
    if (AThreeState) {
        if (ACode.isEmpty() || ACode == u"0") return QStringLiteral("0");
        return ACode == u"1" ? QStringLiteral("1") : QStringLiteral("2");
    }
    if (ACode.isEmpty() || ACode == u"0" || ACode == u"2") return QStringLiteral("2");
    return ACode == u"-1" ? QStringLiteral("0") : QStringLiteral("1");
}

// ---------------------------------------------------------------------------------------------
// Items

TExerComplexItem::TExerComplexItem(TExerComplexModel* AParent) : FParent(AParent) {}

TExerComplexItem::~TExerComplexItem() = default;

void TExerComplexItem::SetText(const QString& Value)
{
    frText = Value;
    // Keeps frTextSize in step with the text, so text changes should go through SetText.
    UpdateTextSize();
}

void TExerComplexItem::UpdateTextSize()
{
    // Longer texts do not fit the 16-bit count; the writer cuts them to what it holds.
    const qsizetype units = std::min<qsizetype>(frText.size(), 0x7FFE);
    // The count is in bytes of UTF-16 with two more for a terminator: "AB" gives 6, while an empty
    // text gives 0. The longest accepted length, 0x7FFE units, gives 65534 and just fits 16 bits.
    frTextSize = frText.isEmpty() ? 0 : uint16_t(units * 2 + 2);
}

void TExerComplexItem::SetRegion(const QRectF& Rt)
{
    frRegion = {RoundInt(Rt.left()), RoundInt(Rt.top()), RoundInt(Rt.right()), RoundInt(Rt.bottom())};
    // The item stores whole numbers, while its cell gets the unrounded rectangle.
    if (frEditor) frEditor->SetRegion(Rt);
}

namespace {
// Clamped before the cast, because converting a double outside the int32_t range is undefined.
// Floor rounds towards minus infinity, so -0.5 becomes -1.
int32_t Edge(double V) { return int32_t(std::clamp(std::floor(V), double(INT32_MIN), double(INT32_MAX))); }
} // namespace

// A connector also reacts on its dot and on the gap before it, so the region is stretched to the
// dot's outer edge. ConnectRegion must be current, which is the work of UpdateConnectRegions.
TComplexRect TExerComplexItem::HitRegion() const
{
    TComplexRect r = frRegion;
    if (frStyle == TExerComplexItemType::diLeftConnect)
        r.Right = Edge(ConnectRegion.right());
    else if (frStyle == TExerComplexItemType::diRightConnect)
        r.Left = Edge(ConnectRegion.left());
    return r;
}

bool TExerComplexItem::PtInRegion(QPointF Pt) const
{
    // Only this overload skips an item whose cell is hidden; the QPoint one tests the rectangle
    // alone.
    if (frEditor && !frEditor->Visible()) return false;
    const TComplexRect r = HitRegion();
    return r.Left <= Pt.x() && Pt.x() < r.Right && r.Top <= Pt.y() && Pt.y() < r.Bottom;
}

bool TExerComplexItem::PtInRegion(QPoint Pt) const
{
    const TComplexRect r = HitRegion();
    return r.Left <= Pt.x() && Pt.x() < r.Right && r.Top <= Pt.y() && Pt.y() < r.Bottom;
}

void TExerComplexItem::CreateEdit()
{
    // An item has either a cell or an embedded model, and a repeated call keeps the existing one.
    if (frEditor || frModel) return;
    TExerComplexModel* page = FParent;
    const QRectF region = frRegion.ToRectF();
    std::unique_ptr<TExerciseCommonEdit> cell;
    switch (frStyle) {
    case TExerComplexItemType::diEdit: {
        auto e = std::make_unique<TExerciseEdit>(region);
        // For text cells the low word of frData selects the alignment; 3 stands for a
        // one-character cell here and has no meaning for diMulti.
        switch (LowWord(frData)) {
        case 1: e->SetAlignment(TTextAlign::Center); break;
        case 2: e->SetAlignment(TTextAlign::Trailing); break;
        case 3: e->SetOneChar(true); break;
        default: break;
        }
        e->SetAnswer(frText);
        e->SetDrawDots(page->DrawDots);
        e->SetDotColor(page->DotColor);
        cell = std::move(e);
        break;
    }
    case TExerComplexItemType::diMulti: {
        auto e = std::make_unique<TExerciseMultilineEdit>(region);
        switch (LowWord(frData)) {
        case 1: e->SetAlignment(TTextAlign::Center); break;
        case 2: e->SetAlignment(TTextAlign::Trailing); break;
        default: break;
        }
        e->SetLineHeightPts(HighWord(frData));
        e->SetAnswer(frText);
        cell = std::move(e);
        break;
    }
    case TExerComplexItemType::diCheck: {
        auto e = std::make_unique<TExerciseCheck>(region);
        const bool option = page->Options & dmOptionCheck;
        // dmOptionCheck wins when both options are set, and the answer code is then translated by
        // the two-state rules.
        const bool three = !option && (page->Options & dmThreeState);
        e->SetMode(option ? TExerciseCheckMode::cmOption
                          : three ? TExerciseCheckMode::cmThreeState : TExerciseCheckMode::cmNormal);
        // The text is a code with an optional group: "1#3" gives code "1" in group 3. A missing or
        // non-numeric group becomes 0.
        const qsizetype hash = frText.indexOf(u'#');
        const QString code = hash < 0 ? frText : frText.left(hash);
        bool ok = false;
        const int group = hash < 0 ? 0 : frText.mid(hash + 1).trimmed().toInt(&ok);
        e->SetAnswer(ComplexCheckAnswer(code, three));
        e->SetGroupID(ok ? group : 0);
        TDEXImage* bm = option ? page->BitmapQA : page->BitmapCheck;
        e->SetCheckBitmap(bm);
        if (bm) {
            // A check item takes its size from the image. The sums are made in 64 bits and capped,
            // so a position near INT32_MAX cannot overflow.
            frRegion.Right = int32_t(std::min<int64_t>(int64_t(frRegion.Left) + bm->Width(), INT32_MAX));
            frRegion.Bottom = int32_t(std::min<int64_t>(int64_t(frRegion.Top) + bm->Height(), INT32_MAX));
        }
        cell = std::move(e);
        break;
    }
    case TExerComplexItemType::diList: {
        auto e = std::make_unique<TExerciseList>(region);
        e->SetItemText(frText);
        cell = std::move(e);
        break;
    }
    // An underline has no cell; frData itself holds its state, 0 for unmarked and 1 for marked,
    // and starts unmarked.
    case TExerComplexItemType::diUnderline: frData = 0; return;
    case TExerComplexItemType::diArranger: CreateEmbeddedArranger(); return;
    case TExerComplexItemType::diQA: CreateEmbeddedQA(); return;
    default: return;
    }
    cell->SetNormalColor(page->NormalColor);
    cell->SetAnswerColor(page->AnswerColor);
    cell->SetWrongColor(page->WrongColor);
    cell->SetStatus(TExerciseStatus::exNormal);
    cell->SetColor(page->NormalColor);
    // The page's child list owns the cell and frEditor only points to it, which is why ClearItems
    // empties both lists together.
    frEditor = page->Children().Add(std::move(cell));
}

void TExerComplexItem::EmbeddedRefresh()
{
    // frModel is assigned at the very end of the two CreateEmbedded methods. A refresh fired
    // during their setup finds null here and only asks the page to repaint.
    TExerciseModel* m = frModel.get();
    TDibCanvas* c = m ? m->DibCanvas() : nullptr;
    if (c && c->BeginScene()) {
        c->SetViewPort(0, 0);
        c->Clear();
        m->DrawControl(*c);
        c->EndScene();
    }
    FParent->DoRefresh();
}

namespace {

// The fixed-width header of an embedded exercise's text, read by 1-based positions.
struct TEmbeddedHeader {
    QString Text;
    int N = 0;
    bool Valid = false;

    explicit TEmbeddedHeader(const QString& AText) : Text(AText)
    {
        bool ok = false;
        // The first three characters give the length of the font name, and every later field
        // shifts by it. In "005Arial012" N is 5, and Number(4, 0) reads the three characters after
        // the name, giving 12. A bad or negative length counts as 0, so fields are read as if
        // there were no name.
        N = Text.mid(0, 3).toInt(&ok);
        Valid = ok && N >= 0;
        if (!Valid) N = 0;
    }
    QString Field(int From, int Len) const { return Text.mid(From - 1, Len); } // From is 1-based past N
    QString At(int Pos, int Len) const { return Field(N + Pos, Len); }
    int Number(int Pos, int Default) const
    {
        bool ok = false;
        const int v = At(Pos, 3).toInt(&ok);
        return ok ? v : Default;
    }
    bool Flag(int Pos) const { return At(Pos, 3) == u"001"; }
    TColor Color(int Pos) const
    {
        const QString c = At(Pos, 9);
        // A colour is "$" and eight hexadecimal digits. Anything shorter, or with other
        // characters, gives 0.
        if (c.size() < 9 || c[0] != u'$') return 0;
        bool ok = false;
        const uint v = c.mid(1).toUInt(&ok, 16);
        return ok ? TColor(v) : 0;
    }
    QString FontName() const { return Text.mid(3, N); }
    QString Rest(int Pos) const { return Text.mid(N + Pos - 1); }
};

QFont EmbeddedFont(const QFont& PageFont, const QString& AName, float ASize, bool ABold)
{
    // Starts from the page font, so an empty name or a size of 0 keeps the page's value; bold is
    // always set from the header.
    QFont f = PageFont;
    if (!AName.isEmpty()) f.setFamily(AName);
    if (ASize > 0) f.setPointSizeF(ASize);
    f.setBold(ABold);
    return f;
}

} // namespace

void TExerComplexItem::CreateEmbeddedQA()
{
    auto m = std::make_unique<TQAExerciseModel>(frRegion.ToRectF());
    m->SetUseFormatText(true);
    m->SetUseDibFont(FParent->UseDibFont());
    m->SetNumberColor(FParent->ConnectLineColor);
    m->SetCheckBitmap(FParent->BitmapQA);
    // The handler captures this item, so the item must stay at its address while the model lives.
    // The page holds items by unique_ptr, and growing its list does not move them.
    m->OnRefreshEvent = [this](TObject*) { EmbeddedRefresh(); };
    m->DibCanvas()->SetScaleFactor(FParent->DibCanvas()->ScaleFactor());
    m->Resize(frRegion.ToRectF());
    if (!frText.isEmpty()) {
        const TEmbeddedHeader h(frText);
        QString name = h.N == 0 ? FParent->Font().family() : h.FontName();
        float size = float(h.Number(4, 0));
        int raise = 0;
        // The host may substitute the font; name and size are used as the callback leaves them,
        // and raise is not read afterwards.
        if (FParent->OnMapFont) FParent->OnMapFont(this, name, size, raise);
        m->SetAlwaysShowNumber(h.Flag(19));
        m->SetStartNumber(h.Number(22, 1));
        m->SetNumberColor(h.Color(25));
        m->SetNumberWidth(h.Number(34, 40));
        m->SetFont(EmbeddedFont(FParent->Font(), name, size, h.Flag(7)));
        m->SetTextColor(h.Color(10));
        // The text goes in last, when numbering, font and colours are already set. It starts at
        // position 37, behind the number width; in the arranger's longer header it starts at 55.
        m->SetDataText(h.Rest(37));
    }
    frModel = std::move(m);
}

void TExerComplexItem::CreateEmbeddedArranger()
{
    auto m = std::make_unique<TExerciseArrangerModel>(frRegion.ToRectF());
    m->SetUseSpecText(true);
    m->SetUseDibFont(FParent->UseDibFont());
    // Must precede SetDataBuffer, which decides by this flag whether to shuffle the new items.
    m->SetAutoShuffle(FParent->AutoShuffle);
    m->SetMinimumHeight(28);
    m->OnCreateDragger = [this](TObject* Sender, float DX, float DY, std::unique_ptr<QImage> Bitmap) {
        if (FParent->OnCreateDragger)
            FParent->OnCreateDragger(Sender, DX + float(frRegion.Left),
                                     DY + float(frRegion.Top - FParent->Origin().y()), std::move(Bitmap));
    };
    m->OnHideDragger = [this](TObject* Sender) {
        if (FParent->OnHideDragger) FParent->OnHideDragger(Sender);
    };
    m->OnRefreshEvent = [this](TObject*) { EmbeddedRefresh(); };
    m->DibCanvas()->SetScaleFactor(FParent->DibCanvas()->ScaleFactor());
    m->Resize(frRegion.ToRectF());
    if (!frText.isEmpty()) {
        // Holds back updates while the settings below change one by one.
        m->SetEnableUpdated(false);
        const TEmbeddedHeader h(frText);
        QString name = h.N == 0 ? FParent->Font().family() : h.FontName();
        float size = float(h.Number(4, 0));
        int raise = 0;
        if (FParent->OnMapFont) FParent->OnMapFont(this, name, size, raise);
        m->SetShowNumber(h.Flag(19));
        // A start number that is not a number counts from 1.
        m->SetStartNumber(h.Number(22, 1));
        m->SetNumberColor(h.Color(25));
        m->SetShowLines(h.Flag(34));
        m->SetLineColor(h.Color(37));
        m->SetHighlightBarColor(h.Color(46));
        m->SetFont(EmbeddedFont(FParent->Font(), name, size, h.Flag(7)));
        m->SetTextColor(h.Color(10));
        // Switched on here and not left to SetDataBuffer, which does nothing at all for a blank
        // text.
        m->SetEnableUpdated(true);
        m->SetDataBuffer(h.Rest(55));
    }
    frModel = std::move(m);
}

// ---------------------------------------------------------------------------------------------
// The page

TExerComplexModel::TExerComplexModel(const QRectF& ARegion) : TExerciseModel(ARegion) { FEditable = true; }

TExerComplexModel::~TExerComplexModel()
{
    FCurrentItem = nullptr;
    // The class name avoids virtual dispatch in the destructor. Clearing here lets cells and items
    // go while the page's members still exist.
    TExerComplexModel::ClearAll();
}

// Drops every plain pointer the page holds to an item. It must run before items are deleted, or
// the selection, a pressed item or a half-made connection would point to freed memory.
void TExerComplexModel::ForgetItems()
{
    FCurrentItem = nullptr;
    FMouseDownItem = nullptr;
    CurrentConnect = nullptr;
    FIsLeftDown = false;
}

TExerComplexItem* TExerComplexModel::AddItem(const TComplexRect& ARegion, const QString& AText,
                                             TExerComplexItemType AStyle, int AData)
{
    return InsertItem(ARegion, AText, AStyle, AData, ItemCount());
}

TExerComplexItem* TExerComplexModel::AddItem(std::unique_ptr<TExerComplexItem> Item)
{
    if (!Item) return nullptr;
    ItemList.push_back(std::move(Item));
    return ItemList.back().get();
}

TExerComplexItem* TExerComplexModel::InsertItem(const TComplexRect& ARegion, const QString& AText,
                                                TExerComplexItemType AStyle, int AData, int AtIndex)
{
    auto item = std::make_unique<TExerComplexItem>(this);
    item->frRegion = ARegion;
    item->SetText(AText);
    item->frStyle = AStyle;
    item->frData = AData;
    // Positions outside the list are pulled to its ends: -5 inserts first and 99 in a list of
    // three appends. The item has no cell until CreateEdit is called.
    const int at = std::clamp(AtIndex, 0, ItemCount());
    return ItemList.insert(ItemList.begin() + at, std::move(item))->get();
}

void TExerComplexModel::ClearItems()
{
    ForgetItems();
    // Cells go before items. In between, frEditor pointers are stale, so nothing may use the items
    // until the next line has removed them.
    FChildren->Clear();
    ItemList.clear();
}

void TExerComplexModel::ClearAll()
{
    FPicture.reset();
    ClearItems();
}

void TExerComplexModel::SetTextColors(TColor Normal, TColor Answer, TColor Wrong)
{
    NormalColor = Normal;
    AnswerColor = Answer;
    WrongColor = Wrong;
    for (const auto& it : ItemList)
        if (TExerciseCommonEdit* e = it->frEditor) {
            // Only cells are recoloured here. The fields set above serve cells that CreateEdit
            // makes later, and embedded models keep their own colours.
            e->SetNormalColor(Normal);
            e->SetAnswerColor(Answer);
            e->SetWrongColor(Wrong);
        }
}

TExerComplexItem* TExerComplexModel::GetItem(int Index) const
{
    return Index >= 0 && Index < ItemCount() ? ItemList[size_t(Index)].get() : nullptr;
}

int TExerComplexModel::IndexOfItem(const TExerComplexItem* Item) const
{
    for (int i = 0; i < ItemCount(); ++i)
        if (ItemList[size_t(i)].get() == Item) return i;
    return -1;
}

TExerComplexItem* TExerComplexModel::FindItemAt(float X, float Y) const
{
    // Where items overlap, the earlier one in the list wins. X and Y are page coordinates, with
    // the scroll origin already added.
    for (const auto& it : ItemList)
        if (it->PtInRegion(QPointF(X, Y))) return it.get();
    return nullptr;
}

void TExerComplexModel::SetCurrentItem(TExerComplexItem* Value)
{
    if (Value == FCurrentItem) return;
    const TExerComplexItem* old = FCurrentItem;
    FCurrentItem = Value;
    const auto tracking = [](const TExerComplexItem* i) { return i && i->frStyle == TExerComplexItemType::diTrack; };
    // Only a track item changes its look with the selection, so moving between other items needs
    // no repaint.
    if (tracking(old) || tracking(Value)) DoRefresh();
}

QString TExerComplexModel::SelText() const { return FCurrentItem ? FCurrentItem->frText : QString(); }

void TExerComplexModel::SetSelText(const QString& Value)
{
    // Selecting the text that is already current does nothing, not even scroll back to it.
    if (FCurrentItem && SameTextAscii(FCurrentItem->frText, Value)) return;
    if (Value.isEmpty()) {
        SetCurrentItem(nullptr);
        return;
    }
    TExerComplexItem* last = nullptr;
    TComplexRect all;
    for (const auto& it : ItemList)
        if (it->frStyle == TExerComplexItemType::diTrack && SameTextAscii(it->frText, Value)) {
            // Several track items may carry one text, for example a sentence broken over two
            // lines. The view scrolls to the rectangle around all of them, and the last becomes
            // current.
            all = last ? Union(all, it->frRegion) : it->frRegion;
            last = it.get();
        }
    if (last) ScrollInView(all);
    SetCurrentItem(last);
}

void TExerComplexModel::UpdateConnectRegions()
{
    QSizeF dot(16, 16);
    if (BitmapConnect) dot = QSizeF(BitmapConnect->Width(), BitmapConnect->Height());
    for (const auto& it : ItemList) {
        const TComplexRect& r = it->frRegion;
        // The dot is centred on the item's height and stands 8 units outside it. A left item
        // ending at x 100, with top 10 and height 30, gets a 16 unit dot at x 108, y 17.
        const double top = r.Top + (double(r.Height()) - dot.height()) / 2;
        if (it->frStyle == TExerComplexItemType::diLeftConnect)
            it->ConnectRegion = QRectF(QPointF(double(r.Right) + 8, top), dot);
        else if (it->frStyle == TExerComplexItemType::diRightConnect)
            it->ConnectRegion = QRectF(QPointF(double(r.Left) - 8 - dot.width(), top), dot);
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling and layout

void TExerComplexModel::SetOrigin(QPointF Value)
{
    // The active cell is left even when the page turns out not to scroll.
    FChildren->SetCurrent(nullptr);
    // A page 1000 high in a view of 600 scrolls from 0 to 400. A negative limit means everything
    // fits, and the origin stays untouched.
    const int maxOrigin = ExerciseHeight() - RoundInt(Height());
    if (maxOrigin < 0) return;
    const int y = std::clamp(RoundInt(Value.y()), 0, maxOrigin);
    const bool moved = y != RoundInt(FOrigin.y());
    FOrigin = QPointF(0, y);
    if (moved) {
        DoRefresh();
        DoOriginChanged();
    } else {
        // An unchanged position means the scroll has reached an end or a request had no effect, so
        // a running swipe is stopped.
        DoStopSwiping();
    }
}

void TExerComplexModel::ChangeOrigin(int Delta) { SetOrigin(QPointF(0, FOrigin.y() + Delta)); }

void TExerComplexModel::ScrollInView(const TComplexRect& Rt)
{
    const double o = FOrigin.y(), h = Height();
    double target = o;
    if (o > Rt.Top) target = Rt.Top;
    // Tested second, so it wins for a region higher than the view, whose lower end is then shown.
    // With a view of 600 at the top, a bottom of 700 scrolls to 108, and SetOrigin cuts that to
    // the limit.
    if (Rt.Bottom - o > h) target = Rt.Bottom - h + 8;
    SetOrigin(QPointF(0, target));
}

void TExerComplexModel::UpdateScrollbar()
{
    if (!OnScrollbarUpdate) return;
    if (FPicture) {
        // Reporting a new range puts the page back at its top.
        FOrigin = QPointF(0, 0);
        const int h = ExerciseHeight();
        OnScrollbarUpdate(this, h - RoundInt(Height()), 0, h > Height());
    } else {
        OnScrollbarUpdate(this, 0, 0, false);
    }
}

int TExerComplexModel::GetExerciseHeight()
{
    // The picture sets the page size: 2400 pixels at scale 2 make 1200 units. Without a picture
    // the height is 0 and SetOrigin has nothing to scroll.
    return FPicture ? RoundInt(FPicture->Height() / double(FPictureScale)) : 0;
}

int TExerComplexModel::GetExerciseWidth()
{
    return FPicture ? RoundInt(FPicture->Width() / double(FPictureScale)) : 0;
}

void TExerComplexModel::Resize(const QRectF& ARegion)
{
    // Only a changed width goes through the full base resize. A new height just renews region,
    // context and scroll range.
    if (ARegion.width() != FRegion.width()) {
        TExerciseModel::Resize(ARegion);
        return;
    }
    FRegion = QRectF(0, 0, ARegion.width(), ARegion.height());
    PrepareContext();
    DoRefresh();
    UpdateScrollbar();
}

void TExerComplexModel::UpdateControl()
{
    // Items keep their given rectangles, so there is no layout to compute, only the return to the
    // top.
    FOrigin = QPointF(0, 0);
    DoRefresh();
}

void TExerComplexModel::FontChanged()
{
    TExerciseModel::FontChanged();
    DoRefresh();
}

void TExerComplexModel::SetPictureScale(float Value)
{
    if (Value == FPictureScale) return;
    FPictureScale = Value;
    UpdateScrollbar();
    DoRefresh();
}

void TExerComplexModel::SetPicture(std::unique_ptr<TLargeImage> Value)
{
    FPicture = std::move(Value);
    UpdateScrollbar();
    DoRefresh();
}

// ---------------------------------------------------------------------------------------------
// Commands

void TExerComplexModel::Hint()
{
    if (FHintCount >= FMaxHint) return;
    // The active cell gets the hint first. Without one, the current item's cell shows its whole
    // answer. Both ways draw on the same FMaxHint limit.
    if (FChildren->ActiveItem()) {
        FChildren->DoHint();
        ++FHintCount;
        SetCurrentItem(nullptr);
        return;
    }
    if (FCurrentItem) {
        if (FCurrentItem->frEditor) FCurrentItem->frEditor->DoAnswer();
        ++FHintCount;
    }
}

void TExerComplexModel::Answer()
{
    FChildren->SetCurrent(nullptr);
    for (const auto& it : ItemList) {
        switch (it->frStyle) {
        case TExerComplexItemType::diUnderline:
            // An underline with a text is one that should be marked; Done scores it by the same
            // rule.
            if (!it->frText.isEmpty()) it->frData = 1;
            break;
        case TExerComplexItemType::diLeftConnect: {
            // Cleared first, so a left connector without a partner ends unconnected. The partner
            // is the first right connector with exactly the same text, case included.
            it->CurrentConnect = nullptr;
            for (const auto& r : ItemList)
                if (r->frStyle == TExerComplexItemType::diRightConnect && r->frText == it->frText) {
                    it->CurrentConnect = r.get();
                    break;
                }
            break;
        }
        default:
            if (it->frEditor) it->frEditor->DoAnswer();
            if (it->frModel) it->frModel->Answer();
            break;
        }
    }
    FHintCount = 2;
    FState = TExerciseState::esAnswered;
    DoRefresh();
}

void TExerComplexModel::ReDo()
{
    for (const auto& it : ItemList) {
        if (it->frEditor) it->frEditor->Reset();
        if (it->frModel) it->frModel->ReDo();
        // Brings back the state CreateEdit gives an underline, and connections are removed from
        // left and right connectors alike.
        if (it->frStyle == TExerComplexItemType::diUnderline) it->frData = 0;
        if (it->IsConnector()) it->CurrentConnect = nullptr;
    }
    FState = TExerciseState::esDoing;
    DoRefresh();
}

namespace {
int EmbeddedItemCount(const TExerciseModel* M)
{
    // A null model passes both casts as null and counts 0. The arranger is covered by the second
    // cast, since it derives from TKQZListModel.
    if (const auto* qa = dynamic_cast<const TQAExerciseModel*>(M)) return qa->Count();
    if (const auto* list = dynamic_cast<const TKQZListModel*>(M)) return list->Count();
    return 0;
}
} // namespace

float TExerComplexModel::Done()
{
    if (ItemList.empty()) return 0;
    FChildren->SetCurrent(nullptr);
    int right = 0, total = 0;
    for (const auto& it : ItemList) {
        TExerciseCommonEdit* e = it->frEditor;
        switch (it->frStyle) {
        case TExerComplexItemType::diEdit:
        case TExerComplexItemType::diMulti:
        case TExerComplexItemType::diList:
            // Cells with mark 0 are left out of the score entirely, in the total as well as in the
            // right ones.
            if (e && e->Mark() != 0) {
                ++total;
                if (e->Check()) ++right;
            }
            break;
        case TExerComplexItemType::diCheck:
            // In option mode only the choice whose answer is "1" is scored. A question with three
            // choices therefore counts once, and the two left unpicked earn nothing.
            if (e && e->Mark() != 0 && (!(Options & dmOptionCheck) || e->Answer() == u"1")) {
                ++total;
                if (e->Check()) ++right;
            }
            break;
        case TExerComplexItemType::diUnderline:
            ++total;
            // An underline without text is right when left unmarked, so marking everything does
            // not score full.
            if ((it->frData == 1) == !it->frText.isEmpty()) ++right;
            break;
        case TExerComplexItemType::diLeftConnect:
            ++total;
            if (it->CurrentConnect && it->CurrentConnect->frText == it->frText) ++right;
            break;
        case TExerComplexItemType::diArranger:
        case TExerComplexItemType::diQA:
            if (it->frModel) {
                const int n = EmbeddedItemCount(it->frModel.get());
                const float r = it->frModel->Done();
                // The embedded score is turned back into rows so that each row weighs as much as a
                // page item: 0.75 of 4 rows adds 3 right and 4 to the total. Rounding absorbs the
                // float error.
                right += RoundInt(double(r) * n);
                total += n;
            }
            break;
        default: break;
        }
    }
    FState = TExerciseState::esDone;
    DoRefresh();
    // A page with nothing to score gives 0 instead of dividing by zero.
    return total == 0 ? 0.0f : float(right) / float(total);
}

std::unique_ptr<TSentenceList> TExerComplexModel::GetSentences()
{
    struct TRange {
        int64_t Start, End;
    };
    std::vector<std::pair<QString, TRange>> found;
    for (const auto& it : ItemList) {
        if (it->frStyle != TExerComplexItemType::diTrack) continue;
        // A track text names a range after its first colon, such as "2:1500-2300". Texts without a
        // colon or dash are passed over unchanged.
        const qsizetype colon = it->frText.indexOf(u':');
        if (colon < 0) continue;
        const QString rest = it->frText.mid(colon + 1);
        const qsizetype dash = rest.indexOf(u'-');
        if (dash < 0) continue;
        int64_t s = 0, e = 0;
        // A range that is not two decimal numbers ties the region to no sentence.
        if (!DecimalOf(rest.left(dash), s) || !DecimalOf(rest.mid(dash + 1), e) || s < 0 || e < 0
            || s > 0xFFFFFFFF || e > 0xFFFFFFFF)
            continue;
        const QString key = PadSeven(s) + u'-' + PadSeven(e);
        // This rewrites the item itself, "2:1500-2300" becoming "0:0001500-0002300". The
        // sentence's Content below gets the same form, so SetSelText can find the regions by it.
        it->SetText(QStringLiteral("0:") + key);
        found.push_back({key, {s, e}});
    }
    // Sorting the padded keys orders by start and then by end for numbers of up to seven digits,
    // and brings equal ranges side by side for the duplicate test below.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto list = std::make_unique<TSentenceList>();
    for (size_t i = 0; i < found.size(); ++i) {
        // Several regions may share one range; they give one sentence, while each item keeps its
        // text and is still found by it.
        if (i > 0 && found[i].first == found[i - 1].first) continue;
        auto w = std::make_unique<TWaveSentence>();
        w->WaveStart = uint32_t(found[i].second.Start);
        w->WaveEnd = uint32_t(found[i].second.End);
        w->TextStart = 0;
        w->TextLen = 0;
        w->Used = true;
        w->Content = QStringLiteral("0:") + found[i].first;
        list->Add(std::move(w));
    }
    list->Optimize();
    return list;
}

} // namespace pimoli
