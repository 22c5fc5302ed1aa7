// Editing, query and format operations of a document view.
#include "document/view/DocView.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEFonts.h"
#include "document/model/FELines.h"
#include "document/model/FELinks.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEObjItem.h"
#include "document/model/FEObjPicture.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

// A character's format byte holds its font index together with a mark flag. Masking MarkBit out
// gives the same index for marked and unmarked text, so the result can be used to look up the font
// table.
uint8_t FontIndexOf(uint8_t FormatByte) { return uint8_t(FormatByte & ~MarkBit); }

} // namespace

// Inserts at the caret, which is first held to the end of the text, and moves the caret behind the
// new text. Lengths count UTF-16 units: three units inserted at 4 leave the caret at 7. If the
// buffer refuses the insertion, the caret stays where it was.
void TDocumentView::InsertAtCaret(const QString& st, uint8_t FormatByte)
{
    TEditorBuffer& buf = *FInfo->EditorBuffer();
    const uint32_t at = std::min(FInfo->eiIndex, buf.TextLength());
    if (!buf.InsertChar(reinterpret_cast<const char16_t*>(st.utf16()), FormatByte, uint32_t(st.size()), at)) return;
    FInfo->eiIndex = at + uint32_t(st.size());
}

// Removes the characters from AStart up to but not including AEnd. The caller must pass the ends
// in order, since the length is an unsigned difference, and must set the caret afterwards because
// it is not touched here.
void TDocumentView::RemoveRange(uint32_t AStart, uint32_t AEnd, uint32_t HighlightAt)
{
    TEditorBuffer& buf = *FInfo->EditorBuffer();
    // An anchor character's format byte is the ID of its object, not a font. The objects have to
    // be deleted while those bytes are still in the buffer, as the IDs are lost with the text.
    for (uint32_t i = AStart; i < AEnd; ++i)
        if (buf.CharAt(i) == chObject) FInfo->Objects()->DeleteObject(buf.FormatBuffer()[i]);
    FInfo->AdjustHighlight(int32_t(HighlightAt), -int32_t(AEnd - AStart));
    buf.DeleteBuffer(AStart, AEnd - AStart);
}

void TDocumentView::LayoutIfUpdating()
{
    if (FEnabledUpdate) FInfo->CalculateLines();
}

void TDocumentView::ResetTables()
{
    // Both tables get their default entry back right after they are cleared, so text inserted next
    // does not meet an empty table.
    FInfo->Fonts()->Clear();
    FInfo->Fonts()->CreateDefaultFont();
    const TCharFormat def = TAbstractFormatEditor::DefaultFontFormat();
    FInfo->Fonts()->SetDefaultFormat(&def);
    FInfo->Paragraphs()->Clear();
    FInfo->Paragraphs()->CreateDefaultPara();
}

// Building a document

void TDocumentView::AppendText(const QString& st, int32_t FormatID)
{
    if (st.isEmpty()) return;
    AppendFormatText(st, uint8_t(FormatID));
}

void TDocumentView::AppendFormatText(const QString& st, uint8_t FormatID)
{
    // Moving the caret to the end first makes this an append wherever the caret was. The caret
    // then stands behind the new text, so a following paragraph break or image, which goes in at
    // the caret, continues from there.
    FInfo->eiIndex = FInfo->TextLength();
    InsertAtCaret(st, FormatID);
}

void TDocumentView::AppendParaBreakFormat(uint8_t Alignment, uint8_t ID)
{
    TEditorBuffer& buf = *FInfo->EditorBuffer();
    const uint32_t at = std::min(FInfo->eiIndex, buf.TextLength());
    // A paragraph break takes two positions, CR and LF. If the room for them can't be made,
    // neither the text nor the caret changes.
    if (!buf.InsertBuffer(at, 2)) return;
    buf.TextData()[at] = chCR;
    buf.TextData()[at + 1] = chLF;
    // The format bytes of a break carry paragraph data instead of a font: the paragraph format ID
    // on the CR and the alignment on the LF. Code that reads or writes fonts must therefore step
    // over break characters.
    buf.FormatData()[at] = ID;
    buf.FormatData()[at + 1] = Alignment;
    buf.UpdateLength();
    FInfo->eiIndex = at + 2;
}

int32_t TDocumentView::AddFontFormat(const TCharFormat* AFormat) { return FInfo->Fonts()->AddFontFormat(AFormat); }

