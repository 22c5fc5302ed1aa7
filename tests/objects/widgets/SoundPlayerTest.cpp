// The sound player object: its record and copies, script properties, opening files and sound
// table entries, ranges, cues and its macros on the manual output, and the media formulas.
#include "objects/widgets/SoundPlayer.h"

#include "SoundSceneFixture.h"
#include "database/ODFFile.h"
#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pimoli;
using namespace pimoli::test;

namespace {

enum : uint16_t {
    pnPlayFrom = 44, pnPlayTo = 45, pnPosition = 102, pnText = 131, pnFilename = 153, pnPausing = 176,
    pnLength = 225, pnPlaying = 373, pnReady = 374, pnSoundName = 439,
};

// A database object over a file the test owns.
class TDatabaseProbe : public TXQObjBase, public IXQDatabaseKind {
public:
    uint8_t GetField(const QString&, double&, QString&) override { return 0; }
    void SetField(const QString&, double, const QString&) override {}
    bool DatabaseActive() const override { return File != nullptr; }
    bool ComponentOpen() const override { return File != nullptr; }
    TODFFile* DatabaseFile() const override { return File; }
    TODFFile* File = nullptr;
};

class SoundPlayers : public SoundScene {
protected:
    void SetUp() override
    {
        SoundScene::SetUp();
        ASSERT_TRUE(Dir.isValid());
        FRoots = ScriptRootFolders();
        SetScriptRootFolders({Dir.path()});
        Folder = Dir.path() + QLatin1Char('/');
        Scene.ScenePath = Folder;
        Scene.SetDataPath(Folder);
        P = Place<TXQObjSoundPlayer>("P");
        Scene.AddSound(ToneWav(3000))->SoundName = QStringLiteral("Long");
        // The macros log what they see; each is bound to the scene by BeforePlay.
        SetMacro(1, "Log 'play'");
        SetMacro(2, "Log 'stopped'");
    }
    void TearDown() override
    {
        SetScriptRootFolders(FRoots);
        SoundScene::TearDown();
    }
    void SetMacro(int n, const char* Text)
    {
        std::unique_ptr<TMacroList> m = Macro(Text);
        ASSERT_TRUE(P->SetCustomMacro(n, m));
        P->BeforePlay();
    }
    // Output for Ms, then the ten logic steps after which the player looks at its position.
    void CheckAfter(int64_t Ms)
    {
        MixMs(Ms);
        Step(TXQObjSoundPlayer::CheckFrames);
    }
    void Start(const char* SoundName = "Long")
    {
        P->SetSoundName(QString::fromLatin1(SoundName));
        P->SetActive(true);
    }

    QTemporaryDir Dir;
    QString Folder;
    QStringList FRoots;
    TXQObjSoundPlayer* P = nullptr;
};

} // namespace

