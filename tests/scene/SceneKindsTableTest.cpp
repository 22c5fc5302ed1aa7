// The object factory: every type byte a scene file can hold names its class, and one object of
// each kind, as its constructor leaves it, comes back from a saved scene file byte for byte.
#include "../objects/ObjectRecords.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Checks the kind registry against a fixed table that pairs each type byte with a class name. The
// first test looks up all 256 byte values; the second creates one object per row, saves them in
// one scene and compares what a second scene loads. Both register the kinds before their first
// lookup. The second relies on objects keeping their order in the file, so that one index
// addresses the table, the records and the loaded scene.
struct TKindRow {
    uint8_t Byte;
    const char* ClassName;
};

// The size is fixed, so an extra row does not compile, while a row left out would be filled with
// byte 0 and a null name and fail the name check. Bytes in the gaps, such as 3 to 5 or 23, must
// find no kind.
constexpr std::array<TKindRow, 56> FactoryTable = {{
    {0, "TXQObjBackground"},   {1, "TXQObjDraw"},         {2, "TXQObjFloat"},        {6, "TXQObjDistortY"},
    {7, "TXQObjDistortX"},     {8, "TXQObjRotate"},       {9, "TXQObjScaleRotate"},  {10, "TXQObjRunHorz"},
    {11, "TXQObjRunVert"},     {12, "TXQObjSprite"},      {13, "TXQObjScale"},       {19, "TXQObjBright"},
    {20, "TXQObjRunScale"},    {21, "TXQObjMerge"},       {22, "TXQObjStars"},       {24, "TXQObjSquares"},
    {25, "TXQObjButton"},      {26, "TXQObjSpriteEx"},    {27, "TXQObjButtonEx"},    {28, "TXQObjMarker"},
    {29, "TXQObjCharacter"},   {30, "TXQObjLabel"},       {31, "TXQObjTextfield"},   {32, "TXQObjParticle"},
    {33, "TXQObjScrollbar"},   {34, "TXQObjTracker"},     {35, "TXQObjDialog"},      {36, "TXQObjGroup"},
    {37, "TXQObjTimer"},       {38, "TXQObjODF"},         {39, "TXQObjListBox"},     {40, "TXQObjDibFont"},
    {41, "TXQObjSkew"},        {42, "TXQObjPathMover"},   {43, "TXQObjDataTable"},   {44, "TXQObjTrackBar"},
    {45, "TXQObjSoundPlayer"}, {46, "TXQObjDocument"},    {47, "TXQObjComplex"},     {48, "TXQObjFilling"},
    {49, "TXQObjArranger"},    {50, "TXQObjExerQA"},      {51, "TXQObjChecker"},     {52, "TXQObjMultiChecker"},
    {53, "TXQObjConnector"},   {54, "TXQObjPicMatcher"},  {55, "TXQObjQuestioner"},  {56, "TXQObjExerHolder"},
    {57, "TXQObjScrollbox"},   {58, "TXQObjDownloader"},  {59, "TXQObjAnimation"},   {60, "TXQObjZoomer"},
    {61, "TXQObjKeyControl"},  {62, "TXQObjSpeech"},      {63, "TXQStringList"},     {255, "TXQObjExternal"},
}};

TEST(SceneKindsTable, EveryTypeByteNamesItsClassAndNoOtherByteDoes)
{
    RegisterSceneObjectKinds();
    std::array<bool, 256> listed{};
    for (const TKindRow& row : FactoryTable) {
        listed[row.Byte] = true;
        const TSceneObjectKind* kind = FindSceneObjectKind(row.Byte);
        ASSERT_NE(kind, nullptr) << int(row.Byte);
        EXPECT_STREQ(kind->ClassName, row.ClassName) << int(row.Byte);
        EXPECT_TRUE(kind->Read && kind->Copy && kind->Create) << row.ClassName;
    }
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b)
        if (!listed[size_t(b)]) {
            EXPECT_EQ(FindSceneObjectKind(uint8_t(b)), nullptr) << b;
        }
}

TEST(SceneKindsTable, OneObjectOfEveryKindRoundTripsInASceneFile)
{
    RegisterSceneObjectKinds();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("AllKinds.gmf"));
    std::vector<QByteArray> records;
    {
        // This scene is gone before the file is read back, so the second scene shares no objects
        // with it.
        TXQScene scene;
        for (size_t i = 0; i < FactoryTable.size(); ++i) {
            std::unique_ptr<TXQObjBase> obj = FindSceneObjectKind(FactoryTable[i].Byte)->Create();
            ASSERT_NE(obj, nullptr) << FactoryTable[i].ClassName;
            EXPECT_EQ(obj->Style(), FactoryTable[i].Byte) << FactoryTable[i].ClassName;
            obj->SetObjName(QStringLiteral("K%1").arg(FactoryTable[i].Byte));
            obj->SetParent(&scene);
            // The record is taken after the name and parent are set and before std::move gives the
            // object away.
            QByteArray record = RecordOf(*obj);
            // A bitmap-font provider switches itself on when read (it loads its font then).
            if (FactoryTable[i].Byte == 40) record.replace("\rActive:0\r", "\rActive:1\r");
            records.push_back(record);
            scene.AddObject(std::move(obj));
        }
        ASSERT_TRUE(scene.SaveToFile(name));
    }
    TXQScene back;
    ASSERT_TRUE(back.LoadFromFile(name));
    // Equal counts must hold before the loop, which uses each record's index to fetch an object.
    ASSERT_EQ(size_t(back.ObjectCount()), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        TXQObjBase* obj = back.GetObject(int(i));
        ASSERT_NE(obj, nullptr) << FactoryTable[i].ClassName;
        EXPECT_EQ(obj->Style(), FactoryTable[i].Byte) << FactoryTable[i].ClassName;
        EXPECT_EQ(RecordOf(*obj), records[i]) << FactoryTable[i].ClassName;
    }
}

} // namespace
} // namespace pimoli::test