int32_t TDocumentView::AddParaFormat(const TParaFormat* Para) { return FInfo->Paragraphs()->AddParaFormat(Para); }

void TDocumentView::AppendImageFromBitmap(const QImage& bm) { AppendImage(bm); }

// Returns the ID of the new object, or 0 on failure. The object enters the table before its anchor
// enters the text, because the anchor needs the ID.
uint8_t TDocumentView::AppendImage(const QImage& bm)
{
    TObjectInfo rec{};
    rec.oiMargins = {0.1, 0.1, 0.1, 0.1};
    rec.oiWrapText = 1;
    rec.oiLink = 0;
    rec.oiFloated = 0;
    rec.oiLayout = 0;
    rec.oiData = 0;
    TEditorObjects& objs = *FInfo->Objects();
    std::unique_ptr<TObjectItem> obj = TImageObj::CreateFromBitmap(FInfo.get(), 0, &rec, bm);
    // No free ID: nothing is added and no anchor is inserted.
    if (!obj || !objs.AddNewObject(obj)) return 0;
    // The ID is read back from the last table entry, where the new object was put, and not from
    // the local record, whose ID was never filled in.
    const uint8_t id = objs.GetObject(objs.Count() - 1)->ObjectInfo().oiID;
    objs.FitObjects();
    // The anchor is a single chObject character with the object's ID as its format byte. Removing
    // text and searching for an object both depend on this pairing.
    InsertAtCaret(QString(QChar(chObject)), id);
    FInfo->SetCurrentLine(FInfo->Lines()->GetLinePos(FInfo->eiIndex));
    return id;
}

void TDocumentView::InsertPureText(const QString& st)
{
    if (st.isEmpty()) return;
    InsertAtCaret(st, 0);
}

void TDocumentView::CompactFormats()
{
    FInfo->Fonts()->RemoveSames();
    FInfo->Paragraphs()->RemoveSames();
}

// Editing at the caret

void TDocumentView::InsertTextWithFormat(const QString& st, int32_t Fmt)
{
    // The selection goes first, so that the new text replaces it. This also puts the caret at the
    // start of the removed range, and the format lookup below starts from that caret.
    DeleteSelection();
    uint8_t format = uint8_t(Fmt);
    // A format of -1 asks for the font of the text before the caret. Other values are used as
    // given, narrowed to a byte.
    if (Fmt == -1) {
        const uint32_t caret = FInfo->eiIndex;
        FInfo->AdjustHighlight(int32_t(caret), 1);
        // The search walks back over line breaks, whose bytes are not fonts. With "ab", CR, LF and
        // the caret at 4 it starts at 3, passes the LF and the CR and stops at 1, so the new text
        // gets the font of "b".
        int32_t i = caret > 0 ? int32_t(caret) - 1 : 0;
        while (i > 0 && (FInfo->CharAt(i) == chCR || FInfo->CharAt(i) == chLF)) --i;
        // While no default font has been set, index 0 is used. If the walk ended on an object at
        // the very start, its byte is an object ID, so the remembered default font is kept
        // instead.
        if (FDefFontID < 0) format = 0;
        else if (i == 0 && FInfo->CharAt(0) == chObject) format = uint8_t(FDefFontID);
        else format = FontIndexOf(FInfo->FormatAt(i));
        // The chosen font is remembered, so after the first such call the default is no longer
        // negative and later calls can follow the neighbouring text.
        FDefFontID = format;
    }
    InsertAtCaret(st, format);
    LayoutIfUpdating();
    RefreshContent();
}

// The ends may come in either order and may lie past the text. Afterwards the caret is at the
// start of the range and nothing is selected.
void TDocumentView::Delete(uint32_t AStart, uint32_t AEnd)
{
    if (AStart > AEnd) std::swap(AStart, AEnd);
    TEditorBuffer& buf = *FInfo->EditorBuffer();
    // AEnd is limited first and AStart then against it, so a range wholly past the end becomes
    // empty. In a text of 10 characters, 12 to 15 turns into 10 to 10.
    AEnd = std::min(AEnd, buf.TextLength());
    AStart = std::min(AStart, AEnd);
    RemoveRange(AStart, AEnd, FInfo->eiIndex);
    TEditorLines& lines = *FInfo->Lines();
    const int32_t startLine = lines.GetLinePos(AStart);
    // When the deletion starts above the first visible line, that line becomes the top one, so
    // that the place of the edit is in view.
    if (startLine >= 0 && startLine < lines.TopLine()) lines.SetTopLine(startLine);
    // An emptied document also drops its fonts and paragraph formats, except for a template
    // document, which keeps its tables for the text to come.
    if (buf.TextLength() == 0 && FInfo->eiEditorType != TEditorDocumentType::dtUseTemplate) ResetTables();
    FInfo->eiIndex = AStart;
    FInfo->SetCurrentLine(lines.GetLinePos(AStart));
    FInfo->eiSelecting = false;
    LayoutIfUpdating();
    CaretMoved();
    RefreshContent();
}

