// Document state: the values a new state starts with, the tables it owns, the base hooks.
#include "PackedValue.h"
#include "document/model/FEBuffer.h"
#include "document/model/FEFonts.h"
#include "document/model/FELines.h"
#include "document/model/FELinks.h"
#include "document/model/FEMarks.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"
#include "document/model/FETypes.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string_view>

namespace pimoli {
namespace {

TEST(EditorState, NewStateHasItsInitialValuesAndEmptyTables)
{
    // QRectF takes position and size, so the right edge is 0.4 + 300.5 and the bottom edge 1.6 +
    // 200.49. These values tell rounding from truncation, which would give 0, 1, 300, 202.
    TEditorInfo info(nullptr, QRectF(0.4, 1.6, 300.5, 200.49));
    EXPECT_EQ(info.eiBoundRect, (TRect{0, 2, 301, 202})); // edges 0.4, 1.6, 300.9, 202.09, each rounded
    EXPECT_EQ(info.eiBackgroundColor, 0xFFFFFFu);
    EXPECT_TRUE(info.eiTransparent);
    EXPECT_EQ(info.eiEditorType, TEditorDocumentType::dtNormal);
    EXPECT_EQ(info.eiHighColor, 255u);
    EXPECT_EQ(info.eiStateColor, 255u);
    EXPECT_TRUE(info.eiFitting);
    EXPECT_TRUE(info.eiExpert);
    EXPECT_FALSE(info.eiUseDibFont);
    EXPECT_FLOAT_EQ(info.eiScale, 2.0f);
    EXPECT_FLOAT_EQ(info.ObjectOpacity, 1.0f);
    EXPECT_EQ(info.eiCurrentLine, TLineInfo{});

    // Asserted, not expected, because the lines below dereference these tables.
    ASSERT_TRUE(info.eiBuffers && info.eiObjects && info.eiLines && info.eiLinks && info.eiPages);
    EXPECT_EQ(info.TextLength(), 0u);
    EXPECT_EQ(info.eiBuffers->CurrentSize(), 256u);
    // With a text length of 0 the first unit can still be read and holds the terminator.
    EXPECT_EQ(info.TextBuffer()[0], chNull);
    EXPECT_EQ(info.eiLinks->Count(), 0);
    EXPECT_EQ(info.eiPages->Count(), 0);
    EXPECT_EQ(info.eiLines->Count(), 0);
    EXPECT_EQ(info.eiBuffers->EditorInfo(), &info);
    EXPECT_EQ(info.eiLinks->EditorInfo(), &info);
}

TEST(EditorState, NewStateHoldsOneFormatOfEachKind)
{
    TEditorInfo info(nullptr, QRectF());
    // The counts are asserted because item 0 of both tables is read next.
    ASSERT_EQ(info.eiFonts->Count(), 1);
    ASSERT_EQ(info.eiParas->Count(), 1);
    EXPECT_STREQ(info.eiFonts->GetFormatItem(0)->Format().ftFaceName, "Times New Roman");
    EXPECT_EQ(test::Val(info.eiFonts->GetFormatItem(0)->Format().ftHeight), 14);
    const TBullet& first = info.eiParas->GetFormatItem(0)->Format().ptBullet;
    // Compares raw bytes, padding included, so the last bullet has to match the first paragraph
    // format's bullet byte for byte.
    EXPECT_EQ(std::memcmp(info.LastBullet.get(), &first, sizeof(TBullet)), 0);
    const TCharFormat base = info.GetDefaultCharFormat();
    EXPECT_STREQ(base.ftFaceName, "Times New Roman");
    EXPECT_EQ(test::Val(base.ftColor), 0u);
}

// An engine with defaults of its own, set before it fills the tables again.
class TOwnDefaults : public TEditorInfo {
public:
    // While the base constructor runs, virtual calls reach the base version of
    // GetDefaultCharFormat, so the override can take effect only once this body runs. FFace has to
    // be set before FillTables, or the override would supply "unset".
    TOwnDefaults() : TEditorInfo(nullptr, QRectF())
    {
        FFace = "Arial";
        FillTables();
    }
    TCharFormat GetDefaultCharFormat() override
    {
        TCharFormat f = TEditorInfo::GetDefaultCharFormat();
        // Clearing the whole field removes the tail of the longer base name and supplies the
        // terminator, since the copy below takes only the strlen bytes: 5 for "Arial". The face
        // must be shorter than the field.
        std::memset(f.ftFaceName, 0, sizeof(f.ftFaceName));
        std::memcpy(f.ftFaceName, FFace, std::strlen(FFace));
        f.ftHeight = 20;
        return f;
    }

private:
    const char* FFace = "unset";
};

TEST(EditorState, DerivedDefaultsFillTheTablesAfresh)
{
    TOwnDefaults info;
    // Still one entry after the second fill: FillTables replaces the base's format and does not
    // append to it.
    ASSERT_EQ(info.eiFonts->Count(), 1);
    EXPECT_STREQ(info.eiFonts->GetFormatItem(0)->Format().ftFaceName, "Arial");
    EXPECT_EQ(test::Val(info.eiFonts->GetFormatItem(0)->Format().ftHeight), 20);
    EXPECT_EQ(info.eiParas->Count(), 1);
}

TEST(EditorState, BaseHooksGiveNoObjectData)
{
    TEditorInfo info(nullptr, QRectF());
    // Starts at a nonzero value so that the 0 expected below must have been written by the hook.
    uint32_t size = 77;
    EXPECT_EQ(info.ObjectGetData(nullptr, size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(EditorState, LineLookupsForwardToTheLineTable)
{
    TEditorInfo info(nullptr, QRectF());
    EXPECT_EQ(info.GetLinePos(40), 0);      // no lines: clamped to 0
    EXPECT_EQ(info.GetAbsPosition(3), 0u);
    // The first argument is the text index at which the line starts, so the three lines cover 0 to
    // 9, 10 to 24, and 25 onwards.
    for (uint32_t at : {0u, 10u, 25u}) info.eiLines->Add(std::make_unique<TLineItem>(at, 100, 20));
    struct Case { uint32_t idx; int32_t line; };
    for (Case c : {Case{0, 0}, {9, 0}, {10, 1}, {24, 1}, {25, 2}, {1000, 2}})
        EXPECT_EQ(info.GetLinePos(c.idx), c.line) << c.idx;
    EXPECT_EQ(info.GetAbsPosition(1), 10u);
    EXPECT_EQ(info.GetAbsPosition(9), 25u); // beyond the last line: the last line
    // An emptied table has to answer 0 again, as it did before lines were added.
    info.eiLines->Clear();
    EXPECT_EQ(info.eiLines->Count(), 0);
    EXPECT_EQ(info.AbsTopLinePos(), 0);
}

TEST(CharacterClasses, Table)
{
    using Units = std::u16string_view;
    // The long dashes U+2014 and U+2013 separate words, while the plain hyphen in the next list
    // belongs to a word.
    for (char16_t c : Units(u"\r\n\t \x01().,?!:;/\\0123456789\x2014\x2013"))
        EXPECT_TRUE(IsWordDelimiter(c)) << int(c);
    // Tested apart from the list because a view built from a literal ends before its null.
    EXPECT_TRUE(IsWordDelimiter(chNull));
    for (char16_t c : Units(u"aZ-'\"\x00e9\x07dd")) EXPECT_FALSE(IsWordDelimiter(c)) << int(c);
    for (char16_t c : Units(u"\r\n.!?;")) EXPECT_TRUE(IsSentenceEndChar(c)) << int(c);
    EXPECT_TRUE(IsSentenceEndChar(chNull));
    // The comma, colon and space separate words but do not end a sentence.
    for (char16_t c : Units(u",:a ")) EXPECT_FALSE(IsSentenceEndChar(c)) << int(c);
    EXPECT_TRUE(IsLineEnd(chCR) && IsLineEnd(chLF) && IsLineEnd(chNull));
    EXPECT_FALSE(IsLineEnd(chObject) || IsLineEnd(chTab));
    // The object character is a break without being a line end; CR is both, and a tab is neither.
    EXPECT_TRUE(IsBreakChar(chObject) && IsBreakChar(chCR));
    EXPECT_FALSE(IsBreakChar(chTab) || IsBreakChar(u' '));
    int32_t a = 3, b = -4;
    SwapIntegers(a, b);
    EXPECT_EQ(a, -4);
    uint32_t c = 1, d = 2;
    SwapCardinals(c, d);
    EXPECT_EQ(c, 2u);
}

} // namespace
} // namespace pimoli
