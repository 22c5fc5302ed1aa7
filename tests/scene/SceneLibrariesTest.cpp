// The scene's picture library and sound table: pictures that load when used and leave memory when
// no object shows them, replaced, removed and cleaned entries, the sound table's order and
// removals, and the sounds played at once, from data and from files.
#include "SceneTestKinds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// Tests the picture and sound tables of a scene that was loaded from a real file. The fixture
// saves four pictures from a temporary scene: red, green and blue at 0 to 2, which load when used,
// and a 1 by 1 picture at 3, which does not. Each test then works on a freshly loaded copy, so the
// picture tests can watch entries leave memory and come back from that file. The sound tests fill
// the table themselves and count what the sound manager holds.
class SceneLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        ASSERT_TRUE(Dir.isValid());
        File = Dir.filePath(QStringLiteral("Lib.gmf"));
        TXQScene src;
        for (QRgb colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
            auto entry = std::make_unique<TDibEntry>();
            // The flag is set before saving, since the loaded scene has to find it in the file to
            // leave the picture unread.
            entry->LoadWhenUsed = true;
            entry->SetDib(Picture(3, 3, colour));
            src.AddDibEntry(std::move(entry));
        }
        src.AddDib(Picture(1, 1), QStringLiteral("kept"));
        ASSERT_TRUE(src.SaveToFile(File));
        ASSERT_TRUE(Scene.LoadFromFile(File));
    }

    // Members are destroyed in reverse order, so Scene, which reads pictures from the file on
    // demand, goes before Dir.
    TScriptDir Dir;
    QString File;
    TXQScene Scene;
};

} // namespace

TEST_F(SceneLibraries, PicturesLoadWhenUsedAndLeaveWhenUnused)
{
    ASSERT_EQ(Scene.DibCount(), 4);
    // Asking the entry shows what is in memory without loading it, whereas Scene.GetDib loads a
    // missing picture. The checks for absence therefore go through the entry.
    EXPECT_EQ(Scene.GetDibEntry(0)->Dib(), nullptr);
    EXPECT_NE(Scene.GetDibEntry(3)->Dib(), nullptr) << "an entry that does not load when used is read at once";
    TDibObject* green = Scene.GetDib(1);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->Image()->pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Scene.Reload(1), green) << "present: not read again";
    // Valid indexes here are 0 to 3. One past the end and -1 both give null.
    EXPECT_EQ(Scene.GetDib(4), nullptr);
    EXPECT_EQ(Scene.GetDibEntry(-1), nullptr);

    TPlain* one = Add<TPlain>(Scene, "One");
    TPlain* two = Add<TPlain>(Scene, "Two");
    for (TPlain* obj : {one, two}) {
        obj->SetID(1);
        Scene.AssignDibToObject(obj, 1);
    }
    // The second argument names an object that does not count as a user of the picture. With one
    // left out, the visible two still keeps picture 1 in memory; once two is hidden, the same call
    // frees it.
    Scene.TryRemoveDib(1, one);
    EXPECT_NE(Scene.GetDibEntry(1)->Dib(), nullptr) << "the other object still shows it";
    EXPECT_EQ(one->DibObject(), green);
    two->SetVisible(false);
    Scene.TryRemoveDib(1, one);
    EXPECT_EQ(Scene.GetDibEntry(1)->Dib(), nullptr) << "a hidden object does not hold it";
    EXPECT_EQ(one->DibObject(), nullptr) << "the objects that showed it let it go";
    EXPECT_EQ(two->DibObject(), nullptr);
    ASSERT_NE(Scene.GetDib(1), nullptr) << "read again from the scene file";
    EXPECT_EQ(Scene.GetDib(1)->Image()->pixel(0, 0), 0xFF00FF00u);

    Scene.TryRemoveDib(3, nullptr);
    EXPECT_NE(Scene.GetDibEntry(3)->Dib(), nullptr) << "only entries that load when used unload";
    Scene.Designing = true;
    // Picture 1 was read again above, so there is something that could be unloaded.
    Scene.TryRemoveDib(1, nullptr);
    EXPECT_NE(Scene.GetDibEntry(1)->Dib(), nullptr) << "nothing unloads in design mode";
}