void TDocumentView::DeleteSelection()
{
    if (FInfo->eiSelecting) Delete(FInfo->eiSelStart, FInfo->eiSelEnd);
}

void TDocumentView::DeleteParagraphs(uint8_t FormatID)
{
    FInfo->EditorBuffer()->DeleteParas(FormatID);
    RefreshContent();
}

void TDocumentView::DeleteDoubleSpaceParagraphs()
{
    FInfo->EditorBuffer()->DeleteDoubleSpaceParas();
    RefreshContent();
}

// Search and replace

bool TDocumentView::FindPara(int32_t APos, uint8_t Format) { return FInfo->FindPara(APos, Format); }

int32_t TDocumentView::FindFormat(int32_t StartFind, uint8_t FormatID, bool IsShow, QString& FindBuf)
{
    return FInfo->FindFormat(StartFind, FormatID, IsShow, FindBuf);
}

int32_t TDocumentView::Find(int32_t AStart, const QString& FindStr, int32_t FormatID, TEditorFindOptions AOptions,
                            bool IsShow)
{
    return FInfo->Find(AStart, FindStr, FormatID, AOptions, IsShow);
}

void TDocumentView::ReplaceWith(const QString& AText, const TCharFormat* Format)
{
    // Works only on a selection and has three outcomes: an empty text with a format restyles the
    // selected range, an empty text without one deletes it, and other text replaces it.
    if (!FInfo->eiSelecting) return;
    uint32_t s = FInfo->eiSelStart, e = FInfo->eiSelEnd;
    if (s > e) std::swap(s, e);
    TEditorBuffer& buf = *FInfo->EditorBuffer();
    // The font at the start of the selection is the base for the whole replacement, even where the
    // selected text mixes several fonts.
    const uint8_t atS = FontIndexOf(buf.FormatAt(s));
    const uint8_t format = Format ? uint8_t(FInfo->Fonts()->GetFormat(atS, *Format)) : atS;
    if (AText.isEmpty() && Format) {
        // The whole byte is written: marks inside the range go.
        const uint32_t last = std::min(e, buf.TextLength());
        // Break characters are passed over, since a font index written there would overwrite the
        // paragraph's format ID or alignment.
        for (uint32_t i = s; i < last; ++i)
            if (!IsBreakChar(buf.CharAt(i))) buf.FormatData()[i] = format;
    } else {
        RemoveRange(s, e, s);
        // RemoveRange leaves the caret alone, so it has to be set to the start before
        // InsertAtCaret uses it.
        FInfo->eiIndex = s;
        if (!AText.isEmpty()) InsertAtCaret(AText, format);
    }
    // The new text ends up selected. With an empty AText the range is empty, from s to s.
    FInfo->SetSelText(int32_t(s), int32_t(s) + int32_t(AText.size()));
}

int32_t TDocumentView::ReplaceAll(const QString& AText, int32_t FFormat, const QString& ARepText,
                                     const TCharFormat* FRepFormat, TEditorFindOptions FOptions)
{
    // An empty search text means a search by format, and that makes sense only with a format to
    // put in its place. Without one nothing is changed, even if ARepText is given.
    if (AText.isEmpty() && !FRepFormat) return 0;
    int32_t count = 0;
    int32_t lastHit = -1;
    for (;;) {
        int32_t hit;
        // The search is asked to show its hit because ReplaceWith acts on the current selection. A
        // search that left nothing selected would make the replacement do nothing.
        if (!AText.isEmpty()) hit = FInfo->Find(-1, AText, FFormat, FOptions, true);
        else {
            QString found;
            hit = FInfo->FindFormat(-1, uint8_t(FFormat), true, found);
        }
        if (hit < 0) break;
        // A format replacement that yields the searched format again is found in the same place;
        // a hit that does not move forward ends the loop.
        if (AText.isEmpty() && hit <= lastHit) break;
        // Only the format search compares against this position. Hits at 3, 12 and 12 again give
        // two replacements, and the third hit ends the loop.
        lastHit = hit;
        ReplaceWith(ARepText, FRepFormat);
        ++count;
    }
    Refresh();
    return count;
}

