// Character formats: construction, runtime fonts, compatibility, the text and description forms,
// and the interned table with its text bytes.
#include "document/model/FEFonts.h"

#include "core/PictureLimit.h"

#include "document/model/FEText.h"
#include "document/model/FETextAccess.h"
#include "document/model/FETypes.h"
#include "core/DibFont.h"
#include "core/Stream.h"
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

bool SameFace(const TCharFormat& A, const TCharFormat& B)
{
    // The field's full size is the limit for the comparison, so a name that fills the buffer with
    // no closing zero is still held within it.
    return AnsiBufferCompareTextN(A.ftFaceName, B.ftFaceName, int(sizeof(A.ftFaceName))) == 0;
}

// Two formats are interchangeable when they would look the same in text. A colour that belongs to
// an effect counts only while that effect is on: two formats without underline match even if their
// underline colours differ. ftReserved is left out on purpose of the match, since Attach writes
// the entry's table index there.
bool Compatible(const TCharFormat& A, const TCharFormat& B)
{
    return SameFace(A, B) && A.ftHeight == B.ftHeight && A.ftAttr == B.ftAttr && A.ftColor == B.ftColor
        && A.ftScale == B.ftScale && A.ftScript == B.ftScript && A.ftUnderline == B.ftUnderline
        && (A.ftUnderline == 0 || A.ftUnderlineColor == B.ftUnderlineColor)
        && A.ftStrikethrough == B.ftStrikethrough && (A.ftStrikethrough == 0 || A.ftStrikeColor == B.ftStrikeColor)
        && A.ftShadow == B.ftShadow && (A.ftShadow == 0 || A.ftShadColor == B.ftShadColor);
}

// The threshold is inclusive: lightness 128 becomes white, 127 becomes black.
TColor MonochromeOf(TColor C) { return ColorLightness(C) >= 128 ? 0xFFFFFF : 0; }

QString FaceOf(const TCharFormat& F) { return AnsiBufferToString(F.ftFaceName); }

} // namespace

// Cuts the name at its first dash and looks the rest up as a width. "Arial-Narrow" gives family
// "Arial" with SemiCondensed. An unknown suffix is still cut from the family, and the width then
// stays Unstretched.
void SplitFaceName(const QString& AFace, QString& AFamily, QFont::Stretch& AWidth)
{
    AWidth = QFont::Unstretched;
    const int dash = AFace.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        AFamily = AFace;
        return;
    }
    AFamily = AFace.left(dash);
    const QString w = AFace.mid(dash + 1);
    static const struct {
        const char* Name;
        QFont::Stretch Width;
    } widths[] = {
        {"UltraCondensed", QFont::UltraCondensed}, {"ExtraCondensed", QFont::ExtraCondensed},
        {"Condensed", QFont::Condensed},           {"SemiCondensed", QFont::SemiCondensed},
        {"SemiExpanded", QFont::SemiExpanded},     {"Expanded", QFont::Expanded},
        {"ExtraExpanded", QFont::ExtraExpanded},   {"UltraExpanded", QFont::UltraExpanded},
        {"Narrow", QFont::SemiCondensed},
    };
    // The whole suffix must match, in either case, so "Condensed" inside "UltraCondensed" is not
    // taken for a match of its own.
    for (const auto& e : widths)
        if (w.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0) AWidth = e.Width;
}

// ---------------------------------------------------------------------------------------------
// TFontItem

TFontItem::TFontItem() = default;

// Copies the format and the values derived from it, but builds nothing. An entry can be measured
// or drawn only after EditorInfo is set and ReCreateFont has run.
void TFontItem::TakeFormat(const TCharFormat& AF)
{
    FAttributes = AF;
    FEmSize = AF.ftHeight;
    FEmFontname = FaceOf(AF);
    FEmColor = AF.ftColor;
    FLayoutColor = AF.ftColor;
}

TFontItem::TFontItem(const TFontTypeEx& Lf)
{
    TCharFormat f{};
    StringToAnsiField(WideBufferToString(Lf.lfFaceName, 32), f.ftFaceName);
    f.ftHeight = int16_t(Lf.lfHeight);
    // Any weight above zero means bold here, which is the reverse of GetAttrToStdType, where bold
    // is written as 400 and everything else as 0.
    f.ftAttr = uint8_t((Lf.lfWeight > 0 ? faBold : 0) | (Lf.lfItalic ? faItalic : 0));
    f.ftUnderline = Lf.lfUnderline;
    f.ftStrikethrough = Lf.lfStrikeOut;
    f.ftColor = Lf.lfColor;
    f.ftShadow = int16_t(Lf.lfShadow);
    // Without a shadow the colour is forced to NoShadowColor, the same normal form that ResetFont
    // keeps.
    f.ftShadColor = Lf.lfShadow == 0 ? NoShadowColor : Lf.lfShadColor;
    f.ftScale = int16_t(Lf.lfScale);
    f.ftScript = int16_t(Lf.lfScript);
    f.ftUnderlineColor = Lf.lfUnderlineColor;
    f.ftStrikeColor = Lf.lfStrikeColor;
    TakeFormat(f);
}

