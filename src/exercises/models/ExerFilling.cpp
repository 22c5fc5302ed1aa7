// The filling page: authoring text, answer cells for its blanks and the line layout.
#include "exercises/models/ExerFilling.h"

#include "canvas/DibCanvas.h"
#include "core/DibFont.h"
#include "core/XQDibObj.h"
#include "exercises/models/DEXCtrls.h"
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

using T = TExerciseFillingType;
using It = TExerComplexItemType;

constexpr char16_t Backquote = 0x60;

enum class TFontKind { Normal, Label, Title, Bold, Slanted, Underlined };

// The repair style is left out although it has boxes too; Run uses this to start the check pages 8
// units lower.
bool IsCheckKind(T S) { return S == T::efsCheck || S == T::efsOption || S == T::efs3States; }

// How the boxes of a style check; none for the text styles.
TExerComplexOptions StyleCheckOptions(T S)
{
    switch (S) {
    case T::efsRepair:
    case T::efsCheck: return dmNormalCheck;
    case T::efsOption: return dmOptionCheck;
    case T::efs3States: return dmThreeState;
    default: return 0;
    }
}

// Texts between pairs of one mark character, characters above 31 only.
QStringList Enclosed(const QString& AText, QChar AMark)
{
    // A mark left open to the end yields nothing, while an empty pair yields an empty string, so
    // each closed pair keeps its place in the list. "a #b# c #d" gives just "b", and "##" gives
    // one empty text.
    QStringList out;
    bool in = false;
    QString cur;
    for (const QChar ch : AText) {
        if (ch == AMark) {
            if (in) out << cur;
            cur.clear();
            in = !in;
        } else if (in && ch.unicode() > 31) {
            cur += ch;
        }
    }
    return out;
}

} // namespace

QStringList FillingBlanks(const QString& AText) { return Enclosed(AText, u'#'); }

TExerFillingModel::TExerFillingModel(const QRectF& ARegion) : TExerComplexModel(ARegion)
{
    DrawDots = true;
    FTextColor = 0x00000000;
}

TExerFillingModel::~TExerFillingModel() { ReleaseDibFonts(); }

// The fonts go back to the manager they came from. Both pointers are cleared in any case, so a
// repeated call deletes nothing twice.
void TExerFillingModel::ReleaseDibFonts()
{
    if (DibFontManager) {
        if (FIndentFont) DibFontManager->DeleteFont(FIndentFont);
        if (FTitleFont) DibFontManager->DeleteFont(FTitleFont);
    }
    FIndentFont = nullptr;
    FTitleFont = nullptr;
}

// Replaces the fonts of the previous layout run, sized for the page canvas's scale: a 12 point
// font at scale 2 asks for 24 for labels and 26 for titles. Without a manager or canvas both stay
// null, and SetKind keeps to the ordinary fonts.
void TExerFillingModel::RequestDibFonts()
{
    ReleaseDibFonts();
    if (!DibFontManager || !FDibCanvas) return;
    const double size = FFont.pointSizeF() * double(FDibCanvas->ScaleFactor());
    FIndentFont = DibFontManager->CreateFont(FIndentFontname, RoundInt(size), true, false);
    FTitleFont = DibFontManager->CreateFont(FTitleFontname, RoundInt(size + 2), true, false);
}

void TExerFillingModel::SetExerciseStyle(uint8_t Value)
{
    // The raw number is kept even when it is unknown: 9 is still reported as 9 while the page lays
    // out as efsNormal. Cells are not rebuilt here, so the style has to be set before SetDataText
    // for the cells to match it.
    FExerStyle = Value;
    // Values past the known styles lay out as the plain style.
    FStyle = Value <= uint8_t(T::efsBlank) ? T(Value) : T::efsNormal;
    // The boxes of a check style check as the style says, as through the Style setter; the other
    // options stay. Text styles have no boxes and leave the options alone.
    constexpr TExerComplexOptions checkModes = dmNormalCheck | dmOptionCheck | dmThreeState;
    const TExerComplexOptions mode = StyleCheckOptions(FStyle);
    if (mode != 0) Options = TExerComplexOptions((Options & ~checkModes) | mode);
}

