// The dialog object: its record and copies, script and item properties, and its record sequences
// on the manual output, with sounds that end, that are stopped and that never start.
#include "objects/widgets/Dialog.h"

#include "SoundSceneFixture.h"

using namespace pimoli;
using namespace pimoli::test;

namespace {

enum : uint16_t { pnInterval = 91, pnText = 131, pnItemIndex = 165, pnItemData = 168, pnCount = 169, pnPausing = 176, pnItemTag = 398 };

class Dialogs : public SoundScene {
protected:
    void SetUp() override
    {
        SoundScene::SetUp();
        D = Place<TXQObjDialog>("D");
        D->macroOnEnd = Macro("Log 'end'");
        Scene.AddSound(ToneWav(100))->SoundName = QStringLiteral("Hello");
        Scene.AddSound(ToneWav(200))->SoundName = QStringLiteral("Bye");
    }
    // Records with the given sound ids, each logging "pN" before and "fN" after its sound.
    void Records(std::initializer_list<int> Ids)
    {
        int n = 0;
        for (int id : Ids) {
            D->AddAction(id, QStringLiteral("Log \"p%1\"").arg(n), QStringLiteral("Log \"f%1\"").arg(n));
            ++n;
        }
        D->BeforePlay();
    }
    // Steps one logic step at a time and gathers what each step logged: "" for a quiet step.
    QStringList Steps(int Count)
    {
        QStringList out;
        for (int i = 0; i < Count; ++i) {
            Step();
            out << Take().join(QLatin1Char(' '));
        }
        return out;
    }

    TXQObjDialog* D = nullptr;
};

} // namespace

TEST_F(Dialogs, RecordRoundTripAndCopies)
{
    D->SetInterval(7);
    D->AddAction(1, QStringLiteral("Log 'a'\r\nLog 'b'"), QString());
    D->AddAction(-1, QString(), QStringLiteral("Log 'c'\tLog 'd'"));
    D->GetActions(0)->Tag = 5;
    const QByteArray record = RecordOf(*D);
    std::unique_ptr<TXQObjBase> read = ReadRecord(Scene, record);
    auto* back = dynamic_cast<TXQObjDialog*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RecordOf(*back), record);
    EXPECT_EQ(back->Interval(), 7);
    ASSERT_EQ(back->ActionCount(), 2);
    EXPECT_EQ(back->GetActions(0)->SoundID, 1);
    EXPECT_EQ(back->GetActions(0)->OnPlay, QStringLiteral("Log 'a'\r\nLog 'b'"));
    EXPECT_EQ(back->GetActions(0)->Tag, 0) << "tags are not stored";
    EXPECT_EQ(back->GetActions(1)->SoundID, -1);
    EXPECT_EQ(back->GetActions(1)->OnFinish, QStringLiteral("Log 'c' Log 'd'")) << "a TAB cannot split the record";

    // Keys as a scene file may hold them.
    const struct { const char* Key; const char* Value; int Interval; int Records; int FirstId; } keys[] = {
        {"Interval", "-5", -5, 0, 0}, {"Interval", "x", 0, 0, 0}, {"Record", "3", 10, 1, 3},
        {"Record", "x\tLog 'p'", 10, 1, 0}, {"Record", "", 10, 0, 0},
    };
    for (const auto& k : keys) {
        TXQObjDialog d;
        d.SetPropText(QString::fromLatin1(k.Key), QString::fromLatin1(k.Value));
        EXPECT_EQ(d.Interval(), k.Interval) << k.Key << ":" << k.Value;
        ASSERT_EQ(d.ActionCount(), k.Records) << k.Key << ":" << k.Value;
        if (k.Records) {
            EXPECT_EQ(d.GetActions(0)->SoundID, k.FirstId);
        }
    }

    // A dialog stored while active reads back inactive.
    D->SetActive(true);
    ASSERT_TRUE(D->Active());
    std::unique_ptr<TXQObjBase> stored = ReadRecord(Scene, RecordOf(*D));
    EXPECT_FALSE(stored->Active());

    // A copy: records and Interval, compiled at once; not the tags nor the run.
    auto* copy = dynamic_cast<TXQObjDialog*>(Scene.NewFrom(D));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Style(), 35);
    EXPECT_FALSE(copy->Active());
    EXPECT_EQ(copy->Interval(), 7);
    ASSERT_EQ(copy->ActionCount(), 2);
    EXPECT_EQ(copy->GetActions(0)->Tag, 0);
    EXPECT_NE(copy->GetActions(0)->macroPlay, nullptr);
    EXPECT_EQ(copy->GetActions(0)->macroFinish, nullptr) << "an empty macro text compiles to nothing";
    EXPECT_EQ(copy->CurrentItem(), -1);
    EXPECT_EQ(copy->SelIndex(), 0);
}