std::unique_ptr<TFontItem> TFontItem::InitFrom(const TCharFormat& AF)
{
    std::unique_ptr<TFontItem> f(new TFontItem);
    f->TakeFormat(AF);
    return f;
}

std::unique_ptr<TFontItem> TFontItem::Read(QIODevice& f) { return InitFrom(fe::ReadRecord<TCharFormat>(f)); }

TFontItem::~TFontItem() { ReleaseDibFont(); }

void TFontItem::ReleaseDibFont()
{
    // The bitmap font belongs to the manager and is given back through it. When the manager is
    // already gone only the pointer is dropped, and clearing it makes a second call harmless.
    if (FDibFontHandle && DibFontManager) DibFontManager->DeleteFont(FDibFontHandle);
    FDibFontHandle = nullptr;
}

// The format is stored as its raw bytes, so the memory layout of TCharFormat is the file layout. A
// short write returns false.
bool TFontItem::Write(QIODevice& f) const
{
    return f.write(reinterpret_cast<const char*>(&FAttributes), CharFormatSize) == CharFormatSize;
}

void TFontItem::GetAttr(TCharFormat* AF) const
{
    if (AF) *AF = FAttributes;
}

void TFontItem::GetAttrToStdType(TFontTypeEx* f) const
{
    if (!f) return;
    std::fill(std::begin(f->lfFaceName), std::end(f->lfFaceName), u'\0');
    // At most 31 units are copied into an array of 32 already filled with zeros, so the name
    // always ends with a zero.
    const QString face = FaceOf(FAttributes).left(31);
    for (int i = 0; i < face.size(); ++i) f->lfFaceName[i] = face[i].unicode();
    f->lfHeight = FAttributes.ftHeight;
    f->lfWeight = (FAttributes.ftAttr & faBold) ? 400 : 0;
    f->lfItalic = (FAttributes.ftAttr & faItalic) ? 1 : 0;
    f->lfUnderline = uint8_t(FAttributes.ftUnderline);
    f->lfStrikeOut = uint8_t(FAttributes.ftStrikethrough);
    f->lfColor = FAttributes.ftColor;
    f->lfShadow = FAttributes.ftShadow;
    f->lfShadColor = FAttributes.ftShadColor;
    f->lfScale = FAttributes.ftScale;
    f->lfScript = FAttributes.ftScript;
    f->lfUnderlineColor = FAttributes.ftUnderlineColor;
    f->lfStrikeColor = FAttributes.ftStrikeColor;
    f->lfHotLink = (FAttributes.ftAttr & faHotLink) ? 1 : 0;
}

bool TFontItem::CompareWith(const TFontItem& Font) const { return Compatible(FAttributes, Font.FAttributes); }
bool TFontItem::CompareWithAttr(const TCharFormat* Font) const { return Font && Compatible(FAttributes, *Font); }

// Replaces the whole format and rebuilds the runtime font. With a document attached this raises
// the create-font event, so a caller that loops over the table has to expect a script to run and
// change that table; TEditorFonts pins its entries around such calls.
void TFontItem::ResetFont(const TCharFormat& NewFormat)
{
    FAttributes = NewFormat;
    if (FAttributes.ftShadow == 0) FAttributes.ftShadColor = NoShadowColor;
    ReCreateFont();
}

// Touches only an entry whose stored height equals OldSize exactly, so applying it to the whole
// table leaves other sizes alone and raises no event for them.
void TFontItem::ChangeFontSize(int OldSize, int NewSize)
{
    if (FAttributes.ftHeight != OldSize) return;
    TCharFormat f = FAttributes;
    f.ftHeight = int16_t(NewSize);
    ResetFont(f);
}

void TFontItem::EnlargeReduceSize(int AInc)
{
    TCharFormat f = FAttributes;
    f.ftHeight = int16_t(f.ftHeight + AInc);
    ResetFont(f);
}

// Applies a replacement record to an entry that matches its old name and, when OldSize is above
// zero, its old size. The edits are gathered in a copy and reach the entry only through ResetFont
// at the end, so an early return leaves the entry as it was.
void TFontItem::ChangeFontName(const TChangeFont* Rec)
{
    if (!Rec) return;
    if (AnsiBufferCompareTextN(FAttributes.ftFaceName, Rec->OldName, int(sizeof(Rec->OldName))) != 0) return;
    TCharFormat f = FAttributes;
    std::fill(std::begin(f.ftFaceName), std::end(f.ftFaceName), '\0');
    StringToAnsiField(AnsiBufferToString(Rec->NewName), f.ftFaceName);
    // f still holds the entry's own height here; the new size is stored further down, after this
    // comparison.
    if (Rec->OldSize > 0 && Rec->OldSize != f.ftHeight) return;
    // Three states: zero clears the style bit, a positive value sets it, and a negative one keeps
    // what the entry had. Underline and strikethrough also read negative as "keep", but take zero
    // and above as the new value.
    auto bit = [&](int32_t v, uint8_t mask) {
        if (v == 0) f.ftAttr &= uint8_t(~mask);
        else if (v > 0) f.ftAttr |= mask;
    };
    bit(Rec->Bold, faBold);
    bit(Rec->Italic, faItalic);
    if (Rec->Underline >= 0) {
        f.ftUnderline = uint16_t(Rec->Underline);
        f.ftUnderlineColor = Rec->UnderlineColor;
    }
    if (Rec->Strikethrough >= 0) {
        f.ftStrikethrough = uint16_t(Rec->Strikethrough);
        f.ftStrikeColor = Rec->StrikeColor;
    }
    if (Rec->Size > 0) f.ftHeight = int16_t(Rec->Size);
    ResetFont(f);
}

