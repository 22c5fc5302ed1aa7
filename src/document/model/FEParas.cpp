// Paragraph formats: equality, interning, the paragraph bytes of the text, layout data,
// bullets, borders, previews and descriptions.
#include "document/model/FEParas.h"

#include "document/model/FEProcs.h"
#include "document/model/FETextAccess.h"
#include "document/model/FETypes.h"
#include "canvas/Symbols.h"
#include "core/Stream.h"
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimoli {

using fe::CR;
using fe::LF;

namespace {

// Absolute tolerance, so the relation is not transitive: 0.500 equals 0.508 and 0.508 equals
// 0.516, but 0.500 and 0.516 differ. A NaN length equals nothing, itself included.
bool SameInches(double A, double B) { return std::fabs(A - B) <= 0.009; }

bool SameIndent(const TIndent& A, const TIndent& B)
{
    return SameInches(A.inFirst, B.inFirst) && SameInches(A.inLeft, B.inLeft) && SameInches(A.inRight, B.inRight);
}

// An edge with beStyle 0 is not there, so two such edges match whatever colour and spacing they
// still carry. With Always those leftovers must agree too.
bool SameEdge(const TBorderEdge& A, const TBorderEdge& B, bool Always)
{
    if (A.beStyle != B.beStyle) return false;
    if (A.beStyle == 0 && !Always) return true;
    return A.beSpace == B.beSpace && A.beColor == B.beColor;
}

// Works like SameEdge: unless Always is set, two absent bullets match without a look at their
// indent, size, colour, font or character.
bool SameBullet(const TBullet& A, const TBullet& B, bool Always)
{
    if (A.blPresent != B.blPresent) return false;
    if (!A.blPresent && !Always) return true;
    return SameInches(A.blIndent, B.blIndent) && A.blSize == B.blSize && A.blColor == B.blColor
        && A.blHanging == B.blHanging && AnsiBufferCompareTextN(A.blFaceName, B.blFaceName, 51) == 0
        && A.blChar == B.blChar;
}

// Both equality rules; Always makes absent edges and bullets count in full.
bool SameFormat(const TParaFormat& A, const TParaFormat& B, bool Always)
{
    // ptAlign is not part of the comparison. GetParaAlign reads a paragraph's alignment from the
    // text's format bytes, so formats that differ only in ptAlign count as one.
    if (!SameIndent(A.ptIndent, B.ptIndent)) return false;
    const TBorderEdge* ea = &A.ptBorder.btLeft;
    const TBorderEdge* eb = &B.ptBorder.btLeft;
    for (int i = 0; i < 4; ++i)
        if (!SameEdge(ea[i], eb[i], Always)) return false;
    if (A.ptShading != B.ptShading) return false;
    if (!SameBullet(A.ptBullet, B.ptBullet, Always)) return false;
    if (A.ptBefore != B.ptBefore || A.ptAfter != B.ptAfter || A.ptLineSpacing != B.ptLineSpacing
        || A.ptReserved != B.ptReserved)
        return false;
    // Tabs are compared slot by slot, so the same tab stops held in different slots make two
    // formats unequal.
    for (int i = 0; i < MaxTabs; ++i) {
        const TTab& ta = A.ptTabs[i];
        const TTab& tb = B.ptTabs[i];
        if (!SameRounded3(ta.tbPosition, tb.tbPosition) || ta.tbAlign != tb.tbAlign || ta.tbLeader != tb.tbLeader
            || ta.tbDefault != tb.tbDefault)
            return false;
    }
    return true;
}

// The four edges are reached by index from btLeft, in the order left, top, right, bottom. Every
// loop over 0..3 here, and the EdgeWords of the descriptions, depend on TBorder keeping them in
// that order with nothing between.
const TBorderEdge* Edges(const TBorder& B) { return &B.btLeft; }
TBorderEdge* Edges(TBorder& B) { return &B.btLeft; }

bool AnyEdge(const TBorder& B)
{
    for (int i = 0; i < 4; ++i)
        if (Edges(B)[i].beStyle != 0) return true;
    return false;
}

// The split is at lightness 128: 128 and above turn white, 127 and below turn black.
TColor MonochromeOf(TColor C) { return ColorLightness(C) >= 128 ? 0xFFFFFF : 0; }
TColor GreyOf(TColor C)
{
    const int l = ColorLightness(C);
    return MakeRGB(l, l, l);
}

// Maps shading, bullet colour and all four edge colours, including those of an absent bullet or
// edge, so one that is switched on later already has a mapped colour.
template <class F> void RecolourFormat(TParaFormat& P, F&& Map)
{
    P.ptShading = Map(P.ptShading);
    P.ptBullet.blColor = Map(P.ptBullet.blColor);
    for (int i = 0; i < 4; ++i) Edges(P.ptBorder)[i].beColor = Map(Edges(P.ptBorder)[i].beColor);
}

// Stored lengths come from outside: one beyond any page, or not a number, counts as the
// nearest length a page can hold before it becomes pixels.
double PageInches(double Value) { return std::isnan(Value) ? 0.0 : std::clamp(Value, -1000.0, 1000.0); }

// Layout uses 96 pixels to the inch: 0.5 gives 48. The clamp in PageInches bounds the result to
// 96000 either way, so the conversion to int cannot overflow.
int Pixels(double Inches) { return RoundInt(PageInches(Inches) * 96.0); }

// Seven significant digits hide the noise of binary fractions: 0.30000000001 prints as 0.3.
QString Inches(double Value) { return QString::number(Value, 'g', 7); }

} // namespace

bool SameRounded3(double A, double B)
{
    // Compares the values as they print with three decimals, not by distance. 0.5001 and 0.5004
    // both become 0.500 and match, while 0.5004 and 0.5006 become 0.500 and 0.501 and do not.
    return QString::number(A, 'f', 3).toDouble() == QString::number(B, 'f', 3).toDouble();
}

// ---------------------------------------------------------------------------------------------
// TParagraphItem

TParaFormat TParagraphItem::DefaultFormat()
{
    TParaFormat p{};
    for (int i = 0; i < 4; ++i) Edges(p.ptBorder)[i].beSpace = 2.0;
    p.ptShading = 0xFFFFFF;
    // Default stops stand half an inch apart, slot 3 at 1.5. tbDefault marks a slot nobody has
    // set, and ScaleTabs, the preview and the tab count of the description pass over such slots.
    for (int i = 0; i < MaxTabs; ++i) {
        p.ptTabs[i].tbPosition = i * 0.5;
        p.ptTabs[i].tbDefault = 1;
    }
    // The bullet is described in full although blPresent stays 0, so that setting blPresent alone
    // gives a bullet with a character, a font and an indent.
    StringToAnsiField(QStringLiteral("Symbol"), p.ptBullet.blFaceName);
    p.ptBullet.blChar = 183;
    p.ptBullet.blHanging = 1;
    p.ptBullet.blIndent = 0.3;
    return p;
}

TParagraphItem::TParagraphItem(const TIndent& AIndent, uint8_t AAlign, const TBorder& ABorder, TColor AShading)
{
    // The defaults come first so that tabs, bullet and spacing hold usable values; the four
    // arguments then replace their own fields.
    FAttributes = DefaultFormat();
    FAttributes.ptIndent = AIndent;
    FAttributes.ptAlign = AAlign;
    FAttributes.ptBorder = ABorder;
    FAttributes.ptShading = AShading;
    FEmShading = AShading;
    FEmBulletColor = 0;
    FEmBorder = ABorder;
    FEmLineSpacing = 0;
    UpdateHasBorder();
}

TParagraphItem::~TParagraphItem() = default;

// Sets the current format, the original one and the FEm copies together, whereas SetFormat changes
// only the current one. InitFrom calls it on a new item, which has no bullet symbol to drop.
void TParagraphItem::TakeFrom(const TParaFormat& Para)
{
    FAttributes = Para;
    FOriginAttributes = Para;
    FEmShading = Para.ptShading;
    FEmBulletColor = Para.ptBullet.blColor;
    FEmBorder = Para.ptBorder;
    FEmLineSpacing = Para.ptLineSpacing;
    UpdateHasBorder();
}

// The item comes back without an EditorInfo. Whoever puts it in a list must bind it, as
// TEditorParagraphs::Add does; until then DocScale gives 1 and DrawParaBorder draws nothing.
std::unique_ptr<TParagraphItem> TParagraphItem::InitFrom(const TParaFormat& Para)
{
    std::unique_ptr<TParagraphItem> p(new TParagraphItem);
    p->TakeFrom(Para);
    return p;
}

std::unique_ptr<TParagraphItem> TParagraphItem::Read(QIODevice& f)
{
    return InitFrom(fe::ReadRecord<TParaFormat>(f));
}

std::unique_ptr<TParagraphItem> TParagraphItem::CreateDefaultPara(TEditorInfo& AInfo)
{
    auto p = InitFrom(AInfo.GetDefaultParaFormat());
    p->EditorInfo = &AInfo;
    return p;
}

// Stores the current format alone, as the raw bytes of the record; the original format and the FEm
// copies are not written. A short write returns false.
bool TParagraphItem::Write(QIODevice& f) const
{
    return f.write(reinterpret_cast<const char*>(&FAttributes), ParaFormatSize) == ParaFormatSize;
}

// The loose rule, used to find a format that looks the same. CompareWith is the strict one, where
// the fields of absent edges and bullets count as well.
bool TParagraphItem::SameAs(const TParaFormat& Para) const { return SameFormat(FAttributes, Para, false); }

bool TParagraphItem::CompareWith(const TParagraphItem& Para) const
{
    return SameFormat(FAttributes, Para.FAttributes, true);
}

void TParagraphItem::SetFormat(const TParaFormat& Value)
{
    FAttributes = Value;
    // The symbol was built from the old character and size. Dropping it makes Bullet() build a new
    // one at the next drawing.
    FBullet.reset();
    UpdateHasBorder();
}

void TParagraphItem::SetBorder(const TBorder& Value)
{
    FAttributes.ptBorder = Value;
    UpdateHasBorder();
}

// FHasBorder is derived from the edge styles, so code that replaces ptBorder must call this
// afterwards. Recolouring need not, since it leaves beStyle alone.
void TParagraphItem::UpdateHasBorder() { FHasBorder = AnyEdge(FAttributes.ptBorder); }

// Scales the first-line and left indents and the tabs that were set; the right indent keeps its
// value.
void TParagraphItem::Scale(float Value)
{
    FAttributes.ptIndent.inFirst *= Value;
    FAttributes.ptIndent.inLeft *= Value;
    ScaleTabs(Value);
}

void TParagraphItem::ScaleTabs(float Value)
{
    for (TTab& t : FAttributes.ptTabs)
        if (!t.tbDefault) t.tbPosition *= Value;
}

void TParagraphItem::EnlargeReduceSize(int AInc)
{
    // A size of 0 or less means that none was chosen and Bullet() takes 12 points, so there is
    // nothing to enlarge.
    if (FAttributes.ptBullet.blSize > 0) FAttributes.ptBullet.blSize = int16_t(FAttributes.ptBullet.blSize + AInc);
}

void TParagraphItem::Monochrome() { RecolourFormat(FAttributes, MonochromeOf); }
void TParagraphItem::GrayScale() { RecolourFormat(FAttributes, GreyOf); }

float TParagraphItem::DocScale() const { return EditorInfo ? EditorInfo->eiScale : 1.0f; }

// Builds the symbol on first use and keeps it. A positive blSize is multiplied by the document
// scale and rounded: size 10 at scale 1.5 gives 15 points. Without a size it is 12 points.
const TSymbolObject& TParagraphItem::Bullet()
{
    if (!FBullet) {
        const int16_t size = FAttributes.ptBullet.blSize;
        const float pt = size > 0 ? float(std::nearbyint(size * DocScale())) : 12.0f;
        FBullet = std::make_unique<TSymbolObject>(FAttributes.ptBullet.blChar, pt);
        FBullet->AlignOriginToZero();
    }
    return *FBullet;
}

void TParagraphItem::DrawBullet(QPainter& ACanvas, float y, const TLineInfo& ALine)
{
    const float scale = DocScale();
    const TSymbolObject& g = Bullet();
    // The symbol is measured at the document scale, while line positions are unscaled. Dividing
    // here lets the sums run in unscaled units, and Draw gets the result multiplied by the scale
    // again.
    const float w = g.Width() / scale;
    // Centres the symbol in the indent to the left of the text. With blIndent 0.3 (28.8 pixels)
    // and a width of 8.8 there are 10 pixels free on each side, so it starts 18.8 left of the
    // text.
    const float left = float(ALine.tmRegion.Left) - float(PageInches(FAttributes.ptBullet.blIndent) * 96.0 - w) / 2 - w;
    // Puts the lower edge of the symbol on the baseline of the line, moved down by the line's
    // MoreHeight.
    const float top = y + float(ALine.tmBaseline) + float(ALine.tmLineRegion.MoreHeight) - g.Height() / scale;
    g.Draw(&ACanvas, QPointF(left * scale, top * scale), ColorToAlphaColor(FAttributes.ptBullet.blColor), 1.0f);
}

// The form for a caller without a TLineInfo, such as PreviewPara. It is centred in the indent in
// the same way, but vertically in LineHeight rather than set on a baseline.
void TParagraphItem::DrawBullet(QPainter& ACanvas, float x, float y, float LineHeight)
{
    const float scale = DocScale();
    const TSymbolObject& g = Bullet();
    const float w = g.Width() / scale;
    const float left = x - float(PageInches(FAttributes.ptBullet.blIndent) * 96.0 - w) / 2 - w;
    g.Draw(&ACanvas, QPointF(left * scale, y * scale + (LineHeight - g.Height()) / 2),
           ColorToAlphaColor(FAttributes.ptBullet.blColor), 1.0f);
}

void TParagraphItem::DrawParaBorder(QPainter& ACanvas)
{
    if (!EditorInfo) return;
    const TLineInfo& line = EditorInfo->eiCurrentLine;
    // Works on a copy, because edges are switched off for this one line only and the format must
    // keep them.
    TBorder b = FAttributes.ptBorder;
    // These flags come from GetParaInfo and say that the neighbouring paragraph has the same
    // border box. Leaving out the edge between them joins both into one frame.
    if (line.tmTopBorder) b.btTop.beStyle = 0;
    if (line.tmBottomBorder) b.btBottom.beStyle = 0;
    const bool last = line.tmBreakPara || line.tmEndOfDoc;
    // The border is drawn line by line. The first line of several leaves out the bottom edge, the
    // last one the top edge and those between both; a paragraph of one line keeps all four.
    if (line.tmFirstLine && !last) b.btBottom.beStyle = 0;
    else if (last && !line.tmFirstLine) b.btTop.beStyle = 0;
    else if (!last && !line.tmFirstLine) {
        b.btTop.beStyle = 0;
        b.btBottom.beStyle = 0;
    }
    TRect r = line.tmParaRegion;
    // Where the frame is not joined to the neighbour it also takes in the space before or after
    // the paragraph, turned from points to pixels: 6 points become 8.
    if (!line.tmBottomBorder && line.tmBreakPara) r.Bottom += FAttributes.ptAfter * 96 / 72;
    if (!line.tmTopBorder && line.tmFirstLine) r.Top -= FAttributes.ptBefore * 96 / 72;
    DrawBorder(ACanvas, r, b, EditorInfo->eiScale);
}

void TParagraphItem::PreviewPara(QPainter& ACanvas, const QRect& Rt, float Width)
{
    // Width divides below, so zero or less must stop here.
    if (!ACanvas.isActive() || Width <= 0) return;
    const float s = DocScale();
    const TParaFormat& p = FAttributes;
    const float left = float(Rt.left());
    const float top = float(Rt.top());
    // QRect::right() is one less than left plus width, so the outer edges are computed from the
    // size.
    const float right = float(Rt.left() + Rt.width());
    const float bottom = float(Rt.top() + Rt.height());
    // The factor from document pixels to preview units. With an Rt 205 wide and a Width of 800 it
    // is 0.25, so an indent of one inch takes 24 units.
    const float k = (float(Rt.width()) - 5) / Width;
    const float L = float(PageInches(p.ptIndent.inLeft) * 96 * k);
    const float R = float(PageInches(p.ptIndent.inRight) * 96 * k);
    const float F = float(PageInches(p.ptIndent.inFirst) * 96 * k);
    const bool hanging = p.ptBullet.blPresent && p.ptBullet.blHanging;
    const QColor grey = QColor::fromRgba(0xFFC0C0C0);

    ACanvas.save();
    ACanvas.fillRect(QRectF(left * s, top * s, (right - left) * s, 8 * s), grey);
    float x0 = left + L;
    // The shaded box has to cover whatever stands left of the body: the room of a hanging bullet,
    // or else a first line with a negative indent.
    if (hanging) x0 = left + L - float(PageInches(p.ptBullet.blIndent) * 96 * k);
    else if (F < 0) x0 = left + L + F;
    const QRectF box(x0, top + 9, right - x0, bottom - (top + 9));
    ACanvas.fillRect(QRectF(box.left() * s, box.top() * s, box.width() * s, box.height() * s),
                     QColor::fromRgba(ColorToAlphaColor(p.ptShading)));
    ACanvas.restore();
    const QRect whole = BoundedRect(box);
    DrawBorder(ACanvas, TRect{whole.left(), whole.top(), whole.left() + whole.width(), whole.top() + whole.height()},
               p.ptBorder, s);

    // Text moves 8 units inwards on a side that has a border, to stay clear of it.
    const float B = L + (p.ptBorder.btLeft.beStyle ? 8 : 0);
    const float C = R + (p.ptBorder.btRight.beStyle ? 8 : 0);
    const float thick = 3 * s;
    ACanvas.save();
    QPen pen(grey, thick);
    pen.setCapStyle(Qt::FlatCap);
    ACanvas.setPen(pen);
    // A pen stroke lies centred on its line, so half the thickness is added to make y the upper
    // edge of the bar. The flat cap keeps the ends exactly at x1 and x2.
    auto textLine = [&](float y, float x1, float x2) {
        ACanvas.drawLine(QPointF(x1 * s, y * s + thick / 2), QPointF(x2 * s, y * s + thick / 2));
    };
    // Three bars show the text. The first carries the first-line indent, except beside a hanging
    // bullet, where it starts level with the others; the last is shorter, like the end of a
    // paragraph.
    textLine(top + 18, left + B + (hanging ? 0 : F), right - C - 2);
    textLine(top + 26, left + B, right - C - 2);
    textLine(top + 34, left + B, right - C - 20);
    ACanvas.restore();
    if (p.ptBullet.blPresent) DrawBullet(ACanvas, left + B, top + 18, 16);
    ACanvas.save();
    // White ticks in the lower part of the grey strip mark the tabs that were set; default stops
    // get none.
    QPen tick(QColor::fromRgba(0xFFFFFFFF), s);
    tick.setCapStyle(Qt::FlatCap);
    ACanvas.setPen(tick);
    for (const TTab& t : p.ptTabs)
        if (!t.tbDefault) {
            const float x = float(left + PageInches(t.tbPosition) * 96 * k) * s;
            ACanvas.drawLine(QPointF(x, (top + 6) * s), QPointF(x, (top + 8) * s));
        }
    ACanvas.restore();
}

namespace {

// Describe joins these pieces directly, so spaces, separators and units belong to the strings.
// EdgeWords follows the edge order of TBorder, and Rules is indexed by the low word of
// ptLineSpacing.
struct TDescriptionTexts {
    const char* Shading;
    const char* Borders;
    const char* EdgeWords[4];
    const char* BulletLabel;
    const char* Yes;
    const char* No;
    const char* TabLabel;
    const char* Before;
    const char* After;
    const char* LineSpacing;
    const char* Rules[6];
};

// The initialiser goes by position, so a new member in TDescriptionTexts needs its text at the
// same place in both tables.
const TDescriptionTexts VietnameseTexts{
    "     Màu nền: ", "; Khung: ", {"Trái ", "Trên ", "Phải ", "Dưới "}, "     Hoa thị: ",
    "Có; Ký tự hoa thị: ", "Không.", "     Số vị trí tab: ", "     Đầu đoạn:", " pt; Cuối đoạn:",
    " pt; Khoảng cách dòng: ", {"Đơn", "Gấp rưỡi", "Gấp đôi", "Tối thiểu", "Quy định", "Gấp bội"}};

const TDescriptionTexts EnglishTexts{
    "     Shading: ", "; Borders: ", {"Left ", "Top ", "Right ", "Bottom "}, "     Bullet: ",
    "Yes; Bullet character: ", "No.", "     Tab count: ", "     Before: ", "pt; After: ",
    "pt; Line spacing: ", {"Single", "1.5 lines", "Double", "At least", "Exactly", "Multiply"}};

QString Describe(const TParaFormat& p, const TDescriptionTexts& T)
{
    const QString crlf = QStringLiteral("\r\n");
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    QString s = QStringLiteral("~BParagraph format:~b") + crlf;
    s += QStringLiteral("     Margins: First line: ") + Inches(p.ptIndent.inFirst) + QStringLiteral("\"; Left: ")
        + Inches(p.ptIndent.inLeft) + QStringLiteral("\"; Right: ") + Inches(p.ptIndent.inRight) + QStringLiteral("\"")
        + crlf;
    s += u(T.Shading) + QStringLiteral("%1,%2,%3")
                            .arg(GetRValue(p.ptShading))
                            .arg(GetGValue(p.ptShading))
                            .arg(GetBValue(p.ptShading))
        + u(T.Borders);
    for (int i = 0; i < 4; ++i)
        if (Edges(p.ptBorder)[i].beStyle != 0) s += u(T.EdgeWords[i]);
    s += crlf + u(T.BulletLabel);
    if (p.ptBullet.blPresent)
        s += u(T.Yes) + QString::number(p.ptBullet.blChar) + QStringLiteral("; Font: ")
            + AnsiBufferToString(p.ptBullet.blFaceName);
    else
        s += u(T.No);
    int tabs = 0;
    for (const TTab& t : p.ptTabs)
        if (!t.tbDefault) ++tabs;
    s += crlf + u(T.TabLabel) + QString::number(tabs) + crlf;
    // Only the low 16 bits name the rule: 0x00140004 gives 4, "Exactly". A value above 5 has no
    // word and adds nothing.
    const unsigned rule = p.ptLineSpacing & 0xFFFF;
    s += u(T.Before) + QString::number(p.ptBefore) + u(T.After) + QString::number(p.ptAfter) + u(T.LineSpacing)
        + (rule <= 5 ? u(T.Rules[rule]) : QString());
    return s;
}

} // namespace

QString TParagraphItem::Description() const { return Describe(FAttributes, VietnameseTexts); }
QString TParagraphItem::EnglishDescription() const { return Describe(FAttributes, EnglishTexts); }

// ---------------------------------------------------------------------------------------------
// TEditorParagraphs

void TEditorParagraphs::CreateDefaultPara()
{
    TParaFormat p = EditorInfo ? EditorInfo->GetDefaultParaFormat() : TParagraphItem::DefaultFormat();
    p.ptAlign = 3;
    auto item = TParagraphItem::InitFrom(p);
    item->EditorInfo = EditorInfo;
    List.push_back(std::move(item));
}

// The list takes ownership and binds the item to its own EditorInfo, which gives the item its
// scale. Null is ignored.
void TEditorParagraphs::Add(std::unique_ptr<TParagraphItem> Para)
{
    if (!Para) return;
    Para->EditorInfo = EditorInfo;
    List.push_back(std::move(Para));
}

// An index outside the table gives format 0, so the result is null only when the table is empty.
TParagraphItem* TEditorParagraphs::GetFormatItem(int Index) const
{
    if (List.empty()) return nullptr;
    if (Index < 0 || Index >= Count()) Index = 0;
    return List[size_t(Index)].get();
}

bool TEditorParagraphs::UsesTemplate() const
{
    return EditorInfo && EditorInfo->eiEditorType == TEditorDocumentType::dtUseTemplate;
}

// Calls Visit with a reference to each paragraph's format byte, so a visitor may rewrite it. The
// byte lies at the paragraph's CR, and for the last paragraph at t.Length: "ab\r\ncd" visits 2 and
// 6. Without a valid text nothing is visited.
template <class F> void TEditorParagraphs::ForEachParaByte(F&& Visit)
{
    if (!EditorInfo) return;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return;
    for (uint32_t i = 0; i < t.Length; ++i)
        if (t.Text[i] == CR) Visit(t.Format[i], i);
    Visit(t.Format[t.Length], t.Length);
}

bool TEditorParagraphs::IsUsed(int ID) const
{
    bool used = false;
    // The cast is needed because ForEachParaByte hands out writable bytes; this visitor only
    // reads. Each call goes through the whole text.
    const_cast<TEditorParagraphs*>(this)->ForEachParaByte([&](uint8_t& b, uint32_t) { used = used || b == ID; });
    return used;
}

int TEditorParagraphs::AddNewFormat(const TParaFormat& Format)
{
    // A full table cannot take another index in seven bits: the last format stands in, as it
    // does for a document bound to a template and for a paragraph byte past the table.
    if (Count() >= MaxParaCount || UsesTemplate()) return Count() - 1;
    // In a normal document a format no paragraph names is overwritten, which leaves all other
    // indexes valid. A returned index therefore has to be written into the text before the next
    // call, or that call may hand out the same slot again.
    if (EditorInfo && EditorInfo->eiEditorType == TEditorDocumentType::dtNormal)
        for (int i = 0; i < Count(); ++i)
            if (!IsUsed(i)) {
                List[size_t(i)]->SetFormat(Format);
                return i;
            }
    auto item = TParagraphItem::InitFrom(Format);
    item->EditorInfo = EditorInfo;
    List.push_back(std::move(item));
    return Count() - 1;
}

int TEditorParagraphs::AddParaFormat(const TParaFormat* Para)
{
    // Null gives format 0. Otherwise the first format that passes the loose comparison is shared,
    // and only a new look takes a slot.
    if (!Para) return 0;
    for (int i = 0; i < Count(); ++i)
        if (List[size_t(i)]->SameAs(*Para)) return i;
    return AddNewFormat(*Para);
}

bool TEditorParagraphs::IsFormatUsedOutside(int ID) const
{
    if (!EditorInfo) return false;
    uint32_t a = EditorInfo->eiIndex;
    uint32_t b = a;
    if (EditorInfo->eiSelecting) {
        // The selection may run backwards, so its ends are put in order first. Without one the
        // caret stands for both ends.
        a = std::min(EditorInfo->eiSelStart, EditorInfo->eiSelEnd);
        b = std::max(EditorInfo->eiSelStart, EditorInfo->eiSelEnd);
    }
    // Widened to whole paragraphs, since a format byte applies to a whole paragraph even when only
    // part of it is selected.
    const uint32_t first = StartParaIndex(a);
    const uint32_t last = ParaEnd(b);
    bool used = false;
    const_cast<TEditorParagraphs*>(this)->ForEachParaByte([&](uint8_t& v, uint32_t at) {
        if (v == ID && (at < first || at > last)) used = true;
    });
    return used;
}

// Returns the index to use for Format in place of ID. An equal format is shared; if ID also serves
// paragraphs outside the selection, a new format is added; otherwise ID itself is changed and its
// paragraphs keep their bytes.
uint8_t TEditorParagraphs::GetFormat(int ID, const TParaFormat& Format)
{
    // Called for its side effect: GetParaAttr brings a byte past the end of the table back into
    // range.
    if (EditorInfo) GetParaAttr(EditorInfo->eiSelecting ? std::min(EditorInfo->eiSelStart, EditorInfo->eiSelEnd)
                                                        : EditorInfo->eiIndex);
    for (int i = 0; i < Count(); ++i)
        if (List[size_t(i)]->SameAs(Format)) return uint8_t(i);
    if (ID < 0 || ID >= Count() || IsFormatUsedOutside(ID) || UsesTemplate()) return uint8_t(AddNewFormat(Format));
    List[size_t(ID)]->SetFormat(Format);
    return uint8_t(ID);
}

TParagraphItem* TEditorParagraphs::GetParaOfIndex(uint32_t Position) { return GetFormatItem(GetParaAttr(Position)); }

void TEditorParagraphs::DeleteFormat(int ID)
{
    // The table never goes empty: every paragraph byte must keep a format to name.
    if (ID < 0 || ID >= Count() || Count() <= 1) return;
    // The bytes are renumbered to match the table after the erase. Deleting 2 turns the bytes 1,
    // 2, 3 into 1, 0, 2, so paragraphs of the deleted format fall back to format 0.
    ForEachParaByte([&](uint8_t& b, uint32_t) {
        if (b == ID) b = 0;
        else if (b > ID) --b;
    });
    List.erase(List.begin() + ID);
}

void TEditorParagraphs::RemoveSames()
{
    if (Count() <= 1) return;
    // Runs from the end, so a deletion moves only entries that were already handled.
    for (int i = Count() - 1; i >= 0 && Count() > 1; --i) {
        if (i >= Count()) continue;
        const int other = fe::FirstEqualOther(List, i);
        if (other < 0) continue;
        // Paragraphs are sent to the equal format before the deletion, or DeleteFormat would give
        // them format 0. If other lies above i, DeleteFormat lowers these bytes along with the
        // rest.
        ForEachParaByte([&](uint8_t& b, uint32_t) {
            if (b == i) b = uint8_t(other);
        });
        DeleteFormat(i);
    }
    // The second pass drops formats no paragraph names but stops at one. With no valid text
    // nothing counts as used, and only format 0 is left.
    for (int i = Count() - 1; i >= 0 && Count() > 1; --i)
        if (!IsUsed(i)) DeleteFormat(i);
}

void TEditorParagraphs::SetParaColor(int Index, TColor AColor)
{
    if (Index >= 0 && Index < Count()) List[size_t(Index)]->SetShading(AColor);
}

TColor TEditorParagraphs::GetParaColor(int Index) const
{
    // White stands for no shading, as in DefaultFormat.
    if (Index < 0 || Index >= Count()) return 0xFFFFFF;
    return List[size_t(Index)]->Format().ptShading;
}

void TEditorParagraphs::EnlargeReduceSize(int AInc)
{
    for (auto& p : List) p->EnlargeReduceSize(AInc);
}
void TEditorParagraphs::Monochrome()
{
    for (auto& p : List) p->Monochrome();
}
void TEditorParagraphs::GrayScale()
{
    for (auto& p : List) p->GrayScale();
}
void TEditorParagraphs::Scale(float Value)
{
    for (auto& p : List) p->Scale(Value);
}
void TEditorParagraphs::ScaleTabs(float Value)
{
    for (auto& p : List) p->ScaleTabs(Value);
}

int64_t TEditorParagraphs::SaveTo(uint8_t* Buffer, int64_t Index) const
{
    return fe::SaveRecords(List, Buffer, Index);
}

bool TEditorParagraphs::SaveToStream(QIODevice& AStream) const { return fe::WriteRecords(List, AStream); }

int64_t TEditorParagraphs::LoadFrom(const uint8_t* Buffer, int64_t Index, uint16_t ACount, int64_t BufferSize)
{
    Clear();
    Index = fe::ReadRecords<TParaFormat>(Buffer, Index, ACount, BufferSize, MaxParaCount,
                                         [&](const TParaFormat& p, int) { Add(TParagraphItem::InitFrom(p)); });
    // A count of 0 leaves nothing in the list, and paragraph bytes still need a format to name, so
    // a default one is added.
    if (List.empty()) CreateDefaultPara();
    return Index;
}

void TEditorParagraphs::Read(QIODevice& f, uint16_t ACount, uint8_t)
{
    Clear();
    fe::ReadRecords<TParaFormat>(f, ACount, MaxParaCount, [this](const TParaFormat& p, int) {
        Add(TParagraphItem::InitFrom(p));
    });
    if (List.empty()) CreateDefaultPara();
}

// ---- paragraph bytes ----

uint32_t TEditorParagraphs::ParaEnd(uint32_t idx) const
{
    // Gives the index of the paragraph's CR, or the text length for the last paragraph; an idx
    // beyond the text is pulled back to the length. EditorInfo must be set, so callers check it
    // first.
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    uint32_t i = std::min(idx, t.Length);
    while (i < t.Length && t.Text[i] != CR) ++i;
    return i;
}

uint8_t TEditorParagraphs::GetParaAttr(uint32_t idx)
{
    if (!EditorInfo || List.empty()) return 0;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return 0;
    const uint32_t e = ParaEnd(idx);
    // Repairs the text as it reads: with 3 formats in the table, a byte of 9 is rewritten to 2,
    // the last one.
    if (t.Format[e] >= Count()) t.Format[e] = uint8_t(Count() - 1);
    return t.Format[e];
}

void TEditorParagraphs::SetParaAttr(uint32_t idx, uint8_t ParaIndex)
{
    if (!EditorInfo) return;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return;
    const uint32_t e = ParaEnd(idx);
    t.Format[e] = ParaIndex;
    // When the text ends right after this CR LF, the empty paragraph behind it takes the same
    // format. In "ab\r\n" that means byte 4 besides byte 2.
    if (t.Text[e] == CR && e + 2 == t.Length) t.Format[e + 2] = ParaIndex;
}

// The byte after the format byte holds the alignment in its two lowest bits.
uint8_t TEditorParagraphs::GetParaAlign(uint32_t idx) const { return uint8_t(GetParaWord(idx) >> 8) & 3; }

void TEditorParagraphs::SetParaAlign(uint32_t idx, uint8_t Align)
{
    if (!EditorInfo) return;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return;
    const uint32_t e = ParaEnd(idx);
    // Replaces the two alignment bits and keeps the other six as they are.
    auto put = [&](uint32_t at) { t.Format[at + 1] = uint8_t((t.Format[at + 1] & ~3) | (Align & 3)); };
    put(e);
    if (t.Text[e] == CR && e + 2 == t.Length) put(e + 2);
}

uint16_t TEditorParagraphs::GetParaWord(uint32_t idx) const
{
    if (!EditorInfo) return 0;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return 0;
    const uint32_t e = ParaEnd(idx);
    // The low byte is the format index and the high byte holds the alignment bits: 0x0102 is
    // format 2 with alignment 1.
    return uint16_t(t.Format[e] | (t.Format[e + 1] << 8));
}

void TEditorParagraphs::SetParaWord(uint32_t idx, uint16_t WordAttr)
{
    if (!EditorInfo) return;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return;
    const uint32_t e = ParaEnd(idx);
    t.Format[e] = uint8_t(WordAttr);
    t.Format[e + 1] = uint8_t(WordAttr >> 8);
}

uint32_t TEditorParagraphs::StartParaIndex(uint32_t idx) const
{
    if (!EditorInfo) return 0;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return 0;
    uint32_t i = std::min(idx, t.Length);
    while (i > 0 && (t.Text[i] == CR || t.Text[i] == LF)) --i;
    while (i > 0 && t.Text[i - 1] != LF) --i;
    return i;
}

// One past the CR, which is the LF; for the last paragraph it is the text length plus one. In
// "ab\r\ncd", idx 0 gives 3 and idx 5 gives 7.
uint32_t TEditorParagraphs::EndOfParaIndex(uint32_t idx) const { return EditorInfo ? ParaEnd(idx) + 1 : 0; }

int TEditorParagraphs::GetPrevParaIndex(uint32_t idx) const
{
    if (!EditorInfo) return -1;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return -1;
    const uint32_t s = StartParaIndex(idx);
    // The previous paragraph's CR stands two before this start, ahead of its LF. The first
    // paragraph has none and gives -1.
    if (s < 2 || t.Text[s - 2] != CR) return -1;
    const int b = t.Format[s - 2];
    // A byte past the table gives -1 here and is left as it is, unlike in GetParaAttr.
    return b < Count() ? b : -1;
}

int TEditorParagraphs::GetNextParaIndex(uint32_t idx) const
{
    if (!EditorInfo) return -1;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return -1;
    const uint32_t e = ParaEnd(idx);
    if (e >= t.Length) return -1;
    // e + 2 steps over CR and LF to the start of the next paragraph, whose own end holds its
    // format byte.
    const uint32_t next = ParaEnd(e + 2);
    const int b = t.Format[next];
    return b < Count() ? b : -1;
}

// ---- layout data ----

bool TEditorParagraphs::SameBorderBox(const TParagraphItem* a, const TParagraphItem* b) const
{
    // The first and last paragraphs of the text pass null for the missing neighbour and so are
    // never joined to one.
    if (!a || !b) return false;
    const TParaFormat& fa = a->Format();
    const TParaFormat& fb = b->Format();
    auto leftmost = [](const TIndent& in) {
        // What counts is where the frame starts, in hundredths of an inch: left 0.5 with first
        // line -0.25 gives 25, the same as left 0.25 with no first-line indent.
        return std::nearbyint((in.inLeft + (in.inFirst < 0 ? in.inFirst : 0)) * 100);
    };
    if (leftmost(fa.ptIndent) != leftmost(fb.ptIndent)) return false;
    if (fa.ptIndent.inRight != fb.ptIndent.inRight) return false;
    bool boxA = false;
    bool boxB = false;
    for (int i = 0; i < 4; ++i) {
        const TBorderEdge& ea = Edges(fa.ptBorder)[i];
        const TBorderEdge& eb = Edges(fb.ptBorder)[i];
        if (ea.beStyle != eb.beStyle || ea.beColor != eb.beColor || ea.beSpace != eb.beSpace) return false;
        // Equal edges are not enough: at least one must have a style with a bit of 0xF0 set, so
        // two paragraphs without borders are not joined.
        boxA = boxA || (ea.beStyle & 0xF0);
        boxB = boxB || (eb.beStyle & 0xF0);
    }
    return boxA && boxB;
}

TParagraphItem* TEditorParagraphs::GetParaInfo(uint32_t idx, bool FirstLine)
{
    // In this case eiCurrentLine is left untouched, and the result is null when the table is
    // empty.
    if (!EditorInfo || List.empty()) return GetFormatItem(0);
    TParagraphItem* item = GetFormatItem(GetParaAttr(idx));
    TLineInfo& line = EditorInfo->eiCurrentLine;
    line.tmAlignment = GetParaAlign(idx);
    const int prev = GetPrevParaIndex(idx);
    const int next = GetNextParaIndex(idx);
    const int self = GetParaAttr(idx);
    // Set when the neighbour has the same frame; DrawParaBorder then leaves out the edge between
    // the two.
    line.tmTopBorder = SameBorderBox(prev >= 0 ? GetFormatItem(prev) : nullptr, item);
    line.tmBottomBorder = SameBorderBox(next >= 0 ? GetFormatItem(next) : nullptr, item);
    line.tmSamePrevPara = prev == self;
    line.tmSameNextPara = next == self;

    const TParaFormat& p = item->Format();
    const TRect bound = EditorInfo->eiBoundRect;
    line.tmRegion = bound;
    line.tmRegion.Left += Pixels(p.ptIndent.inLeft);
    line.tmRegion.Right -= Pixels(p.ptIndent.inRight);
    line.tmLeftIndent = line.tmRegion.Left;
    const int f = Pixels(p.ptIndent.inFirst);
    // A negative first-line indent hangs out to the left, and the paragraph's region must reach
    // that far. A positive one does not narrow it.
    line.tmParaRegion.Left = f <= 0 ? line.tmRegion.Left + f : line.tmRegion.Left;
    line.tmParaRegion.Right = line.tmRegion.Right;
    line.tmBkgndRegion = bound;
    // With a hanging bullet the bullet sits in the indent, so the first line starts level with the
    // others. tmLeftIndent never includes the first-line indent.
    if (FirstLine && !(p.ptBullet.blPresent && p.ptBullet.blHanging)) line.tmRegion.Left += f;
    // For a bound starting at 0, left 0.5, first line -0.25 and a left border, the first line's
    // region starts at 48 - 24 + 5 + 2 = 31, while tmLeftIndent is 48 + 5 + 2 = 55.
    line.tmLeftIndent += 5;
    line.tmRegion.Left += 5;
    line.tmRegion.Right -= 5;
    // Two points in whole pixels: 192 / 72 is cut to 2.
    const int edge = 2 * 96 / 72;
    if (p.ptBorder.btLeft.beStyle) {
        line.tmRegion.Left += edge;
        line.tmLeftIndent += edge;
    }
    if (p.ptBorder.btRight.beStyle) line.tmRegion.Right -= edge;
    line.tmFirstLine = FirstLine;
    line.tmLineRegion.Left = int16_t(line.tmRegion.Left);
    line.tmLineRegion.Right = int16_t(line.tmRegion.Right);
    // DrawBullet adds MoreHeight to the baseline, so a value from the line before must not remain.
    line.tmLineRegion.MoreHeight = 0;
    return item;
}

} // namespace pimoli
