// Embedded objects in the stored forms: the object block of documents, object tags of the whole
// document form, and objects copied and pasted through clipboard fragments.
#include "PackedValue.h"
#include "DocFileFixture.h"
#include "DocFixture.h"

#include "document/model/FEClipboard.h"
#include "document/model/FELinks.h"
#include "document/model/FEObjDrawing.h"
#include "document/model/FEObjects.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pimoli {
namespace {

using test::Data;
using test::DocOf;
using test::HeaderOf;
using test::StateOf;

// A drawing object (kind 7) under ID, named Name, added to the document's list.
TObjectItem* AddDrawing(TEditorInfo& Info, uint8_t ID, const QString& Name)
{
    TObjectInfo h = ZeroObjectInfo();
    h.oiStyle = 7;
    h.oiID = ID;
    h.oiWidth = 40 + ID;
    h.oiHeight = 30;
    std::unique_ptr<TObjectItem> obj = TDrawingObj::CreateFromHeader(&Info, h);
    obj->SetIDText(Name);
    // Taken before the move below empties obj. The list then owns the object, so the returned
    // pointer is valid just as long as the list keeps it.
    TObjectItem* raw = obj.get();
    Info.eiObjects->Add(std::move(obj));
    return raw;
}

std::vector<uint8_t> IDs(const TEditorObjects& Objects)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < Objects.Count(); ++i) out.push_back(Objects.GetObject(i)->ObjectInfo().oiID);
    return out;
}