// Converts the stored colours only. Nothing is rebuilt and no event is raised.
void TFontItem::Monochrome()
{
    FAttributes.ftColor = MonochromeOf(FAttributes.ftColor);
    FAttributes.ftShadColor = MonochromeOf(FAttributes.ftShadColor);
    FAttributes.ftUnderlineColor = MonochromeOf(FAttributes.ftUnderlineColor);
    FAttributes.ftStrikeColor = MonochromeOf(FAttributes.ftStrikeColor);
}

// Updates the stored colour and the runtime copies together. Colour has no effect on the metrics,
// so the font is not rebuilt.
void TFontItem::SetColor(TColor Value)
{
    if (Value == FAttributes.ftColor) return;
    FAttributes.ftColor = Value;
    if (FDibFontHandle) FDibFontHandle->SetFontColor(Value);
    FLayoutColor = Value;
}

// Unlike SetColor, this leaves FAttributes alone: the drawing colour changes, while saving and
// matching still see the format's own colour.
void TFontItem::SetTextColor(TColor Value)
{
    FTextColor = Value;
    if (FDibFontHandle) FDibFontHandle->SetFontColor(Value);
    FLayoutColor = Value;
}

// Falls back to 1 without a document or with a scale that is not positive. The build methods
// divide by this value and rely on it never being zero.
float TFontItem::Scale() const { return EditorInfo && EditorInfo->eiScale > 0 ? EditorInfo->eiScale : 1.0f; }

// The handle is part of the test because BuildDibFont can fail while the document still asks for
// bitmap fonts; such an entry goes the text layout way.
bool TFontItem::DibPath() const { return EditorInfo && EditorInfo->eiUseDibFont && FDibFontHandle; }

void TFontItem::RaiseCreateFont()
{
    // The handler receives the address of the stored format itself, and both build methods read
    // FAttributes only after this call.
    if (FOnCreateFont && EditorInfo) FOnCreateFont(EditorInfo->eiDocument, &FAttributes, this);
}

// Needs FBaseline, so each build calls it after measuring. With a baseline of 12, subscript
// (negative) gives 3 and superscript (positive) gives -4.
void TFontItem::SetScriptPosition()
{
    if (FAttributes.ftScript < 0) ftPosition = FBaseline / 4;
    else if (FAttributes.ftScript > 0) ftPosition = -(FBaseline / 3);
    else ftPosition = 0;
}

void TFontItem::ReCreateFont()
{
    // Without a document there is neither a scale nor a font kind to build for, so the entry keeps
    // the metrics it had.
    if (!EditorInfo) return;
    RaiseCreateFont();
    // The event's script may switch the document between bitmap and system fonts: the kind is
    // read after it (see core/ScriptPin.h).
    if (EditorInfo->eiUseDibFont) BuildDibFont();
    else BuildLayoutFont();
}

// Makes the system font and its metrics. Height, baseline and offset are divided by the scale, so
// they hold unscaled values; FAWidth and FSpaceWidth stay in scaled pixels and must not be mixed
// with the others without converting.
void TFontItem::BuildLayoutFont()
{
    const float scale = Scale();
    QString family;
    QFont::Stretch width;
    SplitFaceName(FaceOf(FAttributes), family, width);
    // Points become pixels at 96 per inch, and raised or lowered text is set 4 points smaller. At
    // scale 1 a height of 14 gives about 18.67 pixels before rounding, and with a script (14 - 4)
    // about 13.33.
    const float px = float(FAttributes.ftHeight - (FAttributes.ftScript != 0 ? 4 : 0)) * 96.0f / 72.0f * scale;
    QFont f(family);
    // A stored height past what a page can show would make the painter's glyph cache ask for
    // gigabytes: held to the largest picture side's quarter.
    f.setPixelSize(std::clamp(RoundInt(px), 1, MaxPictureSide / 4));
    f.setStretch(width);
    f.setWeight((FAttributes.ftAttr & faBold) ? QFont::Bold : QFont::Normal);
    f.setItalic(FAttributes.ftAttr & faItalic);
    f.setKerning(false);
    FFont = f;
    FLayoutColor = FAttributes.ftColor;

    const QFontMetricsF m(FFont);
    FFontHeight = float(m.height()) / scale;
    FAWidth = float(m.horizontalAdvance(QStringLiteral("a")));
    // The space is measured as the width of " a" less that of "a", so FAWidth has to be set first.
    FSpaceWidth = float(m.horizontalAdvance(QStringLiteral(" a"))) - FAWidth;
    FBaseline = float(m.ascent()) / scale;
    FOffsetY = 0;
    // The descent handler is optional. It answers in scaled units, hence the division; without it
    // the offset stays 0.
    if (const auto& descent = EditorInfo->OnGetDescent()) {
        descent(this, FOffsetY);
        FOffsetY /= scale;
    }
    // A scale of 0 stands for 100 percent. The value is put into the stored format, so from here
    // on it is also saved and compared as 100.
    if (FAttributes.ftScale == 0) FAttributes.ftScale = 100;
    SetScriptPosition();
}