// Hyperlinks, comments and objects

void TDocumentView::AddHyperLink(int32_t AStart, int32_t AEnd, const QString& AText, int32_t AData)
{
    FInfo->Links()->SetHyperLinkAt(AStart, AEnd, AText, AData, QString());
}

// Comments are kept in the same table as hyperlinks. A link passes its text and an empty comment,
// a comment passes an empty link text and fills the last argument.
void TDocumentView::InsertComment(uint32_t AStart, uint32_t AEnd, int16_t AData, const QString& AText)
{
    FInfo->Links()->SetHyperLinkAt(int32_t(AStart), int32_t(AEnd), QString(), AData, AText);
}

void TDocumentView::RemoveComment(int32_t AStart, int32_t AEnd) { FInfo->Links()->RemoveAt(AStart, AEnd); }

int32_t TDocumentView::SearchObjectOfText(const QString& AText) const
{
    // The text leads to an object ID, and the ID to the position of the first anchor carrying it.
    // The result is -1 both when no object matches and when the object has no anchor.
    const int32_t id = FInfo->Objects()->ObjectOfTextIndex(AText);
    if (id < 0) return -1;
    const TEditorBuffer& buf = *FInfo->EditorBuffer();
    for (uint32_t i = 0; i < buf.TextLength(); ++i)
        if (buf.CharAt(i) == chObject && buf.FormatBuffer()[i] == uint8_t(id)) return int32_t(i);
    return -1;
}

// The returned ID belongs to this document's table and need not equal objID, so anchors copied
// from the other document have to take the new one. A missing source object gives 0.
uint8_t TDocumentView::AddObjectFrom(const TDocumentView& doc, uint8_t objID)
{
    const TObjectItem* obj = doc.Engine()->Objects()->ObjectOfID(objID);
    return obj ? FInfo->Objects()->NewObjectFrom(obj) : 0;
}

TObjectItem* TDocumentView::GetObjectOfID(uint8_t AID) const { return FInfo->Objects()->ObjectOfID(AID); }

int32_t TDocumentView::ObjectCount() const { return FInfo->Objects()->Count(); }

TObjectItem* TDocumentView::GetObjectHandle(int32_t Index) const
{
    return Index >= 0 && Index < ObjectCount() ? FInfo->Objects()->GetObject(Index) : nullptr;
}

TObjectInfo* TDocumentView::GetObjectInfo(int32_t Index) const
{
    TObjectItem* obj = GetObjectHandle(Index);
    // The pointer leads to the object's own record: writing through it changes the object, and it
    // must not be kept after the object is deleted.
    return obj ? &obj->MutableInfo() : nullptr;
}

// Character marks

void TDocumentView::MarkRange(uint32_t AStart, uint32_t AEnd)
{
    FInfo->MarkRange(AStart, AEnd);
    RefreshContent();
}

void TDocumentView::UnMarkRange(uint32_t AStart, uint32_t AEnd)
{
    FInfo->UnMarkRange(AStart, AEnd);
    RefreshContent();
}

void TDocumentView::ClearMarks()
{
    FInfo->ClearMarks();
    RefreshContent();
}

// Selection

void TDocumentView::SetSelText(int32_t AStart, int32_t AEnd)
{
    WireSelectors();
    FInfo->SetSelText(AStart, AEnd);
}

QString TDocumentView::SelText() const { return FInfo->GetSelText(); }

void TDocumentView::SetSelect(int32_t AStart, int32_t ALen)
{
    WireSelectors();
    if (ALen <= 0) FInfo->eiSelecting = false;
    else {
        const uint32_t len = FInfo->TextLength();
        // A negative start counts as 0 without shortening the length, so -3 with length 4 selects
        // 0 to 4. The end is added up in 64 bits, so a huge length meaning "to the end" can't
        // overflow before it is cut to the text.
        FInfo->eiSelStart = std::min(uint32_t(std::max(AStart, 0)), len);
        FInfo->eiSelEnd = uint32_t(std::min<int64_t>(int64_t(FInfo->eiSelStart) + ALen, len));
        FInfo->eiSelecting = true;
    }
    SelectionChanged();
}