TEST_F(SceneLibraries, ReplacedRemovedAndCleanedPictures)
{
    TPlain* shows2 = Add<TPlain>(Scene, "Shows2");
    shows2->SetStyle(1);
    shows2->SetID(2);
    Scene.AssignDibToObject(shows2, 2);
    TDibObject* blue = Scene.GetDib(2);

    // The entry keeps its index, so the object's ID of 2 stays right while its picture pointer and
    // width change. The width goes from 3 to 6.
    Scene.ReplaceDibEntry(2, Picture(6, 5, 0xFF000000));
    EXPECT_NE(Scene.GetDib(2), blue);
    EXPECT_EQ(shows2->DibObject(), Scene.GetDib(2)) << "a picture object is rebound to the new picture";
    EXPECT_EQ(shows2->Width(), 6);
    // Clean goes further than TryRemoveDib: it frees entry 3 even though that entry does not load
    // when used. The replaced picture has to stay because the file still holds the old blue one.
    Scene.Clean();
    EXPECT_EQ(shows2->DibObject(), nullptr) << "objects let their pictures go";
    EXPECT_NE(Scene.GetDibEntry(2)->Dib(), nullptr) << "a replaced picture stays";
    EXPECT_EQ(Scene.GetDibEntry(3)->Dib(), nullptr) << "the others are freed";
    ASSERT_NE(Scene.GetDib(3), nullptr) << "and come back from the file";

    // Removing entry 0 moves the objects of the entries above down by one.
    Scene.AssignDibToObject(shows2, 2);
    // Clean had unbound the object, hence the new assignment first. The entries are now green, the
    // replacement and the 1 by 1 picture, so the object's ID drops from 2 to 1 and still means the
    // same picture.
    Scene.RemoveDib(0);
    EXPECT_EQ(Scene.DibCount(), 3);
    EXPECT_EQ(shows2->ID(), 1);
    EXPECT_EQ(shows2->DibObject(), Scene.GetDib(1));
    EXPECT_EQ(Scene.GetDib(2)->Width(), 1) << "the last entry, now at 2";
    Scene.RemoveDib(1);
    EXPECT_EQ(shows2->DibObject(), nullptr) << "an object lets a removed picture go";
    // An index past the end is ignored: the count stays at the 2 left by the removal before it.
    Scene.RemoveDib(9);
    EXPECT_EQ(Scene.DibCount(), 2);

    EXPECT_TRUE(Scene.CheckImageNames());
    // The green entry was given no name in the fixture either, yet the check above passes. Here
    // StoredInFile is set as well, and the missing name makes the check fail.
    auto nameless = std::make_unique<TDibEntry>();
    nameless->StoredInFile = true;
    Scene.AddDibEntry(std::move(nameless));
    EXPECT_FALSE(Scene.CheckImageNames());
}

TEST_F(SceneLibraries, SoundTableOrderAndRemovals)
{
    // AddSound returns the new entry, so the name can be set on it directly.
    for (const char* name : {"Ding", "Dong", "Bell"}) Scene.AddSound(QByteArray(name))->SoundName = QString::fromUtf8(name);
    auto names = [this] {
        QStringList out;
        for (int i = 0; i < Scene.SoundCount(); ++i) out << Scene.GetSoundEntry(i)->SoundName;
        return out.join(QLatin1Char(' '));
    };
    // Names are matched without regard to case, and an unknown name gives -1.
    EXPECT_EQ(Scene.GetSoundName(QStringLiteral("dONG")), 1);
    EXPECT_EQ(Scene.GetSoundName(QStringLiteral("Gong")), -1);
    // Moving the first entry up or the last one down changes nothing, so the order stays as added.
    Scene.MoveSoundItemUp(0);
    Scene.MoveSoundItemDown(2);
    EXPECT_EQ(names(), QStringLiteral("Ding Dong Bell"));
    Scene.MoveSoundItemUp(2);
    EXPECT_EQ(names(), QStringLiteral("Ding Bell Dong"));
    Scene.MoveSoundItemDown(0);
    EXPECT_EQ(names(), QStringLiteral("Bell Ding Dong"));
    // Inserting at 1 puts X before Ding and makes four entries. Index 3 is then the last one, and
    // Y lands after Dong, not before it.
    Scene.InsertSound(QByteArray("x"), 1)->SoundName = QStringLiteral("X");
    Scene.InsertSound(QByteArray("y"), 3)->SoundName = QStringLiteral("Y");
    EXPECT_EQ(names(), QStringLiteral("Bell X Ding Dong Y")) << "at the last index it appends";

    auto* group = Add<TTestGroup>(Scene, "G");
    auto* dialog = Add<TTestDialog>(Scene, "D");
    // Index 99 removes nothing and index 1 removes X, but the group and the dialog receive both
    // numbers, in call order.
    Scene.RemoveSound(99);
    Scene.RemoveSound(1);
    EXPECT_EQ(names(), QStringLiteral("Bell Ding Dong Y"));
    EXPECT_EQ(group->Removed, (std::vector<int>{99, 1})) << "told also when nothing was removed";
    EXPECT_EQ(dialog->Removed, (std::vector<int>{99, 1}));
}