// Makes the bitmap font, giving back the previous one first. The height is passed as stored times
// the scale: the 96/72 conversion and the 4-point reduction of the layout path are not applied,
// and the script is handed over as a mode instead. Without a manager the entry has no handle and
// DibPath answers false.
void TFontItem::BuildDibFont()
{
    ReleaseDibFont();
    if (!DibFontManager) return;
    const float scale = Scale();
    FDibFontHandle = DibFontManager->CreateFont(FaceOf(FAttributes), RoundInt(FAttributes.ftHeight * scale),
                                                FAttributes.ftAttr & faBold, FAttributes.ftAttr & faItalic);
    if (!FDibFontHandle) {
        // Measuring and drawing fall back to the text layout, which needs a font of its own.
        BuildLayoutFont();
        // BuildLayoutFont has already set the metrics and the script position, and the lines below
        // would use the null handle.
        return;
    }
    PrepareDibFont();
    // The font's own figures are divided by the document scale and multiplied by the font's own
    // factor, which gives the same unscaled measure the layout path stores.
    FBaseline = float(FDibFontHandle->Baseline()) / scale * FDibFontHandle->Scale();
    FFontHeight = float(FDibFontHandle->TextHeight() + FDibFontHandle->Leading) / scale * FDibFontHandle->Scale();
    SetScriptPosition();
}

// The handle must not be null. The justification data is shared by address, not copied, so it has
// to outlive the font's use of it.
void TFontItem::PrepareDibFont() const
{
    FDibFontHandle->JustificationInfo = &DocumentJustificationInfo();
    FDibFontHandle->SetScripMode(FAttributes.ftScript);
}

// ---- text form ----

namespace {

enum class TKeyKind { Face, Int, Color };
struct TTextKey {
    const char* Key;
    TKeyKind Kind;
};
// The position in this array is the index that KeyValue and SetKey switch on. Adding or moving a
// key means changing both switches too; the last key, index 11, is their default case.
const TTextKey TextKeys[] = {
    {"Fontname", TKeyKind::Face},     {"Height", TKeyKind::Int},          {"Attr", TKeyKind::Int},
    {"Color", TKeyKind::Color},       {"Shadow", TKeyKind::Int},          {"ShadColor", TKeyKind::Color},
    {"Scale", TKeyKind::Int},         {"Script", TKeyKind::Int},          {"Underline", TKeyKind::Int},
    {"UnderlineColor", TKeyKind::Color}, {"Strikethrough", TKeyKind::Int}, {"StrikeColor", TKeyKind::Color},
};

// The value of key i of a format, as the text form writes it.
QString KeyValue(const TCharFormat& F, int i)
{
    switch (i) {
    case 0: return FaceOf(F);
    case 1: return QString::number(F.ftHeight);
    case 2: return QString::number(F.ftAttr);
    case 3: return ColorToHexText(F.ftColor);
    case 4: return QString::number(F.ftShadow);
    case 5: return ColorToHexText(F.ftShadColor);
    case 6: return QString::number(F.ftScale);
    case 7: return QString::number(F.ftScript);
    case 8: return QString::number(F.ftUnderline);
    case 9: return ColorToHexText(F.ftUnderlineColor);
    case 10: return QString::number(F.ftStrikethrough);
    default: return ColorToHexText(F.ftStrikeColor);
    }
}

void SetKey(TCharFormat& F, int i, const QString& v)
{
    // Text that is not a number gives 0. For the face and the colours n is computed but not used.
    const int n = v.toInt();
    switch (i) {
    case 0:
        // Cleared first so that no bytes of a longer earlier name remain behind a shorter new one.
        std::fill(std::begin(F.ftFaceName), std::end(F.ftFaceName), '\0');
        StringToAnsiField(v, F.ftFaceName);
        break;
    case 1: F.ftHeight = int16_t(n); break;
    case 2: F.ftAttr = uint8_t(n); break;
    case 3: F.ftColor = HexTextToColor(v); break;
    case 4: F.ftShadow = int16_t(n); break;
    case 5: F.ftShadColor = HexTextToColor(v); break;
    case 6: F.ftScale = int16_t(n); break;
    case 7: F.ftScript = int16_t(n); break;
    case 8: F.ftUnderline = uint16_t(n); break;
    case 9: F.ftUnderlineColor = HexTextToColor(v); break;
    case 10: F.ftStrikethrough = uint16_t(n); break;
    default: F.ftStrikeColor = HexTextToColor(v); break;
    }
}

} // namespace