void TDocumentView::Deselect()
{
    if (!FInfo->eiSelecting) return;
    FInfo->eiSelecting = false;
    SelectionChanged();
}

int32_t TDocumentView::SelStart() const
{
    // Without a selection the caret position is returned. With one, the lower end is chosen,
    // because the two ends can be stored in reverse order.
    if (!FInfo->eiSelecting) return int32_t(FInfo->eiIndex);
    return int32_t(std::min(FInfo->eiSelStart, FInfo->eiSelEnd));
}

int32_t TDocumentView::SelLength() const
{
    if (!FInfo->eiSelecting) return 0;
    return int32_t(std::max(FInfo->eiSelStart, FInfo->eiSelEnd) - std::min(FInfo->eiSelStart, FInfo->eiSelEnd));
}

uint8_t TDocumentView::SelFormatID() const
{
    const int32_t at = FInfo->eiSelecting ? SelStart() + 1 : int32_t(FInfo->eiIndex);
    return FontIndexOf(FInfo->FormatAt(at));
}

// Text and positions

QString TDocumentView::GetText(int32_t AStart, int32_t ALen) const
{
    const int64_t len = FInfo->TextLength();
    if (ALen <= 0 || AStart < 0 || AStart >= len) return QString();
    // Clamped to the text's end, so that the whole text can be asked for.
    const int64_t n = std::min<int64_t>(ALen, len - AStart);
    // The characters are copied as stored, so object anchors appear as chObject here, while
    // RangeText turns them into spaces.
    return QString(reinterpret_cast<const QChar*>(FInfo->TextBuffer() + AStart), qsizetype(n));
}

void TDocumentView::WordRangeAtPos(int32_t Idx, int32_t& AStart, int32_t& AEnd) const
{
    // Where there is no word, both ends are set to Idx itself, a negative one included, so the
    // caller gets defined values in any case.
    if (Idx < 0 || !FInfo->EditorBuffer()->GetWordRangeAt(uint32_t(Idx), AStart, AEnd)) AStart = AEnd = Idx;
}

QString TDocumentView::RangeText(int32_t AStart, int32_t AEnd) const
{
    // AEnd is included in the range, unlike the end of a selection: 2 to 4 yields three
    // characters. In an empty text the last index is -1 and the loop does not run.
    const int32_t last = std::min<int32_t>(AEnd, int32_t(FInfo->TextLength()) - 1);
    QString r;
    for (int32_t i = std::max(AStart, 0); i <= last; ++i) {
        const char16_t c = FInfo->CharAt(i);
        r.append(c == chObject ? QChar(u' ') : QChar(c));
    }
    return r;
}

int32_t TDocumentView::CharIndexAt(const QPointF& Pt)
{
    const int32_t x = DocXAt(RoundBounded<int32_t>(std::trunc(Pt.x()))), y = RoundBounded<int32_t>(std::trunc(Pt.y()));
    if (FirstLineOfColumn(ColumnOfX(x)) == -1) return -1;
    return CharIndexAtPoint(x, y);
}

QString TDocumentView::WordAtPos(const QPointF& Pt, int32_t* Index)
{
    // Set before the first return, so that a point in a column without lines reports -1 and not
    // whatever the caller's variable held.
    if (Index) *Index = -1;
    const int32_t x = DocXAt(RoundBounded<int32_t>(std::trunc(Pt.x())));
    if (FirstLineOfColumn(ColumnOfX(x)) == -1) return QString();
    const int32_t idx = CharIndexAtPoint(x, int32_t(Pt.y()));
    if (Index) *Index = idx;
    return WordAtIndex(idx);
}

QString TDocumentView::SentenceAtPos(const QPointF& Pt, QPoint* ARange)
{
    const int32_t x = DocXAt(RoundBounded<int32_t>(std::trunc(Pt.x())));
    if (FirstLineOfColumn(ColumnOfX(x)) == -1) return QString();
    int32_t s = 0, e = 0;
    const QString r = SentenceAtIndex(CharIndexAtPoint(x, int32_t(Pt.y())), &s, &e);
    // ARange is written only when a sentence was found; otherwise the caller's value stays.
    if (ARange && !r.isEmpty()) *ARange = QPoint(s, e);
    return r;
}