void TExerFillingModel::SetFillingStyle(TExerciseFillingType Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    FExerStyle = uint8_t(Value);
    // Replaces the whole option set, so a text style ends with none. Like SetExerciseStyle, this
    // leaves existing cells as they are.
    Options = StyleCheckOptions(Value);
}

// ---------------------------------------------------------------------------------------------
// Items

void TExerFillingModel::SetDataText(const QString& AText)
{
    // Closing the old cells' live field redraws the page, and a page without a picture lays
    // itself out: the old cells go while the old text and picture stand, so no layout runs for
    // cells about to be freed and the new cells meet a page that still has to be laid out.
    ClearItems();
    FPicture.reset();
    FText = AText;
    BuildItems();
    FHintCount = 0;
    FState = TExerciseState::esDoing;
}

// Adds items in text order, one for each blank and two for the repair style: the box, then its
// correction cell. PlaceBlank walks the items by the same count, so a change in number or order
// here must be made there too.
void TExerFillingModel::BuildItems()
{
    ClearItems();
    if (FText.isEmpty()) return;
    for (const QString& blank : FillingBlanks(FText)) {
        auto item = std::make_unique<TExerComplexItem>(this);
        item->frData = 0;
        switch (FStyle) {
        case T::efsRepair:
            item->frStyle = It::diCheck;
            // A blank with nothing but spaces needs no correction and gives "1"; one that holds a
            // correction gives "0".
            item->SetText(blank.trimmed().isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case T::efsCheck:
        case T::efs3States:
            item->frStyle = It::diCheck;
            // The blank is not trimmed, so just a bare "X" or "x" counts as checked.
            item->SetText(blank.compare(u"X", Qt::CaseInsensitive) == 0 ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case T::efsOption:
            item->frStyle = It::diCheck;
            // The group number follows the answer after a "#". The count is taken before the item
            // is added, so items 0 and 1 get group 1 and items 2 and 3 get group 2: a third blank
            // "X" becomes "X#2".
            item->SetText(blank + u'#' + QString::number(ItemCount() / 2 + 1));
            break;
        default:
            item->frStyle = It::diEdit;
            item->SetText(blank);
            break;
        }
        item->CreateEdit();
        // Read before AddItem, so the first cell is tagged 0 and the tag equals the number of
        // items ahead of it.
        if (item->frEditor) item->frEditor->SetTag(ItemCount());
        // The move empties the local pointer, so the link to the correction cell below goes
        // through the pointer AddItem returns.
        TExerComplexItem* check = AddItem(std::move(item));
        if (FStyle != T::efsRepair) continue;
        auto fix = std::make_unique<TExerComplexItem>(this);
        fix->frStyle = It::diEdit;
        fix->SetText(blank);
        fix->CreateEdit();
        if (fix->frEditor) {
            fix->frEditor->SetTag(ItemCount());
            // The correction cell starts hidden; the box is given a pointer to it just below.
            fix->frEditor->SetVisible(false);
        }
        if (auto* box = dynamic_cast<TExerciseCheck*>(check->frEditor))
            box->RepairBox = dynamic_cast<TExerciseEdit*>(fix->frEditor);
        check->RepairItem = AddItem(std::move(fix));
    }
}

QString TExerFillingModel::GetEditContents() const
{
    QString out;
    for (const auto& it : ItemList)
        if (auto* e = dynamic_cast<TExerciseEdit*>(it->frEditor)) out += e->Text() + QStringLiteral("\r\n");
    return out;
}

void TExerFillingModel::SetEditContents(const QString& Text)
{
    // An empty text leaves the cells as they are instead of clearing them.
    if (Text.isEmpty()) return;
    QString t = Text;
    // Pairs are folded before lone CRs; the other way round, each CR LF would count as two line
    // breaks and shift the later texts.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    const QStringList lines = t.split(u'\n');
    // Surplus lines are ignored, such as the empty one after a closing CR LF, and cells past the
    // last line keep their text.
    for (int i = 0; i < lines.size() && i < ItemCount(); ++i)
        if (auto* e = dynamic_cast<TExerciseEdit*>(ItemList[size_t(i)]->frEditor)) e->SetText(lines[i]);
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Measuring

namespace {

// Builds a fresh font from the page font's family and size alone, so the page font's own bold or
// italic does not carry over. Measuring and drawing both use it, which keeps the widths in step
// with the drawn text.
QFont KindFont(const TExerFillingModel& M, TFontKind K)
{
    QFont f;
    f.setFamily(M.Font().family());
    // A QFont sized in pixels reports -1 points; 12 stands in for it, giving a title of 14.
    f.setPointSizeF(M.Font().pointSizeF() > 0 ? M.Font().pointSizeF() : 12);
    switch (K) {
    case TFontKind::Label:
        f.setFamily(M.IndentFontname());
        f.setBold(true);
        break;
    case TFontKind::Title:
        f.setFamily(M.TitleFontname());
        f.setPointSizeF(f.pointSizeF() + 2);
        f.setBold(true);
        break;
    case TFontKind::Bold: f.setBold(true); break;
    case TFontKind::Slanted: f.setItalic(true); break;
    case TFontKind::Underlined: f.setUnderline(true); break;
    case TFontKind::Normal: break;
    }
    return f;
}

} // namespace

// A backslash separates the possible answers, and the widest one decides. With a space of 4,
// answers of 30 and 60 give 60 + 4 + 8 = 72, while the 30 alone would give 42 and be raised to 50.
// Measures in whatever font the canvas holds, so the caller selects it first.
float TExerFillingModel::ChoicesWidth(TDibCanvas& C, const QString& ABlank)
{
    float best = 50;
    const float space = C.TextWidth(QStringLiteral(" "));
    for (const QString& part : ABlank.split(u'\\')) best = std::max(best, C.TextWidth(part) + space + 8);
    return best;
}

// Needs a page canvas, which is used unchecked, and leaves it in the normal font.
int TExerFillingModel::BlankWidth(const QString& ABlank)
{
    TDibCanvas& c = *FDibCanvas;
    c.SetDibFont(nullptr);
    c.SetFont(KindFont(*this, TFontKind::Normal));
    const auto imageWidth = [](const TDEXImage* bm) { return bm ? float(bm->Width()) + 4 : 16.0f; };
    float w = 0;
    switch (FStyle) {
    case T::efsRepair: w = imageWidth(BitmapCheck) + ChoicesWidth(c, ABlank) + 4; break;
    case T::efsCheck:
    case T::efs3States: w = imageWidth(BitmapCheck); break;
    case T::efsOption: w = imageWidth(BitmapQA); break;
    default: w = ChoicesWidth(c, ABlank); break;
    }
    // Keeps the blank within the page beside the label column: width 400 and indent 50 cap it at
    // 342.
    if (w + float(FIndent) + 8 > Width()) w = Width() - float(FIndent) - 8;
    return RoundInt(w);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TExerFillingModel::FontChanged()
{
    TExerComplexModel::FontChanged();
    UpdateControl();
}

void TExerFillingModel::UpdateControl()
{
    // A call that arrives while Layout is running returns at once; otherwise a second run would
    // start on the picture the first is still filling.
    if (FLayingOut) return;
    FMaxWidth = 0;
    FOrigin = QPointF(0, 0);
    FIndent = 0;
    if (!FText.isEmpty() && FDibCanvas) {
        TDibCanvas& c = *FDibCanvas;
        c.SetDibFont(nullptr);
        c.SetFont(KindFont(*this, TFontKind::Label));
        float label = 0;
        for (const QString& l : Enclosed(FText, u'~')) label = std::max(label, c.TextWidth(l));
        // The label column is the widest label plus 12, so a label of 40 gives 52 and a text
        // without labels gives 12. It is set before the blanks are measured because BlankWidth
        // subtracts it.
        FIndent = RoundInt(label) + 12;
        // For the other styles FMaxWidth normally stays 0, which PlaceBlank takes as the sign to
        // measure each blank on its own.
        if (FStyle == T::efsNormalEx || FStyle == T::efsRepair)
            for (const QString& b : FillingBlanks(FText)) FMaxWidth = std::max(FMaxWidth, BlankWidth(b));
        c.SetFont(FFont);
    }
    // Page width 300 with an indent of 52 limits the shared width to 228.
    if (FMaxWidth + FIndent + 20 > Width()) FMaxWidth = RoundInt(Width() - 20 - FIndent);
    // A hidden page updates its measures but builds no picture; VisibleChanged or the next
    // DrawControl does that once it is shown.
    if (!FVisible) return;
    Layout();
    UpdateScrollbar();
    DoRefresh();
}

void TExerFillingModel::VisibleChanged()
{
    // Hiding gives up the picture. When shown with a size change pending, no layout runs here, and
    // DrawControl makes up for a picture that is still missing.
    if (!FVisible)
        FPicture.reset();
    else if (!FSizeChanged)
        UpdateControl();
    TExerComplexModel::VisibleChanged();
}

void TExerFillingModel::DrawControl(TDibCanvas& ACanvas)
{
    // This is where the layout postponed by SetDataText takes place, on the first draw without a
    // picture.
    if (!FText.isEmpty() && !FPicture) UpdateControl();
    TExerComplexModel::DrawControl(ACanvas);
}

int TExerFillingModel::GetExerciseHeight()
{
    // The picture is held in device pixels, so the scale is divided out: 1200 pixels at scale 2
    // are 600 units. Without a picture the result is 0.
    return FPicture && FPictureScale > 0 ? int(FPicture->Height() / double(FPictureScale)) : 0;
}

int TExerFillingModel::GetExerciseWidth()
{
    return FPicture && FPictureScale > 0 ? int(FPicture->Width() / double(FPictureScale)) : 0;
}

// One run of the layout over the text: pen, strip and mode state.
class TFillingLayout {
public:
    explicit TFillingLayout(TExerFillingModel& AModel) : M(AModel) {}
    void Run();

private:
    void SetKind(TFontKind K, TColor AColor);
    // Shifts each font so that all share one baseline. With y 40, a line baseline of 18 and a font
    // baseline of 30 pixels at scale 2, the top is 40 + 18 - 15 = 43.
    float TextTop() const { return float(y) + M.FBaseline - float(C->Baseline()) / C->ScaleFactor(); }
    void Draw(float X, const QString& S) { C->TextOut(X, TextTop(), S); }
    void FlushWord();
    void NewLine();
    void AddStrip();
    void PlaceBlank();
    void DrawLabel();
    void DrawTitle();
    void Metrics();

    TExerFillingModel& M;
    std::unique_ptr<TDibCanvas> C;
    float s = 1;
    int rows = 1;
    float L = 0, R = 0, x = 0;
    // The small y is the line's top within the current strip and returns to 0 with each new one;
    // the capital Y runs on down the whole page and places the cells.
    int y = 0, Y = 0;
    TFontKind kind = TFontKind::Normal;
    // While edge is set, wrapped words return to the left edge instead of the text column; a CR
    // clears it.
    bool inBlank = false, inLabel = false, inTitle = false, edge = false;
    QString word, blank;
    // Index of the item the next closed blank belongs to.
    int n = 0;
};

void TFillingLayout::SetKind(TFontKind K, TColor AColor)
{
    kind = K;
    // Clearing first keeps a label or title font from staying selected for a kind that has none of
    // its own.
    C->SetDibFont(nullptr);
    C->SetFont(KindFont(M, K));
    if (M.FUseDibFont) {
        if (K == TFontKind::Label && M.FIndentFont) C->SetDibFont(M.FIndentFont);
        if (K == TFontKind::Title && M.FTitleFont) C->SetDibFont(M.FTitleFont);
    }
    C->SetTextColor(AColor);
}

void TFillingLayout::Metrics()
{
    SetKind(TFontKind::Normal, M.FTextColor);
    // The multiplier acts on the normal font alone; labels, titles, box images and the minimum can
    // only raise the result. Text of 20 at 1.5 gives 30, and a title of 26 leaves it at 30.
    M.LineHeight = RoundInt(double(C->TextHeight()) * double(M.FLineHeightMultiply));
    M.FBaseline = C->BaselineLocal();
    for (TFontKind k : {TFontKind::Label, TFontKind::Title}) {
        SetKind(k, M.FTextColor);
        M.LineHeight = std::max(M.LineHeight, RoundInt(C->TextHeight()));
        M.FBaseline = std::max(M.FBaseline, C->BaselineLocal());
    }
    const TDEXImage* bm = M.FStyle == T::efsOption ? M.BitmapQA
                          : (M.FStyle == T::efsRepair || M.FStyle == T::efsCheck || M.FStyle == T::efs3States)
                              ? M.BitmapCheck
                              : nullptr;
    // The box image needs 4 units of air so that boxes on neighbouring lines do not touch.
    if (bm) M.LineHeight = std::max(M.LineHeight, bm->Height() + 4);
    if (M.FMinLineHeight > 0) M.LineHeight = std::max(M.LineHeight, M.FMinLineHeight);
    // A zero line height (an empty font) would give a strip of no lines.
    M.LineHeight = std::clamp(M.LineHeight, 1, TExerComplexModel::TileLimit);
}

void TFillingLayout::AddStrip()
{
    const int h = int(float(y) * s);
    QImage* bm = C->Bitmap();
    // Nothing is added when the last line break has just closed a strip and y is back at 0.
    if (h <= 0 || !bm) return;
    // A deep copy, since the same canvas is cleared and drawn on again for the next strip.
    const QImage part = bm->copy(0, 0, bm->width(), std::min(h, bm->height()));
    M.FPicture->AddBitmap(part, QRect(0, M.FPicture->Height(), part.width(), part.height()));
}

void TFillingLayout::NewLine()
{
    y += M.LineHeight;
    // Closes the strip when another line would not fit. With line height 20 and 3 rows, y reaches
    // 60 and the strip holds three lines; a check page starts at 8, so its first strip closes at
    // 48 after two. The scene has to end before the pixels are copied.
    if (y + M.LineHeight > M.LineHeight * rows) {
        C->EndScene();
        AddStrip();
        C->BeginScene();
        C->Clear();
        y = 0;
    }
    Y += M.LineHeight;
}

void TFillingLayout::FlushWord()
{
    // The word is measured and drawn in the font set now, so marks that change the kind flush
    // first. A word wider than the line is not split; it moves to the next line whole.
    const float w = C->TextWidth(word);
    bool dropped = false;
    if (w > 0 && x + w > R) {
        static const QStringList hanging = {QStringLiteral("."), QStringLiteral(","), QStringLiteral("?"),
                                            QStringLiteral("!"), QStringLiteral(":"), QStringLiteral(".\u201D"),
                                            QStringLiteral(".\u2019")};
        // Closing punctuation hangs past the right margin rather than starting a line. The line
        // still breaks after it, and the word is not drawn again.
        if (hanging.contains(word.trimmed())) {
            Draw(x - 4, word);
            dropped = true;
        }
        NewLine();
        x = edge ? float(TExerFillingModel::EdgeX) : L;
    }
    if (!dropped && w > 0) {
        Draw(x - 4, word);
        x += w;
    }
    word.clear();
}

void TFillingLayout::DrawLabel()
{
    SetKind(TFontKind::Label, M.LabelColor);
    // Right-aligned to end 8 units before the text: with L at 57, a label of 40 starts at 9. The
    // pen does not move, so the caller sets x.
    Draw(L - 8 - C->TextWidth(word), word);
    SetKind(TFontKind::Normal, M.FTextColor);
}

void TFillingLayout::DrawTitle()
{
    SetKind(TFontKind::Title, M.TitleColor);
    // Drawn in one piece from the left edge, without wrapping.
    Draw(float(TExerFillingModel::EdgeX), word);
    SetKind(TFontKind::Normal, M.FTextColor);
}

void TFillingLayout::PlaceBlank()
{
    const float viewW = M.Width();
    float w = M.FMaxWidth != 0 ? float(M.FMaxWidth) : float(M.BlankWidth(blank));
    w = std::min(w, R - L - 8);
    if (x + w > R) {
        // A wide blank that overshoots by less than a quarter of the line is shortened instead of
        // wrapped. With L 50 and R 450, a blank of 250 at x 270 runs 70 over and shrinks to 172;
        // one of 150 at x 400 takes a new line.
        if (w > (R - L) / 2 && (R - L) / 4 > std::fabs(R - (x + w))) {
            w = R - x - 8;
        } else {
            NewLine();
            x = L;
        }
    }
    // Lowers the cell by the gap between the line's shared baseline and that of the current font,
    // as TextTop does for words.
    const float d = M.FBaseline - C->BaselineLocal();
    const float lineH = float(M.LineHeight) + 2;
    if (TExerComplexItem* item = M.GetItem(n)) {
        switch (M.FStyle) {
        case T::efsRepair: {
            const TDEXImage* bm = M.BitmapCheck;
            const float iw = bm ? float(bm->Width()) : 16, ih = bm ? float(bm->Height()) : 16;
            item->SetRegion(QRectF(x - 2, float(Y) + d, iw, ih));
            if (TExerComplexItem* fix = item->RepairItem)
                fix->SetRegion(QRectF(x - 2 + iw + 4, float(Y) + d - 1, w, lineH));
            break;
        }
        case T::efsCheck:
        case T::efsOption:
        case T::efs3States: {
            const TDEXImage* bm = M.FStyle == T::efsOption ? M.BitmapQA : M.BitmapCheck;
            const float h = bm ? float(bm->Height()) : 16;
            // Centres the image on the text height of the page canvas, which is why Run puts the
            // normal font there beforehand.
            item->SetRegion(QRectF(x - 2, float(Y) + (M.FDibCanvas->TextHeight() - h) / 2, w, h));
            break;
        }
        case T::efsBlank: item->SetRegion(QRectF(x, float(Y) + d - 1, viewW - 20 - x, lineH)); break;
        default: item->SetRegion(QRectF(x, float(Y) + d - 1, w, lineH)); break;
        }
    }
    // Keeps step with BuildItems, which adds a box and a correction cell for each repair blank.
    n += M.FStyle == T::efsRepair ? 2 : 1;
    // The pen follows the cell to 20 short of the page width. With the gap of 4 that leaves 11
    // units before R, so nearly any following word wraps.
    if (M.FStyle == T::efsBlank) w = viewW - 20 - x;
    x += w + 4;
    word.clear();
    blank.clear();
}

void TFillingLayout::Run()
{
    if (M.FPicture)
        M.FPicture->Clear();
    else
        M.FPicture = std::make_unique<TLargeImage>(TExerComplexModel::TileLimit);
    C = std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality);
    s = C->ScaleFactor();
    M.FPictureScale = s;
    C->SetUseDibFont(M.FUseDibFont);
    C->SetFont(M.FFont);
    if (M.FUseDibFont) M.RequestDibFonts();
    // The page canvas measures blanks in the normal font.
    M.FDibCanvas->SetDibFont(nullptr);
    M.FDibCanvas->SetFont(KindFont(M, TFontKind::Normal));
    Metrics();
    // As many whole lines as the tile limit allows: a limit of 1000 and a line height of 30 would
    // give 33. At least one row is kept so that the canvas has a height.
    rows = std::max(1, TExerComplexModel::TileLimit / M.LineHeight);
    C->SetCanvasSize(RoundInt(double(M.Width()) * s), RoundInt(double(M.LineHeight) * rows * s));
    if (!C->BeginScene()) return;
    C->Clear();
    L = float(M.FIndent + 5);
    R = M.Width() - 5;
    x = L;
    y = IsCheckKind(M.FStyle) ? 8 : 0;
    Y = y;
    // Metrics leaves the title font selected, so the normal one is set again before any text.
    SetKind(TFontKind::Normal, M.FTextColor);

    // The closing zero flushes the last word, which has no space after it to do so.
    const QString text = M.FText + QChar(0);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // The text of a blank is collected for measuring and not drawn. A blank still open at the
        // end places no cell, in line with Enclosed.
        if (inBlank) {
            switch (c) {
            case u'\t': continue;
            // The line breaks but the blank stays open, and the text gathered so far is kept.
            case u'\r':
                inTitle = false;
                NewLine();
                x = L;
                edge = false;
                continue;
            case u'#':
                inBlank = false;
                PlaceBlank();
                continue;
            // These marks go on to the switch below and take effect there, so they are not part of
            // the blank's measured text.
            case u'[': case u']': case u'_': case u'~': case Backquote: case u'|': break; // as outside
            default:
                if (c >= 32) blank += ch;
                continue;
            }
        }
        switch (c) {
        case u' ':
            word += ch;
            // Labels and titles gather their spaces, since they are drawn whole at their closing
            // mark.
            if (!inLabel && !inTitle) FlushWord();
            break;
        case 0: FlushWord(); break;
        case u'\t':
            FlushWord();
            // A fixed step from the pen, not a tab stop: 60 becomes 108.
            x += TExerFillingModel::TabWidth;
            break;
        // Just CR breaks the line; the LF of a CR LF pair is dropped by the default case and adds
        // no second break.
        case u'\r':
            // A title without its closing mark ends with its line.
            if (inTitle) {
                DrawTitle();
                word.clear();
                x = L;
            } else {
                FlushWord();
            }
            inTitle = false;
            NewLine();
            x = L;
            edge = false;
            break;
        case u'#':
            FlushWord();
            inBlank = true;
            break;
        case u'(':
            FlushWord();
            // The colour changes after the flush, so the parenthesis itself takes the new colour
            // and the word before it does not.
            word = ch;
            SetKind(TFontKind::Normal, M.BoldColor);
            break;
        case u')':
            word += ch;
            if (!inTitle) {
                FlushWord();
                SetKind(TFontKind::Normal, M.FTextColor);
            }
            break;
        case u'{':
            FlushWord();
            SetKind(TFontKind::Underlined, M.FTextColor);
            break;
        case u'}':
            FlushWord();
            SetKind(TFontKind::Normal, M.FTextColor);
            break;
        case u'[':
            FlushWord();
            SetKind(TFontKind::Bold, M.TitleColor);
            break;
        case u']':
            FlushWord();
            SetKind(TFontKind::Normal, M.FTextColor);
            break;
        case u'_':
            FlushWord();
            // Any other mark that sets the kind also ends the slant: in "_a {b} c_" the last mark
            // turns it on again.
            SetKind(kind == TFontKind::Slanted ? TFontKind::Normal : TFontKind::Slanted, M.FTextColor);
            break;
        case u'~':
            if (!inLabel) {
                FlushWord();
                inLabel = true;
            } else {
                DrawLabel();
                x = L;
                word.clear();
                inLabel = false;
            }
            break;
        case Backquote:
            if (!inTitle) {
                FlushWord();
                inTitle = true;
            } else {
                DrawTitle();
                x = L;
                word.clear();
                inTitle = false;
            }
            break;
        case u'|':
            x = float(TExerFillingModel::EdgeX);
            edge = true;
            break;
        default:
            if (c > 32) word += ch;
            break;
        }
    }
    // The first call finishes the last line and the second leaves an empty one below it.
    NewLine();
    NewLine();
    C->EndScene();
    AddStrip();
    // Done once at the end, when the picture has its full height and the cells have their regions.
    M.FPicture->UpdateItemPositions(true);
    C.reset();
    // Undoes the normal font selected above and by BlankWidth.
    M.FDibCanvas->SetFont(M.FFont);
}

void TExerFillingModel::Layout()
{
    if (FText.isEmpty() || !FDibCanvas) return;
    FLayingOut = true;
    TFillingLayout(*this).Run();
    FLayingOut = false;
}

} // namespace pimoli