// Writes every key in table order, as in "Font(Fontname:Arial;Height:14;...)", which is the form
// InitFromText reads back.
QString TFontItem::ToText() const
{
    QStringList pairs;
    for (int i = 0; i < int(std::size(TextKeys)); ++i)
        pairs << QLatin1String(TextKeys[i].Key) + QLatin1Char(':') + KeyValue(FAttributes, i);
    return QStringLiteral("Font(") + pairs.join(QLatin1Char(';')) + QLatin1Char(')');
}

// Never returns null: text of another form gives an entry with a zeroed format. Keys may come in
// any order, missing ones stay zero, unknown ones are skipped, and a repeated key takes its last
// value. Key names are case-sensitive.
std::unique_ptr<TFontItem> TFontItem::InitFromText(const QString& AText)
{
    TCharFormat f{};
    if (AText.startsWith(QLatin1String("Font(")) && AText.endsWith(QLatin1Char(')')) && AText.size() >= 6) {
        // Drops the five characters of "Font(" and the closing bracket: "Font(Height:14)" has 15
        // characters and leaves the 9 of "Height:14". The shortest accepted text, "Font()", leaves
        // nothing.
        const QString inner = AText.mid(5, AText.size() - 6);
        for (const QString& piece : inner.split(QLatin1Char(';'))) {
            const int colon = piece.indexOf(QLatin1Char(':'));
            // A piece without a colon, or with nothing before it, names no key. Only the first
            // colon splits, so a value may contain others.
            if (colon <= 0) continue;
            const QString key = piece.left(colon).trimmed();
            const QString value = piece.mid(colon + 1).trimmed();
            for (int i = 0; i < int(std::size(TextKeys)); ++i)
                if (key == QLatin1String(TextKeys[i].Key)) SetKey(f, i, value);
        }
    }
    return InitFrom(f);
}

// ---- descriptions ----

namespace {

// Both language tables fill these fields by position, so a new field has to be added at the same
// place in each. The strings are UTF-8 and are converted as such in DescribeFont.
struct TFontTexts {
    const char* Heading;
    const char* FontName;
    const char* FontSize;
    const char* Regular;
    const char* Bold;
    const char* Italic;
    const char* Underline;
    const char* Strike;
    const char* Shadow;
    const char* NoShadow;
    const char* Scale;
    const char* Super;
    const char* Sub;
};

const TFontTexts EnglishFontTexts{"~BCharacter format:~b", "     Font name: ", "; Font size: ", "Regular; ", "Bold; ",
                                  "Italic; ", "Underline; ", "Strikethrough", "     Shadow: ", "     No shadow; ",
                                  "Scale: ", "Superscript", "Subscript"};
const TFontTexts VietnameseFontTexts{"Định dạng chữ:", "     Font chữ: ", "; Cỡ chữ: ", "Bình thường; ", "Đậm; ",
                                     "Nghiêng; ", "Gạch dưới; ", "Gạch giữa", "     Đổ bóng: ",
                                     "     Không đổ bóng; ", "Co giãn: ", "Chỉ số trên", "Chỉ số dưới"};

QString DescribeFont(const TCharFormat& F, const TFontTexts& T)
{
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    const QString crlf = QStringLiteral("\r\n");
    QString s = u(T.Heading) + crlf + u(T.FontName) + FaceOf(F) + u(T.FontSize) + QString::number(F.ftHeight)
        + QStringLiteral(";") + crlf + QStringLiteral("     ");
    // "Regular" needs all attribute bits clear. An entry with only the hot link bit set therefore
    // gets no style word at all.
    if (F.ftAttr == 0) s += u(T.Regular);
    else {
        if (F.ftAttr & faBold) s += u(T.Bold);
        if (F.ftAttr & faItalic) s += u(T.Italic);
    }
    if (F.ftUnderline) s += u(T.Underline);
    if (F.ftStrikethrough) s += u(T.Strike);
    s += QStringLiteral("; ") + crlf;
    s += F.ftShadow ? u(T.Shadow) + QString::number(F.ftShadow) + QStringLiteral("; ") : u(T.NoShadow);
    s += u(T.Scale) + QString::number(F.ftScale) + QStringLiteral("%; ");
    if (F.ftScript > 0) s += u(T.Super);
    else if (F.ftScript < 0) s += u(T.Sub);
    return s;
}

} // namespace

QString TFontItem::Description() const { return DescribeFont(FAttributes, VietnameseFontTexts); }
QString TFontItem::EnglishDescription() const { return DescribeFont(FAttributes, EnglishFontTexts); }

// ---------------------------------------------------------------------------------------------
// TEditorFonts