TEST_F(Dialogs, ScriptAndItemProperties)
{
    QStringList names;
    for (const auto& p : OwnProps(*D)) names << p.Name + QLatin1Char('=') + QString::number(p.Id);
    EXPECT_EQ(names, (QStringList{"Interval=91", "ItemIndex=165", "Count=169", "Text=131", "ItemData=168", "ItemTag=398",
                                  "Pausing=176"}));
    Records({1, -1});
    ExpectValues([this] { return D; }, {{pnInterval, 4.4, 4}, {pnInterval, -5, 0}, {pnCount, 9, 2}, {pnPausing, 2, 1},
                                        {pnPausing, 0, 0}, {pnItemIndex, 7.5, 8}});
    // Without a selected record: defaults, and writes change nothing.
    EXPECT_EQ(ReadNumber(D, pnItemData), -1);
    EXPECT_EQ(ReadNumber(D, pnItemTag), 0);
    D->SetValue(pnItemTag, 3, QString(), nullptr);
    double v = 0;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(D->GetValue(pnText, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QString());

    D->SetValue(pnItemIndex, 0, QString(), nullptr);
    EXPECT_EQ(D->GetValue(pnText, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("Bye"));
    const struct { uint16_t Id; double Number; const char* Text; int SoundID; } writes[] = {
        {pnText, 0, "hello", 0},   // names compare without case
        {pnText, 0, "nobody", -1},
        {pnItemData, 1, "", 1},
        {pnItemData, 2, "", 1},    // no entry 2: refused
        {pnItemData, -4, "", 1},
        {pnItemData, -1, "", -1},
    };
    for (const auto& w : writes) {
        D->SetValue(w.Id, w.Number, QString::fromLatin1(w.Text), nullptr);
        EXPECT_EQ(D->GetActions(0)->SoundID, w.SoundID) << w.Id << " " << w.Number << " " << w.Text;
    }
    D->SetValue(pnItemTag, 12, QString(), nullptr);
    EXPECT_EQ(ReadNumber(D, pnItemTag), 12);
    D->SetItemData(1, 0);
    EXPECT_EQ(Scene.GetItemText(D, 1), QStringLiteral("Hello"));
    EXPECT_EQ(Scene.GetItemData(D, 1), 0);
    EXPECT_EQ(Scene.GetItemData(D, 5), -1);

    // Removing sound entry 3 shifts the ids above it and leaves the others.
    TXQObjDialog shifted;
    for (int id : {4, 7, 2, 3, -1}) shifted.AddAction(id, QString(), QString());
    shifted.SoundRemoved(3);
    std::vector<int> ids;
    for (int i = 0; i < shifted.ActionCount(); ++i) ids.push_back(shifted.GetActions(i)->SoundID);
    EXPECT_EQ(ids, (std::vector<int>{3, 6, 2, 3, -1}));
}

TEST_F(Dialogs, RecordsWithoutSoundAndIntervalZeroRunInOneStep)
{
    D->SetInterval(0);
    Records({-1, -1, -1});
    D->SetActive(true);
    EXPECT_EQ(Steps(2), (QStringList{"p0 f0 p1 f1 p2 f2 end", ""}));
    EXPECT_FALSE(D->Active());
    EXPECT_EQ(D->CurrentItem(), -1);

    // Ranges through the scene's play-frames command and Play itself.
    for (int i = 3; i < 5; ++i) D->AddAction(-1, QStringLiteral("Log \"p%1\"").arg(i), QString());
    D->BeforePlay();
    Scene.PlayFrames(D, 2, 99);
    EXPECT_EQ(Steps(1), QStringList{"p2 f2 p3 p4 end"});
    D->Play(-3, 1);
    EXPECT_EQ(Steps(1), QStringList{"p0 f0 p1 f1 end"});

    // Without records neither activation nor Play starts anything.
    TXQObjDialog* empty = Place<TXQObjDialog>("Empty");
    empty->SetActive(true);
    empty->Play(0, 3);
    EXPECT_FALSE(empty->Active());
}

TEST_F(Dialogs, ASoundIsAwaitedThenTheIntervalPasses)
{
    D->SetInterval(3);
    Records({0, -1});
    D->SetActive(true);
    EXPECT_EQ(Steps(1), QStringList{"p0"});
    ASSERT_EQ(Scene.SoundManager->Count(), 1) << "started at the end of the step";
    EXPECT_EQ(Scene.SoundManager->Items(0)->ObjectID, D);
    EXPECT_EQ(Scene.SoundManager->Items(0)->EventID, 0) << "the record's index is the sound's id";
    EXPECT_TRUE(D->IsSpeaking());
    EXPECT_EQ(Steps(3), (QStringList{"", "", ""})) << "the sound is still playing";
    MixMs(100);
    // The end is found at the start of a step; that step's own countdown already counts.
    EXPECT_EQ(Steps(7), (QStringList{"f0", "", "p1 f1", "", "", "end", ""}));

    // Pausing holds the waits.
    D->SetActive(true);
    Steps(1);
    D->SetValue(pnPausing, 1, QString(), nullptr);
    MixMs(100);
    EXPECT_EQ(Steps(4), (QStringList{"f0", "", "", ""}));
    D->SetPausing(false);
    EXPECT_EQ(Steps(3), (QStringList{"", "", "p1 f1"}));

    // An Interval below 0 read from a scene file waits one step after each record.
    D->SetPropText(QStringLiteral("Interval"), QStringLiteral("-5"));
    D->SetActive(false);
    D->SetActive(true);
    Steps(1);
    MixMs(100);
    EXPECT_EQ(Steps(3), (QStringList{"f0 p1 f1", "end", ""}));
}

TEST_F(Dialogs, StoppingItsSoundEndsTheRunSilently)
{
    D->SetInterval(0);
    Records({1, -1});
    D->SetActive(true);
    EXPECT_EQ(Steps(1), QStringList{"p0"});
    Scene.StopSound(D);
    EXPECT_FALSE(D->Active());
    EXPECT_EQ(Scene.SoundManager->Count(), 0);
    MixMs(300);
    EXPECT_EQ(Steps(3), (QStringList{"", "", ""})) << "neither OnFinish nor OnEnd";

    // Deactivating stops its sounds too.
    D->SetActive(true);
    Steps(1);
    ASSERT_EQ(Scene.SoundManager->Count(), 1);
    D->SetActive(false);
    EXPECT_EQ(Scene.SoundManager->Count(), 0);
    EXPECT_EQ(Take(), QStringList{});
}

TEST_F(Dialogs, SoundsThatNeverStartDoNotHoldTheDialogue)
{
    Scene.AddSound(QByteArray("not a sound"))->SoundName = QStringLiteral("Junk");   // 2
    Scene.AddSound(QByteArray())->SoundName = QStringLiteral("Empty");               // 3
    D->SetInterval(0);
    Records({7, 2, 3, 0});
    D->SetActive(true);
    // Record 0's sound is refused at once; 1 and 3 are found not playing one step after their
    // request; record 3 plays and is awaited.
    EXPECT_EQ(Steps(4), (QStringList{"p0 f0 p1", "f1 p2", "f2 p3", ""}));
    MixMs(100);
    EXPECT_EQ(Steps(1), QStringList{"f3 end"});
    EXPECT_FALSE(D->Active());

    // Without any sound output the same dialogue still reaches its end.
    Scene.SoundManager->StopAllNonNotify();
    BASS_Free();
    D->SetActive(true);
    EXPECT_EQ(Steps(5), (QStringList{"p0 f0 p1", "f1 p2", "f2 p3", "f3 end", ""}));
    ASSERT_TRUE(BASS_Init(BASS_DEVICE_SILENT, 44100, BASS_DEVICE_MANUAL, nullptr, nullptr));
}