TEST_F(SoundPlayers, RecordRoundTripAndCopies)
{
    P->SetFilename(QStringLiteral("song.wav"));
    P->SetSoundName(QStringLiteral("Long"));
    // Cues given out of order, as a scene file may hold them; macro texts with their line breaks.
    P->SetPropText(QStringLiteral("Record"), QStringLiteral("800\tLog 'late'"));
    P->SetPropText(QStringLiteral("Record"), QStringLiteral("200\tLog 'a'") + QChar(0x1B) + QStringLiteral("Log 'b'"));
    P->SetPropText(QStringLiteral("Record"), QStringLiteral("x"));
    P->SetPropText(QStringLiteral("Record"), QString());
    ASSERT_EQ(P->CueCount(), 3) << "a value without lines adds nothing";

    const QByteArray record = RecordOf(*P);
    std::unique_ptr<TXQObjBase> read = ReadRecord(Scene, record);
    auto* back = dynamic_cast<TXQObjSoundPlayer*>(read.get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->CueCount(), 3);
    const struct { int64_t Position; const char* Macro; } cues[] = {{0, ""}, {200, "Log 'a'\r\nLog 'b'"}, {800, "Log 'late'"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->Cue(i)->Position, cues[i].Position) << i;
        EXPECT_EQ(back->Cue(i)->OnPosition, QString::fromLatin1(cues[i].Macro)) << i;
    }
    EXPECT_EQ(back->Filename(), QStringLiteral("song.wav"));
    EXPECT_EQ(back->SoundName(), QStringLiteral("Long"));
    ASSERT_NE(back->macroOnPlay, nullptr);
    ASSERT_NE(back->macroOnStop, nullptr);
    EXPECT_EQ(back->macroOnPosition, nullptr);
    EXPECT_FALSE(back->Ready());
    // Read back in sorted order, the record is written the same way again.
    EXPECT_EQ(RecordOf(*back), RecordOf(*ReadRecord(Scene, RecordOf(*back))));

    // A macro with a lone line break or a TAB keeps its record line and its fields.
    TXQObjSoundPlayer odd;
    odd.AddCue(5, QStringLiteral("Log 'x'\nLog\t'y'\rLog 'z'"));
    std::unique_ptr<TXQObjBase> oddBack = ReadRecord(Scene, RecordOf(odd));
    auto* o = dynamic_cast<TXQObjSoundPlayer*>(oddBack.get());
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->CueCount(), 1);
    EXPECT_EQ(o->Cue(0)->OnPosition, QStringLiteral("Log 'x'\r\nLog 'y'\r\nLog 'z'"));

    // A copy of an open, playing player: settings, cues and macros, but closed and inactive.
    P->SetActive(true);
    ASSERT_TRUE(P->MediaPlaying());
    auto* copy = dynamic_cast<TXQObjSoundPlayer*>(Scene.NewFrom(P));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Style(), 45);
    EXPECT_FALSE(copy->Active());
    EXPECT_FALSE(copy->Ready());
    EXPECT_FALSE(copy->MediaPlaying());
    EXPECT_EQ(copy->CueCount(), 3);
    EXPECT_NE(copy->Cue(1)->macroPosition, nullptr) << "compiled at once outside design mode";
    EXPECT_EQ(copy->Filename(), QStringLiteral("song.wav"));
    EXPECT_EQ(copy->SoundName(), QStringLiteral("Long"));
    ASSERT_NE(copy->macroOnPlay, nullptr);
    copy->SetActive(true);
    EXPECT_TRUE(copy->MediaPlaying()) << "the copy opens its own stream";
    EXPECT_EQ(Take(), (QStringList{"play", "play"}));
}