TEST_F(SceneLibraries, SoundsPlayedAtOnce)
{
    TPlain* owner = Add<TPlain>(Scene, "Owner");
    Scene.AddSound(QByteArray("bytes"))->SoundName = QStringLiteral("Beep");
    Scene.PlayMSSoundItem(owner, 4, QStringLiteral("beep"), false);
    ASSERT_EQ(Scene.SoundManager->Count(), 1) << "at once, not queued";
    EXPECT_EQ(Scene.SoundManager->Items(0)->ObjectID, owner);
    EXPECT_EQ(Scene.SoundManager->Items(0)->EventID, 4);
    // Neither index 7 nor the name none is in the table of one sound, so both calls leave the
    // count at 1.
    Scene.PlayMSSoundItem(owner, 5, 7, false);
    Scene.PlayMSSoundItem(owner, 5, QStringLiteral("none"), false);
    EXPECT_EQ(Scene.SoundManager->Count(), 1);
    TXQData data(QByteArray("data"));
    Scene.PlaySoundData(&data, owner, 6);
    // The cast picks the overload that takes a TXQData pointer. A null one plays nothing, so these
    // two calls raise the count by one.
    Scene.PlaySoundData(static_cast<const TXQData*>(nullptr), owner, 6);
    ASSERT_EQ(Scene.SoundManager->Count(), 2);
    EXPECT_EQ(Scene.SoundManager->Items(1)->SoundSize(), 4);
    // Both sounds were started for owner, one from the table and one from data, and both stop.
    Scene.StopSound(owner);
    EXPECT_EQ(Scene.SoundManager->Count(), 0);
    EXPECT_TRUE(Scene.GetSoundEntry(0)->HasBuffer()) << "a sound added in play keeps its bytes";
    EXPECT_FALSE(Scene.GetSoundEntry(0)->LoadWhenUsed);
    TXQScene editor;
    editor.Designing = true;
    EXPECT_TRUE(editor.AddSound(QByteArray("e"))->LoadWhenUsed) << "an editor's entry loads when used";

    // Sound files: as given, else by bare name in the scene folder, then in the data folder.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("data")));
    // The trailing slash is needed because file names are appended directly to this path below.
    Scene.DataPath = Dir.filePath(QStringLiteral("data")) + QLatin1Char('/');
    auto touch = [](const QString& Name) {
        QFile f(Name);
        return f.open(QIODevice::WriteOnly) && f.write("RIFF") == 4;
    };
    ASSERT_TRUE(touch(Scene.ScenePath + QStringLiteral("here.wav")));
    ASSERT_TRUE(touch(Scene.DataPath + QStringLiteral("there.wav")));
    struct Case {
        QString asked;
        QString played; // empty: nothing plays
    };
    // In the first two cases the folder asked for does not exist, so just the file name is used:
    // here.wav is found in the scene folder, there.wav in the data folder. The third path exists
    // as given, and the last name is in neither folder.
    const Case cases[] = {
        {QStringLiteral("no\\such\\folder\\here.wav"), Scene.ScenePath + QStringLiteral("here.wav")},
        {QStringLiteral("elsewhere/there.wav"), Scene.DataPath + QStringLiteral("there.wav")},
        {Scene.DataPath + QStringLiteral("there.wav"), Scene.DataPath + QStringLiteral("there.wav")},
        {QStringLiteral("missing.wav"), QString()},
    };
    for (const Case& c : cases) {
        // Stopping the previous case's sound first means that a count of 1 belongs to this case.
        Scene.SoundManager->StopAllNonNotify();
        Scene.PlaySoundFile(c.asked, false, owner, 1);
        if (c.played.isEmpty()) {
            EXPECT_EQ(Scene.SoundManager->Count(), 0) << c.asked.toStdString();
            continue;
        }
        ASSERT_EQ(Scene.SoundManager->Count(), 1) << c.asked.toStdString();
        EXPECT_EQ(QDir::cleanPath(Scene.SoundManager->Items(0)->SoundFilename()), QDir::cleanPath(c.played));
    }

    // A sound player object stops itself.
    struct TPlayer : TXQObjBase, IXQSoundPlayerKind {
        // Counting the calls shows that StopSound reaches the player through its own Stop.
        void Stop() override { ++Stops; }
        void Close() override {}
        int Stops = 0;
    } player;
    Scene.SoundManager->StopAllNonNotify();
    Scene.PlaySoundData(QByteArray("x"), owner, 1);
    // The playing sound belongs to owner, so stopping the player leaves it in the manager.
    // StopMSSound takes no object and clears it.
    Scene.StopSound(&player);
    EXPECT_EQ(player.Stops, 1);
    EXPECT_EQ(Scene.SoundManager->Count(), 1) << "the other sounds play on";
    Scene.StopMSSound();
    EXPECT_EQ(Scene.SoundManager->Count(), 0);
}