void TEditorFonts::Attach(TFontItem& Item, int Index) const
{
    // The index, the handler and the document all have to be in place before ReCreateFont, which
    // does nothing without EditorInfo and raises the event through the handler.
    Item.Format().ftReserved = Index;
    Item.SetOnCreateFont(FOnCreateFont);
    Item.EditorInfo = EditorInfo;
    Item.ReCreateFont();
}

// Appends one entry in the document's default format, or Times New Roman 14 without a document.
// The create-font handler is not handed to it here; RecreateFonts does that later.
void TEditorFonts::CreateDefaultFont()
{
    TCharFormat f{};
    if (EditorInfo) f = EditorInfo->GetDefaultCharFormat();
    else {
        StringToAnsiField(QStringLiteral("Times New Roman"), f.ftFaceName);
        f.ftHeight = 14;
    }
    auto item = TFontItem::InitFrom(f);
    item->EditorInfo = EditorInfo;
    item->ReCreateFont();
    List.push_back(std::move(item));
}

// Entries go through ReleaseItem instead of being destroyed on the spot, because one of them may
// be in the middle of a build whose script led here. The new generation tells any pass still
// running that its indexes and entries are stale.
void TEditorFonts::Clear()
{
    for (auto& item : List) ReleaseItem(std::move(item));
    List.clear();
    ++FGeneration;
}

// Changes entry 0 in place, creating it when the table is empty. No index moves, so the generation
// stays the same.
void TEditorFonts::SetDefaultFormat(const TCharFormat* fc)
{
    if (!fc) return;
    if (List.empty()) {
        CreateDefaultFont();
    }
    // The entry outlives the event's script for its build (see core/ScriptPin.h).
    TPin pin(FRetired);
    List[0]->SetFormat(*fc);
    List[0]->ReCreateFont();
}

// An index out of range falls back to entry 0, so null means an empty table and nothing else. The
// table keeps ownership of the result.
TFontItem* TEditorFonts::GetFormatItem(int Index) const
{
    if (List.empty()) return nullptr;
    if (Index < 0 || Index >= Count()) Index = 0;
    return List[size_t(Index)].get();
}

// Takes ownership of the entry as it is: no document, handler or build is supplied here, and a
// null entry is ignored.
void TEditorFonts::Add(std::unique_ptr<TFontItem> item)
{
    if (item) List.push_back(std::move(item));
}

// With several equal entries the lowest index wins; -1 means none matches.
int16_t TEditorFonts::GetCompatibleFont(const TCharFormat& f) const
{
    for (int i = 0; i < Count(); ++i)
        if (List[size_t(i)]->CompareWithAttr(&f)) return int16_t(i);
    return -1;
}