TEST_F(SoundPlayers, ScriptProperties)
{
    const TPropertyList own = OwnProps(*P);
    QStringList names;
    for (const auto& p : own) names << p.Name + QLatin1Char('=') + QString::number(p.Id);
    EXPECT_EQ(names, (QStringList{"Position=102", "Length=225", "PlayFrom=44", "PlayTo=45", "Playing=373",
                                  "Ready=374", "Pausing=176", "Text=131", "SoundName=439"}));

    // Before the sound is open, ranges and seeks are ignored and the readings are 0.
    ExpectValues([this] { return P; }, {{pnPlayFrom, 500, 0}, {pnPlayTo, 900, 0}, {pnPosition, 400, 0}, {pnLength, 7, 0},
                                        {pnReady, 1, 0}, {pnPlaying, 1, 0}});
    P->SetValue(pnFilename, 0, QStringLiteral("C:\\sounds\\drum.wav"), nullptr);
    EXPECT_EQ(P->Filename(), QStringLiteral("drum.wav")) << "only the file-name part";
    P->SetValue(pnSoundName, 0, QStringLiteral("Long"), nullptr);
    double v = 0;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(P->GetValue(pnSoundName, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("Long"));
    EXPECT_EQ(P->GetValue(pnFilename, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("drum.wav"));

    P->OpenSound();
    ASSERT_TRUE(P->Ready());
    ExpectValues([this] { return P; }, {
                                           {pnLength, 0, 3000},
                                           {pnReady, 0, 1},
                                           {pnPlayFrom, 99999, 3000},   // clamped to the length
                                           {pnPlayFrom, 999.6, 1000},   // rounded
                                           {pnPlayFrom, -20, 0},
                                           {pnPlayTo, 2500, 2500},
                                           {pnPosition, 1000, 1000},
                                           {pnPlaying, 0, 0},           // open, not started
                                       });
}

TEST_F(SoundPlayers, TheTableEntryWinsOverTheFileAndPlaysFromTheCopy)
{
    ASSERT_TRUE(test::WriteFile(Folder + QStringLiteral("short.wav"), ToneWav(1000)));
    P->SetFilename(QStringLiteral("short.wav"));
    Start();
    ASSERT_TRUE(P->Ready());
    EXPECT_EQ(P->Length(), 3000u) << "the entry's sound, not the file's";
    EXPECT_EQ(Take(), QStringList{"play"});

    // The entry lets its bytes go while the player plays: the player plays on from its own copy.
    Scene.GetSoundEntry(0)->Remove();
    std::vector<int16_t> out(4410 * 2);
    ASSERT_EQ(BASS_MixFrames(out.data(), 4410), 4410u);
    EXPECT_EQ(out, std::vector<int16_t>(out.size(), 1000));
    EXPECT_EQ(P->CurrentPosition(), 100);

    // Without a sound name the file of the scene folder plays.
    P->Close();
    EXPECT_EQ(Take(), QStringList{"stopped"}) << "closing a playing player reports its stop";
    EXPECT_FALSE(P->Ready());
    EXPECT_FALSE(P->Active());
    P->SetSoundName(QString());
    P->SetActive(true);
    EXPECT_EQ(P->Length(), 1000u);

    // Names outside the folders scripts may reach, missing files and entries, undecodable bytes:
    // the player stays closed and inactive.
    QTemporaryDir outside;
    ASSERT_TRUE(test::WriteFile(outside.filePath(QStringLiteral("x.wav")), ToneWav(500)));
    Scene.AddSound(QByteArray("not a sound"))->SoundName = QStringLiteral("Junk");
    const struct { QString File; const char* Sound; } refused[] = {
        {QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/x.wav"), ""},
        {outside.filePath(QStringLiteral("x.wav")), ""},
        {QStringLiteral("missing.wav"), ""},
        {QString(), "NoSuchEntry"},
        {QString(), "Junk"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.File.toStdString() + c.Sound);
        P->Close();
        P->SetFilename(c.File);
        Start(c.Sound);
        EXPECT_FALSE(P->Ready());
        EXPECT_FALSE(P->Active());
    }
}

TEST_F(SoundPlayers, EntryBytesGoOnCloseOnlyWhereTheSceneFileHasThem)
{
    // A sound added in play lives in memory only: closing a player must not lose it.
    Start();
    P->Close();
    EXPECT_TRUE(Scene.GetSoundEntry(0)->HasBuffer());
    Take();

    // A scene read from its file: an entry that loads when used drops its bytes when the player
    // closes and reads them again for the next play.
    TXQScene src;
    src.SetDibAttr(100, 100);
    TSoundEntry* entry = src.AddSound(ToneWav(500));
    entry->SoundName = QStringLiteral("Ding");
    entry->LoadWhenUsed = true;
    auto* player = new TXQObjSoundPlayer;
    player->SetObjName(QStringLiteral("Q"));
    player->SetSoundName(QStringLiteral("Ding"));
    src.AddObject(player);
    const QString file = Folder + QStringLiteral("S.gmf");
    ASSERT_TRUE(src.SaveToFile(file));
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(file));
    s.BeforePlay();
    s.SetPlaying(true);
    auto* q = dynamic_cast<TXQObjSoundPlayer*>(s.GetObjectName(QStringLiteral("Q")));
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(s.GetSoundEntry(0)->LoadWhenUsed);
    q->SetActive(true);
    EXPECT_EQ(q->Length(), 500u);
    q->Close();
    EXPECT_FALSE(s.GetSoundEntry(0)->HasBuffer());
    q->SetActive(true);
    EXPECT_TRUE(q->Ready()) << "read again from the scene file";

    // An entry removed from the table while a player still names it is not touched on close.
    s.RemoveSound(0);
    q->Close();
    EXPECT_FALSE(q->Ready());
}

TEST_F(SoundPlayers, RangeTextsStopAndRestartPlayback)
{
    SetMacro(3, "Log $Position");
    Start();
    ASSERT_EQ(Take(), QStringList{"play"});
    CheckAfter(300);
    EXPECT_EQ(Take(), QStringList{"300.00"});

    P->SetValue(pnText, 0, QStringLiteral("  Part one:1000-2500 "), nullptr);
    EXPECT_EQ(Take(), (QStringList{"stopped", "play"}));
    EXPECT_EQ(P->StartPos(), 1000u);
    EXPECT_EQ(P->EndPos(), 2500u);
    EXPECT_EQ(P->CurrentPosition(), 1000) << "playback starts at the range's start";
    P->SetValue(pnText, 0, QStringLiteral("again:1000-2500"), nullptr);
    EXPECT_EQ(Take(), QStringList{}) << "the same range while playing changes nothing";
    for (const char* ignored : {"", "no colon 1-2", "Only:a label"}) P->SetValue(pnText, 0, QString::fromLatin1(ignored), nullptr);
    EXPECT_EQ(Take(), QStringList{});
    EXPECT_EQ(P->StartPos(), 1000u);

    CheckAfter(1000);
    EXPECT_EQ(Take(), QStringList{"2000.00"});
    CheckAfter(600);
    EXPECT_EQ(Take(), QStringList{"stopped"}) << "the first check at or after the range's end";
    EXPECT_FALSE(P->Active());
    EXPECT_FALSE(P->MediaPlaying());
    EXPECT_FALSE(P->Playing());
    CheckAfter(600);
    EXPECT_EQ(Take(), QStringList{}) << "an inactive player checks nothing";

    // Not above the start: no range, playback goes on from where the stream stands to the end.
    P->SetEndPos(1000);
    P->SetActive(true);
    EXPECT_EQ(P->CurrentPosition(), 2600);
    CheckAfter(300);
    EXPECT_EQ(Take(), (QStringList{"play", "2900.00"}));
    CheckAfter(200);
    EXPECT_EQ(Take(), QStringList{"stopped"}) << "the end of the sound";
    EXPECT_FALSE(P->Active());
}

TEST_F(SoundPlayers, OneCuePerCheckInPositionOrder)
{
    for (const auto& [at, text] : std::vector<std::pair<int, const char*>>{{800, "Log \"c\""}, {500, "Log \"a\""}, {500, "Log \"b\""}})
        P->AddCue(at, QString::fromLatin1(text));
    P->BeforePlay();
    Start();
    Take();
    const struct { int64_t Mix; const char* Logged; } checks[] = {{900, "a"}, {300, "b"}, {300, "c"}, {300, nullptr}};
    for (const auto& c : checks) {
        CheckAfter(c.Mix);
        EXPECT_EQ(Take(), c.Logged ? QStringList{QString::fromLatin1(c.Logged)} : QStringList{}) << c.Mix;
    }
    // Activation starts the cues over.
    P->SetActive(false);
    P->SeekTo(0);
    P->SetActive(true);
    CheckAfter(600);
    EXPECT_EQ(Take(), (QStringList{"stopped", "play", "a"}));
}

// A player buried while it plays stops as it is freed, and its stop macro runs then: whatever
// that macro does to its own object (bury it again, take the focus) must not outlive it.
TEST_F(SoundPlayers, APlayerFreedWhilePlayingLeavesNothingNamingIt)
{
    for (const char* stopMacro : {"Log 'stopped'|Bury THIS", "Log 'stopped'|SetFocus THIS|Bury THIS|Bury THIS"}) {
        SetMacro(2, stopMacro);
        Start();
        ASSERT_EQ(Take(), QStringList{"play"}) << stopMacro;
        const int count = Scene.ObjectCount();
        Scene.DeleteThis(P);
        Step();
        EXPECT_EQ(Take(), QStringList{"stopped"}) << stopMacro;
        EXPECT_EQ(Scene.ObjectCount(), count - 1) << stopMacro;
        EXPECT_EQ(Scene.FocusedObj(), nullptr) << stopMacro;
        Step(3); // the next steps find no mark of the freed player
        EXPECT_EQ(Scene.ObjectCount(), count - 1) << stopMacro;
        P = Place<TXQObjSoundPlayer>("P");
        SetMacro(1, "Log 'play'");
    }
}

TEST_F(SoundPlayers, PausingSeekingAndTheScenesCommands)
{
    Start();
    CheckAfter(200);
    P->SetValue(pnPausing, 1, QString(), nullptr);
    EXPECT_EQ(ReadNumber(P, pnPausing), 1);
    EXPECT_EQ(ReadNumber(P, pnPlaying), 1) << "a paused channel is not stopped";
    MixMs(500);
    EXPECT_EQ(P->CurrentPosition(), 200);
    P->SetValue(pnPausing, 0, QString(), nullptr);
    MixMs(100);
    EXPECT_EQ(P->CurrentPosition(), 300);

    // A seek the output refuses goes to the scene's log; playback goes on where it was.
    Take();
    P->SetValue(pnPosition, 5000, QString(), nullptr);
    EXPECT_EQ(Take(), QStringList{"Cannot set position for P sound player."});
    EXPECT_EQ(P->CurrentPosition(), 300);

    // The scene's pause and resume reach the player; its stop-sound command stops it; its clear
    // command closes it.
    Scene.Pause();
    EXPECT_TRUE(P->MediaPausing());
    Scene.Resume();
    EXPECT_FALSE(P->MediaPausing());
    Scene.StopSound(P);
    EXPECT_EQ(Take(), QStringList{"stopped"});
    EXPECT_TRUE(P->Active()) << "a stop leaves Active alone";
    EXPECT_TRUE(P->Ready());
    std::unique_ptr<TMacroList> clear = Macro("Clear P");
    AnalyzeMacroList(&Scene, nullptr, clear.get());
    clear->Execute(nullptr, 0);
    EXPECT_FALSE(P->Ready());
    EXPECT_FALSE(P->Active());
}

TEST_F(SoundPlayers, MediaFormulasLoadFilesAndMemos)
{
    ASSERT_TRUE(QDir().mkpath(Folder + QStringLiteral("sub")));
    ASSERT_TRUE(test::WriteFile(Folder + QStringLiteral("sub/word.wav"), ToneWav(700)));
    auto eval = [this](const char* Formula) {
        std::unique_ptr<TMacroList> m = Macro((std::string("Log ") + Formula).c_str());
        AnalyzeMacroList(&Scene, nullptr, m.get());
        m->Execute(nullptr, 0);
        const QStringList out = Take();
        return out.isEmpty() ? QString() : out.last();
    };
    const struct { const char* Formula; const char* Result; uint32_t Length; } files[] = {
        {"MEDIALOADFROMFILE(GETOBJECT('P'), 'sub\\word.wav')", "1.00", 700},
        {"MEDIALOADFROMFILE(GETOBJECT('P'), 'missing.wav')", "0.00", 0},
        {"MEDIALOADFROMFILE(GETOBJECT('P'), '..\\..\\word.wav')", "0.00", 0},
        {"MEDIALOADFROMFILE(GETOBJECT('P'), '')", "0.00", 0},
    };
    for (const auto& c : files) {
        EXPECT_EQ(eval(c.Formula), QString::fromLatin1(c.Result)) << c.Formula;
        EXPECT_EQ(P->Length(), c.Length) << c.Formula;
        EXPECT_EQ(P->Ready(), c.Length > 0) << c.Formula;
    }
    // Wrong arguments give the function's default and leave the player alone.
    ASSERT_EQ(eval("MEDIALOADFROMFILE(GETOBJECT('P'), 'sub/word.wav')"), QStringLiteral("1.00"));
    for (const char* wrong : {"MEDIALOADFROMFILE(5, 'sub/word.wav')", "MEDIALOADFROMFILE(GETOBJECT('P'), 3)",
                              "MEDIALOADFROMFILE(GETOBJECT('P'))"})
        eval(wrong);
    EXPECT_TRUE(P->Ready());

    // A memo field's sound; a closed database and an empty memo give 0.
    auto st = std::make_unique<TODFStructure>();
    st->Add(ftMemo, QStringLiteral("SOUND"), 0, 0);
    st->UpdatePosition();
    auto file = TODFFile::CreateNew(Folder + QStringLiteral("m.odf"), std::move(st));
    ASSERT_EQ(file->State(), 0);
    const QByteArray wav = ToneWav(400);
    file->AppendBlank();
    file->SaveToMemo(QStringLiteral("SOUND"), wav.constData(), uint32_t(wav.size()), 0);
    file->AppendBlank();
    TDatabaseProbe* db = Place<TDatabaseProbe>("Db");
    file->Go(1);
    EXPECT_EQ(eval("MEDIALOADFROMODF(GETOBJECT('P'), GETOBJECT('Db'), 'SOUND')"), QStringLiteral("0.00")) << "closed";
    db->File = file.get();
    EXPECT_EQ(eval("MEDIALOADFROMODF(GETOBJECT('P'), GETOBJECT('Db'), 'SOUND')"), QStringLiteral("1.00"));
    EXPECT_EQ(P->Length(), 400u);
    P->SetActive(true);
    EXPECT_TRUE(P->MediaPlaying());
    file->Go(2);
    EXPECT_EQ(eval("MEDIALOADFROMODF(GETOBJECT('P'), GETOBJECT('Db'), 'SOUND')"), QStringLiteral("0.00")) << "empty memo";
    EXPECT_EQ(eval("MEDIALOADFROMODF(GETOBJECT('P'), GETOBJECT('Db'), 'NONE')"), QStringLiteral("0.00"));
    db->File = nullptr;
}