TEST(DocumentObjects, BlockHoldsTheObjectsBetweenTextAndLinks)
{
    auto info = DocOf(u"<f0>a<j1>b<j2><e0:0>"_s);
    AddDrawing(*info, 1, u"one"_s);
    AddDrawing(*info, 2, u"two>x"_s);
    info->eiLinks->SetHyperLinkAt(0, 2, u"t"_s, 0, {});
    const QByteArray block = GetData(*info);
    const TDocumentHeader h = HeaderOf(block);
    EXPECT_EQ(test::Val(h.ObjectCount), 2u);
    // The stored text ends at TextOffset plus StoredTextSize, counted from the start of the block.
    // The object bytes follow without a gap, and the link bytes run from there to the end of the
    // block.
    const qsizetype objectsAt = qsizetype(h.TextOffset + h.StoredTextSize);
    const QByteArray objects = info->eiObjects->SaveToBytes();
    EXPECT_EQ(block.mid(objectsAt, objects.size()), objects);
    EXPECT_EQ(block.mid(objectsAt + objects.size()), info->eiLinks->SaveToBytes());
    // DocumentDataSize leaves out the stored text and is one higher than the rest of the block,
    // hence the minus one before the text size is added.
    EXPECT_EQ(test::Val(DocumentDataSize(*info) - 1 + h.StoredTextSize), uint32_t(block.size()));

    auto back = test::NewDoc();
    ASSERT_TRUE(LoadData(*back, Data(block), size_t(block.size())));
    EXPECT_EQ(IDs(*back->eiObjects), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(back->eiObjects->GetObject(1)->IDText(), u"two>x"_s);
    EXPECT_EQ(back->eiLinks->Count(), 1);
    EXPECT_EQ(GetData(*back), block);
}

TEST(DocumentObjects, TruncatedAtEveryLength)
{
    auto info = DocOf(u"<f0>a<j1>b<e0:0>"_s);
    AddDrawing(*info, 1, u"one"_s);
    const QByteArray block = GetData(*info);
    // The target has text and an object of its own, so a load that cleared or replaced either
    // before finding the block too short would show in the comparison with before.
    auto target = DocOf(u"<f0>kept<j3><e0:0>"_s);
    AddDrawing(*target, 3, u"kept"_s);
    const QByteArray before = GetData(*target);
    for (qsizetype n = 0; n < block.size(); ++n) {
        const QByteArray cut = block.left(n);
        ASSERT_FALSE(LoadData(*target, Data(cut), size_t(n))) << n;
        ASSERT_EQ(GetData(*target), before) << n;
    }
}

TEST(DocumentObjects, WholeDocumentFormCarriesObjectTags)
{
    auto info = DocOf(u"<f0>x<j4>y<e0:0>"_s);
    // The name contains the characters that open and close tags in this text form, so it comes
    // back whole just if the object tag keeps them apart from its own brackets.
    AddDrawing(*info, 4, u"a<b>c"_s);
    const QString whole = GetFormatText(*info->eiBuffers);
    EXPECT_TRUE(whole.contains(u"<o"_s));
    auto back = test::NewDoc();
    SetFormatText(*back->eiBuffers, whole);
    EXPECT_EQ(StateOf(*back->eiBuffers), StateOf(*info->eiBuffers));
    ASSERT_EQ(back->eiObjects->Count(), 1);
    EXPECT_EQ(test::Val(back->eiObjects->GetObject(0)->ObjectInfo().oiID), 4);
    EXPECT_EQ(back->eiObjects->GetObject(0)->IDText(), u"a<b>c"_s);
}

TEST(ClipboardObjects, MissingObjectBecomesASpaceAndPastedOnesGetNewIDs)
{
    // Two anchors; the second object no longer exists.
    auto info = DocOf(u"<f0>a<j1>b<j2>c<e0:0>"_s);
    AddDrawing(*info, 1, u"one"_s);
    const QByteArray f = GetClipboardFragment(*info, 0, 5);
    EXPECT_EQ(test::Val(HeaderOf(f).ObjectCount), 1u);
    EXPECT_EQ(f.size(), qsizetype(HeaderOf(f).TextOffset + 12 + info->eiObjects->GetObject(0)->GetDataSize() + 5));

    info->eiIndex = 5;
    // Pasting at 5, the end of the text, returns the number of characters inserted and puts them
    // at 5 to 9. The fragment's anchors at 1 and 3 land at 6 and 8: ID 1 is taken and becomes 2,
    // and the space gets format 0.
    ASSERT_EQ(InsertDataFrom(*info, Data(f), size_t(f.size())), 5u);
    // The literals are split because b and c are hexadecimal digits and would otherwise be read as
    // part of the \x01 escape.
    EXPECT_EQ(test::TextOf(*info->eiBuffers), u"a\x01" "b\x01" "ca\x01" "b c"_s);
    EXPECT_EQ(IDs(*info->eiObjects), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(info->eiBuffers->FormatBuffer()[6], 2); // the pasted anchor names the new object
    EXPECT_EQ(info->eiBuffers->FormatBuffer()[8], 0);
    EXPECT_EQ(info->eiObjects->GetObject(1)->IDText(), u"one"_s);
}

TEST(ClipboardObjects, NoFreeIDTurnsTheAnchorIntoASpace)
{
    auto source = DocOf(u"<f0>[<j1>]<e0:0>"_s);
    AddDrawing(*source, 1, u"one"_s);
    const QByteArray f = GetClipboardFragment(*source, 0, 3);

    auto full = DocOf(u"<f0>x<e0:0>"_s);
    // Takes up the IDs 1 to 255, the byte values other than 0. The paste below still inserts its
    // three characters but adds no object.
    for (int id = 1; id <= 255; ++id) AddDrawing(*full, uint8_t(id), {});
    full->eiIndex = 1;
    ASSERT_EQ(InsertDataFrom(*full, Data(f), size_t(f.size())), 3u);
    EXPECT_EQ(test::TextOf(*full->eiBuffers), u"x[ ]"_s);
    EXPECT_EQ(full->eiBuffers->FormatBuffer()[2], 0);
    EXPECT_EQ(full->eiObjects->Count(), 255);
}

TEST(ClipboardObjects, DamagedObjectRecordIsRefused)
{
    auto source = DocOf(u"<f0>[<j1>]<e0:0>"_s);
    AddDrawing(*source, 1, u"one"_s);
    const QByteArray good = GetClipboardFragment(*source, 0, 3);
    auto target = DocOf(u"<f0>kept<e0:0>"_s);
    const QByteArray before = GetData(*target);
    for (qsizetype n = 0; n < good.size(); ++n) {
        const QByteArray cut = good.left(n);
        // Put back for each length so that the attempts all paste at the start of the text,
        // wherever an earlier one left the index.
        target->eiIndex = 0;
        ASSERT_EQ(InsertDataFrom(*target, Data(cut), size_t(n)), 0u) << n;
        ASSERT_EQ(GetData(*target), before) << n;
    }
}

} // namespace
} // namespace pimoli