int TEditorFonts::ClosestEntry(const TCharFormat& f) const
{
    int best = 0;
    int bestScore = -1;
    for (int i = 0; i < Count(); ++i) {
        const TCharFormat& e = List[size_t(i)]->Format();
        // Each weight exceeds the sum of those after it, so the order of importance is strict: the
        // face alone scores 16, everything except the face only 15. On a tie the earlier entry
        // stays, and an empty table gives 0.
        const int score = (SameFace(e, f) ? 16 : 0) + (e.ftHeight == f.ftHeight ? 8 : 0)
            + (e.ftAttr == f.ftAttr ? 4 : 0) + (e.ftScript == f.ftScript ? 2 : 0) + (e.ftColor == f.ftColor ? 1 : 0);
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

uint8_t TEditorFonts::SearchFont(const TCharFormat& f)
{
    const int found = GetCompatibleFont(f);
    if (found >= 0) return uint8_t(found);
    // The format byte holds seven bits: a full table answers with the entry nearest to the
    // format (face, then size, style, script, colour) rather than an index it cannot store.
    if (Count() >= MaxFontCount) return uint8_t(ClosestEntry(f));
    // A document that uses a template may not extend the template's table, so an unknown format
    // gets the last entry, or 0 when there is none.
    if (EditorInfo && EditorInfo->eiEditorType == TEditorDocumentType::dtUseTemplate)
        return uint8_t(std::max(0, Count() - 1));
    TPin pin(FRetired);
    // Remembered before the build, since the build may run a script that replaces the table.
    const uint32_t generation = FGeneration;
    auto item = TFontItem::InitFrom(f);
    item->SetOnCreateFont(FOnCreateFont);
    item->EditorInfo = EditorInfo;
    item->ReCreateFont();
    // The event's script may have reloaded the table: the search is made again over the entries
    // it holds now, and the entry just built joins them only where the table still takes one
    // (see core/ScriptPin.h).
    if (FGeneration != generation) {
        const int again = GetCompatibleFont(f);
        if (again >= 0) return uint8_t(again);
        if (Count() >= MaxFontCount) return uint8_t(ClosestEntry(f));
        if (EditorInfo && EditorInfo->eiEditorType == TEditorDocumentType::dtUseTemplate)
            return uint8_t(std::max(0, Count() - 1));
    }
    List.push_back(std::move(item));
    return uint8_t(Count() - 1);
}

// No format given means entry 0.
int TEditorFonts::AddFontFormat(const TCharFormat* f)
{
    if (!f) return 0;
    const int found = GetCompatibleFont(*f);
    return found >= 0 ? found : SearchFont(*f);
}

// Finds or makes an entry for a changed format, changing entry ItemIndex in place when only the
// selected text uses it. If entry 3 is used by the selection alone, it takes the new format and
// stays 3, which saves a slot; if other text uses it too, that text must keep its look and a
// separate entry is sought.
int TEditorFonts::GetFormat(int ItemIndex, const TCharFormat& Format)
{
    const int found = GetCompatibleFont(Format);
    if (found >= 0) return found;
    if (ItemIndex < 0 || ItemIndex >= Count() || OtherUseFont(ItemIndex)) return SearchFont(Format);
    TPin pin(FRetired);
    const uint32_t generation = FGeneration;
    List[size_t(ItemIndex)]->ResetFont(Format);
    // Reloaded by the event's script: the entry changed was the old table's (see core/ScriptPin.h).
    if (FGeneration != generation) return AddFontFormat(&Format);
    return ItemIndex;
}

// Visits the format byte of each character unit, passed by reference so that callers can renumber
// it. Units that are not characters are skipped, and their bytes are therefore neither read as a
// font index nor rewritten.
template <class F> void TEditorFonts::ForEachCharByte(F&& Visit) const
{
    if (!EditorInfo) return;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return;
    for (uint32_t i = 0; i < t.Length; ++i)
        if (fe::TTextView::IsCharUnit(t.Text[i])) Visit(t.Format[i], i);
}

// Tells whether text outside the selection uses the entry. For a document on a template the answer
// is always true, which keeps GetFormat from altering the template's entries.
bool TEditorFonts::OtherUseFont(int fnt) const
{
    if (!EditorInfo) return false;
    if (EditorInfo->eiEditorType == TEditorDocumentType::dtUseTemplate) return true;
    uint32_t a = 0;
    uint32_t b = 0;
    if (EditorInfo->eiSelecting) {
        // The selection may run backwards: start 9 and end 4 give the range from 4 up to but not
        // including 9, so a use at 8 is ignored and one at 9 counts. Without a selection the range
        // is empty and every use counts.
        a = std::min(EditorInfo->eiSelStart, EditorInfo->eiSelEnd);
        b = std::max(EditorInfo->eiSelStart, EditorInfo->eiSelEnd);
    }
    bool used = false;
    ForEachCharByte([&](uint8_t& v, uint32_t at) {
        if ((v & 0x7F) == fnt && (at < a || at >= b)) used = true;
    });
    return used;
}

// Unlike OtherUseFont this counts selected text as well. The top bit is masked off because the
// index is only the lower seven.
bool TEditorFonts::UsedByText(int ID) const
{
    bool used = false;
    ForEachCharByte([&](uint8_t& v, uint32_t) { used = used || (v & 0x7F) == ID; });
    return used;
}

void TEditorFonts::SetFontColor(int Index, TColor AColor)
{
    if (Index >= 0 && Index < Count()) List[size_t(Index)]->SetColor(AColor);
}

// An index out of range gives 0, which cannot be told apart from a black entry.
TColor TEditorFonts::GetFontColor(int Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)]->Format().ftColor : 0;
}

// Rebuilds every entry in order. Each build raises the create-font event, whose script may clear
// or reload the table: the entry being built stays alive (parked) until the pass ends, and a
// table replaced meanwhile ends the pass, its new entries having been built by their own load
// (see core/ScriptPin.h).
template <class F> void TEditorFonts::RebuildEach(F&& Rebuild)
{
    TPin pin(FRetired);
    const uint32_t generation = FGeneration;
    // Size and generation are read anew on each turn, since any rebuild can change them.
    for (size_t i = 0; i < List.size() && FGeneration == generation; ++i) Rebuild(*List[i]);
}

void TEditorFonts::EnlargeReduceSize(int AInc)
{
    RebuildEach([&](TFontItem& f) { f.EnlargeReduceSize(AInc); });
}
void TEditorFonts::ChangeFontSize(int OldSize, int NewSize)
{
    RebuildEach([&](TFontItem& f) { f.ChangeFontSize(OldSize, NewSize); });
}
void TEditorFonts::ChangeFontName(const TChangeFont* Rec)
{
    RebuildEach([&](TFontItem& f) { f.ChangeFontName(Rec); });
}
void TEditorFonts::Monochrome()
{
    // A plain loop is enough: this change raises no event, so no script can alter the table
    // meanwhile.
    for (auto& f : List) f->Monochrome();
}