int32_t TDocumentView::ParaIDAtPos(const QPointF& Pt)
{
    const int32_t idx = CharIndexAt(Pt);
    return idx < 0 ? -1 : GetParaFormatID(idx);
}

QString TDocumentView::WordAtIndex(int32_t Idx) const
{
    int32_t s = 0, e = 0;
    if (Idx < 0 || !FInfo->EditorBuffer()->GetWordRangeAt(uint32_t(Idx), s, e)) return QString();
    return RangeText(s, e);
}

QString TDocumentView::SentenceAtIndex(int32_t Idx, int32_t* AStart, int32_t* AEnd) const
{
    int32_t s = 0, e = 0;
    if (Idx < 0 || !FInfo->EditorBuffer()->GetSentenceRangeAt(uint32_t(Idx), s, e)) return QString();
    if (AStart) *AStart = s;
    if (AEnd) *AEnd = e;
    return RangeText(s, e);
}

QString TDocumentView::GetWordAt(uint32_t APosition) const
{
    return FInfo->EditorBuffer()->GetWordAtString(APosition);
}

QString TDocumentView::FormatText() const { return GetFormatText(*FInfo->EditorBuffer()); }

void TDocumentView::SetFormatText(const QString& Value)
{
    Clear();
    // The namespace is spelled out because the member function of the same name would otherwise
    // hide the free function that fills the buffer.
    pimoli::SetFormatText(*FInfo->EditorBuffer(), Value);
    MoveCaretTo(0);
    Refresh();
    SetOriginY(0);
}

// Formats

uint8_t TDocumentView::GetFormatID(int32_t Index) const { return FontIndexOf(FInfo->FormatAt(Index)); }

uint8_t TDocumentView::GetParaFormatID(int32_t Index) const
{
    const int32_t len = int32_t(FInfo->TextLength());
    // An index outside the text is moved to the nearest character, so a caret behind the last one
    // gets that one's paragraph. An empty text asks for position 0.
    const int32_t at = std::clamp(Index, 0, std::max(len - 1, 0));
    return FInfo->Paragraphs()->GetParaAttr(uint32_t(at));
}

int32_t TDocumentView::ParagraphCount() const { return FInfo->Paragraphs()->Count(); }

TParagraphItem* TDocumentView::GetParaFormat(int32_t Index) const
{
    return Index >= 0 && Index < ParagraphCount() ? FInfo->Paragraphs()->GetFormatItem(Index) : nullptr;
}

TColor TDocumentView::GetParaColor(int32_t Index) const
{
    // An index outside the table reads as colour 0, and setting its colour is silently ignored.
    // The font colours behave the same way.
    return GetParaFormat(Index) ? FInfo->Paragraphs()->GetParaColor(Index) : 0;
}

void TDocumentView::SetParaColor(int32_t Index, TColor Value)
{
    if (GetParaFormat(Index)) FInfo->Paragraphs()->SetParaColor(Index, Value);
}

int32_t TDocumentView::FontCount() const { return FInfo->Fonts()->Count(); }

TFontItem* TDocumentView::GetFontItem(int32_t Index) const
{
    return Index >= 0 && Index < FontCount() ? FInfo->Fonts()->GetFormatItem(Index) : nullptr;
}

TColor TDocumentView::GetFontColor(int32_t Index) const
{
    return GetFontItem(Index) ? FInfo->Fonts()->GetFontColor(Index) : 0;
}

void TDocumentView::SetFontColor(int32_t Index, TColor Value)
{
    if (GetFontItem(Index)) FInfo->Fonts()->SetFontColor(Index, Value);
}

TCharFormat TDocumentView::GetFontFormat(int32_t Index) const
{
    const TFontItem* f = GetFontItem(Index);
    return f ? f->Format() : TAbstractFormatEditor::DefaultFontFormat();
}

void TDocumentView::SetFontFormat(int32_t Index, const TCharFormat& fp)
{
    // Characters store only a table index, so changing the entry restyles all text that uses it.
    if (TFontItem* f = GetFontItem(Index)) f->SetFormat(fp);
}

int32_t TDocumentView::FontIDOfName(const QString& AName) const { return FInfo->Fonts()->FontIDOfName(AName); }

} // namespace pimoli