// ToChar is included in the range, and both ends are held to the text. The whole byte is replaced,
// top bit included, unlike the renumbering in DeleteFormat.
void TEditorFonts::SetFormatChars(int FromChar, int ToChar, uint8_t Format)
{
    if (!EditorInfo || ToChar < FromChar) return;
    const fe::TTextView t = fe::TextOf(*EditorInfo);
    if (!t.Valid()) return;
    // Signed 64-bit arithmetic makes the last index of an empty text -1, so the loop does not run
    // instead of wrapping to a huge count.
    const int64_t last = std::min<int64_t>(ToChar, int64_t(t.Length) - 1);
    for (int64_t i = std::max(0, FromChar); i <= last; ++i)
        if (fe::TTextView::IsCharUnit(t.Text[i])) t.Format[i] = Format;
}

void TEditorFonts::DeleteFormat(int ID)
{
    // The table never goes empty: every character byte must keep a format to name.
    if (ID < 0 || ID >= Count() || Count() <= 1) return;
    // Keeps the text in step with the table: bytes naming the deleted entry go to 0, higher ones
    // move down by one, and the top bit is kept. Deleting entry 2 turns 0x82 into 0x80 and 0x85
    // into 0x84.
    ForEachCharByte([&](uint8_t& v, uint32_t) {
        const int low = v & 0x7F;
        if (low == ID) v = uint8_t(v & 0x80);
        else if (low > ID) v = uint8_t((v & 0x80) | (low - 1));
    });
    ReleaseItem(std::move(List[size_t(ID)]));
    List.erase(List.begin() + ID);
    // Indexes have shifted, so a pass that started before this must stop.
    ++FGeneration;
}

// First merges equal entries, then drops those no character uses. Both loops run from the end, so
// a deletion moves only indexes already dealt with. Without a readable text nothing counts as
// used, and the table shrinks to entry 0.
void TEditorFonts::RemoveSames()
{
    if (Count() < 2) return;
    for (int i = Count() - 1; i >= 0; --i) {
        if (i >= Count() || Count() < 2) continue;
        const int other = fe::FirstEqualOther(List, i);
        if (other < 0) continue;
        // The bytes must move to the equal entry before the deletion, which would otherwise send
        // them to entry 0. If entry 4 equals entry 1, its characters become 1, and DeleteFormat
        // then turns 5 into 4.
        ForEachCharByte([&](uint8_t& v, uint32_t) {
            if ((v & 0x7F) == i) v = uint8_t((v & 0x80) | other);
        });
        DeleteFormat(i);
    }
    for (int i = Count() - 1; i >= 0 && Count() > 1; --i)
        if (!UsedByText(i)) DeleteFormat(i);
}

// Compares without regard to case and answers with the first match, or -1. Size and style play no
// part, so entries of the same face in other sizes are not told apart.
int TEditorFonts::FontIDOfName(const QString& AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (List[size_t(i)]->EmFontname().compare(AName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TEditorFonts::RecreateFonts()
{
    RebuildEach([&](TFontItem& f) {
        // Set again before each build, so entries that joined the table without the current
        // handler receive it.
        f.SetOnCreateFont(FOnCreateFont);
        f.ReCreateFont();
    });
}

int64_t TEditorFonts::SaveTo(uint8_t* Buffer, int64_t Index) const { return fe::SaveRecords(List, Buffer, Index); }

bool TEditorFonts::SaveToStream(QIODevice& AStream) const { return fe::WriteRecords(List, AStream); }

// Loading builds the entries aside and puts them in place together: the create-font event of
// each build may run a script that loads another document into this table, and the table must
// end as this load's entries alone, in their order (see core/ScriptPin.h).
template <class Reader> void TEditorFonts::LoadEntries(Reader&& ReadAll)
{
    TPin pin(FRetired);
    // Emptying the table before the first build also raises the generation, which ends any
    // rebuilding pass that this load interrupted.
    Clear();
    std::vector<std::unique_ptr<TFontItem>> staged;
    ReadAll([&](const TCharFormat& f, int i) {
        auto item = TFontItem::InitFrom(f);
        Attach(*item, i);
        staged.push_back(std::move(item));
    });
    // Drops whatever a script put into the table while the entries were being built. The pin taken
    // at the start is still held, so an entry in use further up the call chain is not lost.
    Clear();
    List = std::move(staged);
    // Text bytes need at least one entry to name, so a load that yields nothing still leaves the
    // default.
    if (List.empty()) CreateDefaultFont();
}

int64_t TEditorFonts::LoadFrom(const uint8_t* Buffer, int64_t Index, uint16_t ACount, int64_t BufferSize)
{
    LoadEntries([&](auto&& Take) {
        // Index moves on to the position ReadRecords returns, which becomes the result for the
        // caller to continue from. MaxFontCount is passed along with the stored count because a
        // format byte has only seven bits for the index.
        Index = fe::ReadRecords<TCharFormat>(Buffer, Index, ACount, BufferSize, MaxFontCount, Take);
    });
    return Index;
}

void TEditorFonts::Read(QIODevice& f, uint16_t ACount, uint8_t)
{
    LoadEntries([&](auto&& Take) { fe::ReadRecords<TCharFormat>(f, ACount, MaxFontCount, Take); });
}

} // namespace pimoli
