// The scene file: round trips of both header versions with every table, the stored layout, imports
// with their merge rules, refused values, entries that load when used, damaged and hostile files,
// object-only and procedure-only streams, and copies by kind.
#include "SceneTestKinds.h"

#include "scripting/Macros.h"
#include "scripting/Variables.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// The signature field takes 41 bytes and the version word 4, which gives 45.
constexpr int HeaderAt = 45;          // signature field and version word come first
// The version 9 header is 152 bytes long, so its body starts at 197. Offsets built on this
// constant do not fit a version 8 file, whose header has 28 bytes.
constexpr int BodyAt9 = HeaderAt + 152;

// The bytes are copied out because fields lie at odd offsets such as 41, where a direct read
// through a typed pointer would be misaligned. The offset is not checked, so callers must make
// sure that the file is long enough.
template <class T> T At(const QByteArray& Bytes, int Offset)
{
    T v{};
    std::memcpy(&v, Bytes.constData() + Offset, sizeof v);
    return qFromLittleEndian(v);
}

// Overwrites bytes in place and leaves the length alone. Taking data() detaches a shared array, so
// damaging a copy does not touch the good bytes it was copied from.
template <class T> void Put(QByteArray& Bytes, int Offset, T Value)
{
    Value = qToLittleEndian(Value);
    std::memcpy(Bytes.data() + Offset, &Value, sizeof Value);
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray ReadFile(const QString& Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly cuts an existing file to nothing first. The file is closed when the
// function returns, so the bytes can be read by name straight afterwards.
bool WriteFile(const QString& Name, const QByteArray& Bytes)
{
    QFile f(Name);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

// A kind no module registers.
class TForeign : public TXQObjBase {
public:
    // The style has no entry in the table of kinds. Such an object can be written, but its type
    // byte leads to no reader when the file is loaded.
    TForeign() { FStyle = UnknownStyle; }
};

// A container of one child, read through the scene's factory as groups read theirs:
// the base record, a flag byte, and the child's record when the flag is 1.
constexpr uint8_t NestStyle = 203;
class TNest : public TXQObjBase {
public:
    TNest() { FStyle = NestStyle; }
    bool ReadFromStream(QIODevice& f, uint32_t Version) override
    {
        uint8_t hasChild = 0;
        if (!TXQObjBase::ReadFromStream(f, Version) || !ReadLE(f, hasChild)) return false;
        if (hasChild == 0) return true;
        // The recursion runs through the scene, so the parent must be set before the record is
        // read. This class counts no levels itself and relies on the scene to refuse a chain that
        // is too deep.
        Child = Parent()->ReadAnObject(f, Version, 0);
        // A child that could not be read fails this record as well, so a refusal deep in the chain
        // travels up to the outermost object.
        return Child != nullptr;
    }
    bool Write(QIODevice& f) override
    {
        return TXQObjBase::Write(f) && WriteLE(f, uint8_t(Child ? 1 : 0)) && (!Child || Child->Write(f));
    }
    // The cast holds only while each child is a TNest too, as in the chains built from copies of
    // one record. A nest without a child counts as 1.
    int Depth() const { return 1 + (Child ? static_cast<const TNest*>(Child.get())->Depth() : 0); }
    std::unique_ptr<TXQObjBase> Child;
};

// Decode is not a const method, hence the cast. A null list gives an empty string, so a macro that
// was not loaded shows up as a failed comparison and not as a crash.
QString Text(const TMacroList* List) { return List ? const_cast<TMacroList*>(List)->Decode(0) : QString(); }

class SceneFile : public ::testing::Test {
protected:
    // Damaged files hand damaged pictures to the image decoder, which says so on every one.
    void SetUp() override
    {
        RegisterTestKinds();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches
        // the earlier handler through the static member. Messages that do not mention libpng are
        // passed on.
        Previous = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext& Context, const QString& Msg) {
            if (Msg.contains(QLatin1String("libpng"))) return;
            if (Previous) Previous(Type, Context, Msg);
        });
    }
    // The handler is global to the process and would otherwise keep filtering in later tests.
    void TearDown() override { qInstallMessageHandler(Previous); }
    static inline QtMessageHandler Previous = nullptr;

    // A scene with something in every table of the file.
    void BuildRich(TXQScene& s)
    {
        // Scene size and view size differ in both directions, so a loader that mixed up any two of
        // the four numbers would be noticed.
        s.SetDibAttr(800, 500);
        s.SetViewSize(640, 400);
        s.SetEnableSizeX(true);
        // The length is given because the notes contain a zero byte: 5 + 1 + 4 = 10. Built from
        // the literal alone, the array would end after "notes".
        s.SetNotes(QByteArray("notes\0kept", 10));
        s.DisableAutoDrawing = true;
        s.SceneToImport = QStringLiteral("Other.gmf");
        s.AddDib(Picture(3, 2, 0xFFFF0000), QStringLiteral("one"));
        auto lazy = std::make_unique<TDibEntry>();
        lazy->LoadWhenUsed = true;
        lazy->SetDib(Picture(4, 4, 0xFF0000FF));
        s.AddDibEntry(std::move(lazy));
        TSoundEntry* chime = s.AddSound(QByteArray("chime bytes"));
        chime->SoundName = QStringLiteral("Chime");
        chime->SoundStyle = 2;
        chime->LoadWhenUsed = true;
        // The two sounds cover both ways of loading: the first stays in the file until used, the
        // second is read with the scene.
        s.AddSound(QByteArray(300, 'x'))->LoadWhenUsed = false;
        s.macroDownKeys[0] = ParseMacroText(QStringLiteral("Show A"));
        s.macroUpKeys[9] = ParseMacroText(QStringLiteral("Hide A"));
        s.macroOnInit = ParseMacroText(QStringLiteral("Show B"));
        s.macroOnGoBack = ParseMacroText(QStringLiteral("Hide B"));
        TProcedureInfo* hello = s.AddProcedure(QStringLiteral("Sub Hello ($a Number)"));
        hello->piMacro = ParseMacroText(QStringLiteral("Show A"));
        TRecorder* a = Add(s, "A", 10, 20, 30, 40);
        // The ID is an index into the picture table, so A refers to the first picture added above.
        a->SetID(0);
        // Four different bytes make a wrong byte order visible.
        a->Payload = 0x01020304;
        a->macroOnClick = ParseMacroText(QStringLiteral("Hide A"));
        Add<TPlain>(s, "B", 5, 5, 8, 8);
    }
};

} // namespace

TEST_F(SceneFile, RoundTripOfBothVersionsIsByteForByte)
{
    TXQScene src;
    BuildRich(src);
    for (uint32_t version : {TXQScene::SceneVersion9, TXQScene::SceneVersion8}) {
        SCOPED_TRACE(version);
        const QByteArray first = SaveBytes(src, version);
        ASSERT_FALSE(first.isEmpty());
        TXQScene back;
        back.Designing = true; // an editor's scene: every entry reads its data at once
        ASSERT_TRUE(LoadBytes(back, first));
        EXPECT_EQ(back.Width(), 800);
        EXPECT_EQ(back.ViewHeight(), 400);
        EXPECT_TRUE(back.EnableSizeX());
        EXPECT_FALSE(back.EnableSizeY());
        EXPECT_EQ(back.Notes(), QByteArray("notes\0kept", 10));
        EXPECT_TRUE(back.DisableAutoDrawing);
        EXPECT_EQ(back.SceneToImport, QStringLiteral("Other.gmf"));
        ASSERT_EQ(back.DibCount(), 2);
        EXPECT_EQ(back.GetDib(1)->Width(), 4);
        EXPECT_TRUE(back.GetDibEntry(1)->LoadWhenUsed);
        ASSERT_EQ(back.SoundCount(), 2);
        EXPECT_EQ(back.GetSoundEntry(0)->SoundName, QStringLiteral("Chime"));
        EXPECT_EQ(back.GetSoundEntry(0)->SoundStyle, 2);
        EXPECT_EQ(back.GetSoundEntry(1)->Bytes(), QByteArray(300, 'x'));
        EXPECT_EQ(Text(back.macroDownKeys[0].get()), QStringLiteral("Show A"));
        EXPECT_EQ(Text(back.macroUpKeys[9].get()), QStringLiteral("Hide A"));
        EXPECT_EQ(Text(back.macroOnInit.get()), QStringLiteral("Show B"));
        EXPECT_EQ(Text(back.macroOnGoBack.get()), QStringLiteral("Hide B"));
        ASSERT_EQ(back.ProcList->Count(), 1);
        EXPECT_EQ(back.ProcList->GetItem(0)->piName, QStringLiteral("Hello"));
        EXPECT_EQ(Order(back), QStringLiteral("A B"));
        auto* a = dynamic_cast<TRecorder*>(back.GetObject(0));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Payload, 0x01020304u);
        EXPECT_EQ(a->Picture(), back.GetDib(0)) << "a picture kind receives its record's picture";
        EXPECT_EQ(a->Parent(), &back);
        EXPECT_EQ(a->Style(), RecorderStyle);
        EXPECT_EQ(a->Updates, 1) << "Update runs once after the load";
        // TPlain is not a picture kind, so the loader hands it no picture.
        EXPECT_EQ(dynamic_cast<TPlain*>(back.GetObject(1))->Picture(), nullptr);
        EXPECT_EQ(back.VisibleBounds(), QRect(0, 0, 640, 400));
        // Saving the loaded scene again in the same version also covers the fields that have no
        // check of their own above.
        EXPECT_EQ(SaveBytes(back, version), first);
    }
    // The two files differ only in the header's length: 152 - 28 = 124.
    EXPECT_EQ(SaveBytes(src, TXQScene::SceneVersion9).size() - SaveBytes(src, TXQScene::SceneVersion8).size(), 124)
        << "a version 8 file has the 28-byte header";
}

TEST_F(SceneFile, StoredLayout)
{
    TXQScene s;
    // Four neighbouring numbers, 11 to 14, tell by their value alone which size was stored at
    // which place.
    s.SetDibAttr(11, 12);
    s.SetViewSize(13, 14);
    s.SetEnableSizeY(true);
    s.SceneToImport = QStringLiteral("Ab;C");
    s.macroOnApp = ParseMacroText(QStringLiteral("Show X"));
    Add<TPlain>(s, "X");
    const QByteArray b = SaveBytes(s);
    ASSERT_FALSE(b.isEmpty());
    // The name has 22 characters and a closing zero. With the 18 zeros that follow, the field ends
    // at 41, where the version word starts.
    EXPECT_EQ(QByteArray(b.constData(), 23), QByteArray("Sarvelinokta Animation\0", 23));
    EXPECT_EQ(b.mid(23, 18), QByteArray(18, '\0')) << "the signature field is padded with zeros";
    EXPECT_EQ(At<uint32_t>(b, 41), 0x00090000u);
    struct Field {
        int offset;
        int size;
        int64_t value;
        const char* what;
    };
    // The import size is the fixed length of the field and not of the text: "Ab;C" with its zero
    // needs 10 bytes, yet 160 are stored.
    const Field fields[] = {
        {HeaderAt + 0, 4, 1, "object count"},      {HeaderAt + 4, 4, 0, "picture count"},
        {HeaderAt + 8, 4, 0, "sound count"},       {HeaderAt + 12, 4, 1, "macro count"},
        {HeaderAt + 16, 4, 2008, "magic"},         {HeaderAt + 20, 1, 0, "EnableSizeX"},
        {HeaderAt + 21, 1, 1, "EnableSizeY"},      {HeaderAt + 22, 2, 0, "notes size"},
        {HeaderAt + 24, 2, 160, "import size"},    {HeaderAt + 26, 2, 0, "DisableAutoDrawing"},
        {HeaderAt + 130, 2, 100, "picture quality"},
    };
    for (const Field& f : fields) {
        // Four-byte fields are read as signed, two-byte fields as unsigned. The single byte is
        // cast first because char may be signed and would turn values above 127 negative.
        const int64_t v = f.size == 4 ? At<int32_t>(b, f.offset) : f.size == 2 ? At<uint16_t>(b, f.offset) : uint8_t(b[f.offset]);
        EXPECT_EQ(v, f.value) << f.what;
    }
    // The import list: UTF-16, its zero, zeros to 160 bytes; then the four sizes.
    EXPECT_EQ(At<uint16_t>(b, BodyAt9), u'A');
    // Each character takes two bytes, so the fourth one stands at 6 and the closing zero at 8. The
    // 152 bytes from there on complete the 160.
    EXPECT_EQ(At<uint16_t>(b, BodyAt9 + 6), u'C');
    EXPECT_EQ(At<uint16_t>(b, BodyAt9 + 8), 0);
    EXPECT_EQ(b.mid(BodyAt9 + 8, 152), QByteArray(152, '\0'));
    const int sizes = BodyAt9 + 160;
    EXPECT_EQ(At<int32_t>(b, sizes), 11);
    // The four sizes are stored as scene width, scene height, view width and view height, four
    // bytes each, so the last one is at 12.
    EXPECT_EQ(At<int32_t>(b, sizes + 12), 14);
    // Macro block: code 34 and the text, then the object record.
    EXPECT_EQ(uint8_t(b[sizes + 16]), 34);
    EXPECT_EQ(At<uint16_t>(b, sizes + 17), 7) << "\"Show X\" and its zero";
    // The sizes take 16 bytes, the macro's code and length 1 + 2, and its text 7. The object
    // record starts right behind them.
    const int object = sizes + 16 + 3 + 7;
    EXPECT_EQ(At<int16_t>(b, object), -1);
    // The type byte follows a two-byte field, so it is the third byte of the record.
    EXPECT_EQ(uint8_t(b[object + 2]), PlainStyle);

    TXQScene back;
    ASSERT_TRUE(LoadBytes(back, b));
    EXPECT_EQ(back.SceneToImport, QStringLiteral("Ab;C"));
}

TEST_F(SceneFile, MacroBlockOrderAndCount)
{
    TXQScene s;
    // The lists are set in an order unlike that of the file, so the codes read back below show the
    // writer's own order and not the order of assignment.
    s.macroOnGoBack = ParseMacroText(QStringLiteral("Show A"));
    s.macroOnClose = ParseMacroText(QStringLiteral("Show A"));
    s.macroProc = ParseMacroText(QStringLiteral("Show A"));
    s.macroOnInit = ParseMacroText(QStringLiteral("Show A"));
    s.macroUpKeys[1] = ParseMacroText(QStringLiteral("Show A"));
    s.macroDownKeys[2] = ParseMacroText(QStringLiteral("Show A"));
    s.macroDownKeys[0] = ParseMacroText(QStringLiteral("Show A"));
    s.AddProcedure(QStringLiteral("Sub One"));
    s.AddProcedure(QStringLiteral("Sub Two"));
    // Each procedure counts as one entry of the block: 7 lists and 2 procedures make 9.
    EXPECT_EQ(s.MacroBlockCount(), 9);
    const QByteArray b = SaveBytes(s);
    EXPECT_EQ(At<uint32_t>(b, HeaderAt + 12), 9u);
    // QBuffer needs a pointer to an array that it may change, and b is const.
    QByteArray copy = b;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    // There are no notes and no import list, so the block begins directly after the four sizes.
    in.seek(BodyAt9 + 16);
    std::vector<int> codes;
    for (int i = 0; i < 9; ++i) {
        uint8_t code = 0;
        ASSERT_TRUE(ReadLE(in, code));
        codes.push_back(code);
        // Code 254 is followed by a procedure record, any other code by a macro text. Reading the
        // wrong form would leave the stream out of step for the following entries.
        if (code == 254) {
            TProcedureInfo proc;
            ASSERT_TRUE(proc.Read(in));
        } else {
            ASSERT_NE(ReadMacroText(in), nullptr);
        }
    }
    // Down keys are stored as index + 1, so 0 and 2 give 1 and 3; up key 1 gives 12. The codes are
    // not sorted, as 32 stands before 30, and the procedures come last.
    EXPECT_EQ(codes, (std::vector<int>{1, 3, 12, 32, 30, 38, 62, 254, 254}));
    // With no objects in the scene the block is the last thing in the file, so any byte left over
    // would mean a wrong count or length.
    EXPECT_TRUE(in.atEnd());

    TXQScene none;
    Add<TPlain>(none, "Only");
    const QByteArray n = SaveBytes(none);
    EXPECT_EQ(At<uint32_t>(n, HeaderAt + 12), 0u) << "no lists, no block";
    EXPECT_EQ(uint8_t(n[BodyAt9 + 16 + 2]), PlainStyle) << "the objects follow the sizes at once";
}

TEST_F(SceneFile, RefusedValuesWriteNothing)
{
    struct Case {
        const char* what;
        std::function<void(TXQScene&)> set;
        TSceneSaveError error; // None: the value fits
    };
    // The import field holds 160 bytes, which is 80 UTF-16 units including the closing zero, so 79
    // characters are the most that fit. The notes size is a two-byte field and ends at 65,535.
    const Case cases[] = {
        {"79 characters fit the import field", [](TXQScene& s) { s.SceneToImport = QString(79, u'a'); },
         TSceneSaveError::None},
        {"80 do not", [](TXQScene& s) { s.SceneToImport = QString(80, u'a'); }, TSceneSaveError::ImportListTooLong},
        {"65,535 bytes of notes fit", [](TXQScene& s) { s.SetNotes(QByteArray(65535, 'n')); }, TSceneSaveError::None},
        {"65,536 do not", [](TXQScene& s) { s.SetNotes(QByteArray(65536, 'n')); }, TSceneSaveError::NotesTooLarge},
        {"a scene macro longer than its field",
         [](TXQScene& s) {
             // The length of a macro text is stored in two bytes. 7000 lines of about fifteen
             // characters come to more than 100,000, far above the 65,535 that fit.
             s.macroOnInit = std::make_unique<TMacroList>();
             for (int i = 0; i < 7000; ++i) s.macroOnInit->AddMacro(mcShow, QStringLiteral("ObjectName"), {}, {});
         },
         TSceneSaveError::MacroTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TXQScene s;
        Add<TPlain>(s, "X");
        c.set(s);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        const bool ok = s.SaveToStream(out);
        EXPECT_EQ(ok, c.error == TSceneSaveError::None);
        EXPECT_EQ(s.SaveError(), c.error);
        if (!ok) {
            // The values have to be checked before the first byte goes out, because a stream
            // cannot take back what was already written to it.
            EXPECT_TRUE(bytes.isEmpty()) << "nothing written";
            continue;
        }
        TXQScene back;
        ASSERT_TRUE(LoadBytes(back, bytes));
        EXPECT_EQ(back.SceneToImport, s.SceneToImport);
        EXPECT_EQ(back.Notes(), s.Notes());
    }

    // A refused save leaves the file as it was.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Keep.gmf"));
    TXQScene s;
    Add<TPlain>(s, "X");
    ASSERT_TRUE(s.SaveToFile(name));
    const QByteArray before = ReadFile(name);
    // 100 characters are over the limit of 79. The refusal has to come before the existing file is
    // touched, or the good copy would be lost.
    s.SceneToImport = QString(100, u'b');
    EXPECT_FALSE(s.SaveToFile(name));
    EXPECT_EQ(ReadFile(name), before);
}

TEST_F(SceneFile, EntriesThatLoadWhenUsedKeepTheirBytesOnSave)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A.gmf")), b = dir.filePath(QStringLiteral("B.gmf"));
    {
        TXQScene src;
        BuildRich(src);
        ASSERT_TRUE(src.SaveToFile(a));
    }
    const QByteArray original = ReadFile(a);

    TXQScene played;
    // This scene is not in design mode, so entries marked to load when used only remember where
    // their data lies in the file.
    ASSERT_TRUE(played.LoadFromFile(a));
    ASSERT_EQ(played.GetDibEntry(1)->Dib(), nullptr) << "a load-when-used picture stays in the file";
    ASSERT_FALSE(played.GetSoundEntry(0)->HasBuffer());
    ASSERT_TRUE(played.SaveToFile(b));
    EXPECT_EQ(ReadFile(b), original) << "the bytes were read back before writing";
    EXPECT_EQ(played.GetDibEntry(1)->Dib(), nullptr) << "and let go again afterwards";
    EXPECT_FALSE(played.GetSoundEntry(0)->HasBuffer());
    // The stored name moves to the new file, and that is where the entries look for their data
    // from now on. The two checks below read from it.
    EXPECT_EQ(played.SceneFilename, b);
    ASSERT_NE(played.GetDib(1), nullptr) << "read later from the new file";
    EXPECT_EQ(played.GetDib(1)->Width(), 4);
    played.GetSoundEntry(0)->Reload();
    EXPECT_EQ(played.GetSoundEntry(0)->Bytes(), QByteArray("chime bytes"));

    // Saving over the very file the entries read from.
    TXQScene same;
    ASSERT_TRUE(same.LoadFromFile(a));
    // Source and target are the same file here, so the data still lying in it must be in memory
    // before the file is overwritten.
    ASSERT_TRUE(same.SaveToFile(a));
    EXPECT_EQ(ReadFile(a), original);

    // Bytes that can no longer be had refuse the save; no file is made.
    TXQScene orphan;
    // This builds a scene whose entries point into a file that is gone. The stream load gives them
    // positions only, and SceneFilename names the file just removed, so their bytes cannot be
    // fetched.
    ASSERT_TRUE(orphan.LoadFromFile(b));
    orphan.CloseScene();
    orphan.SceneFilename = b;
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(LoadBytes(orphan, original));
    const QString c = dir.filePath(QStringLiteral("C.gmf"));
    EXPECT_FALSE(orphan.SaveToFile(c));
    EXPECT_EQ(orphan.SaveError(), TSceneSaveError::EntryDataMissing);
    EXPECT_FALSE(QFile::exists(c));
}

TEST_F(SceneFile, OpenFailuresRaiseTheSceneError)
{
    QTemporaryDir dir;
    TXQScene good;
    Add<TPlain>(good, "X");
    const QByteArray bytes = SaveBytes(good);
    // A case without a damage function writes no file at all, which is how the missing file is
    // made.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"missing file", nullptr},
        {"magic 2007", [](QByteArray& b) { Put<int32_t>(b, HeaderAt + 16, 2007); }},
        {"version 10", [](QByteArray& b) { Put<uint32_t>(b, 41, 0x000A0000); }},
        {"signature", [](QByteArray& b) { b[0] = 's'; }},
        {"empty file", [](QByteArray& b) { b.clear(); }},
    };
    // The error code depends on the role of the scene: 1 for a main scene, 2 for a sub-scene. All
    // damages are run through both.
    for (bool sub : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QString name = dir.filePath(QStringLiteral("Bad.gmf"));
            QFile::remove(name);
            if (c.damage) {
                QByteArray b = bytes;
                c.damage(b);
                ASSERT_TRUE(WriteFile(name, b));
            }
            TXQScene s;
            s.ThisIsSubScene = sub;
            // An object from before the load shows that a failed open also removes the old
            // content.
            Add<TPlain>(s, "Old");
            std::vector<std::pair<int, QString>> errors;
            s.OnError = [&errors](TObject* Sender, int Code, const QString& Msg) {
                EXPECT_EQ(Sender, nullptr);
                errors.emplace_back(Code, Msg);
            };
            EXPECT_FALSE(s.LoadFromFile(name));
            // One failure is reported once, with the file's name as the message, and the handler
            // gets no sender.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].first, sub ? 2 : 1);
            EXPECT_EQ(errors[0].second, name);
            EXPECT_EQ(s.ErrorInfo, name);
            EXPECT_EQ(s.ObjectCount(), 0) << "the scene is emptied";
            EXPECT_FALSE(s.SceneReady());
        }
    }

    // A stream with a wrong signature leaves the scene as it was.
    TXQScene s;
    Add<TPlain>(s, "Kept");
    QByteArray b = bytes;
    b[3] = 'X';
    EXPECT_FALSE(LoadBytes(s, b));
    EXPECT_EQ(Order(s), QStringLiteral("Kept"));
}

TEST_F(SceneFile, CutShortAtEveryLength)
{
    TXQScene src;
    BuildRich(src);
    const QByteArray full = SaveBytes(src);
    ASSERT_FALSE(full.isEmpty());
    // The file loader's false leaves an empty scene, whatever was read before the cut (the stream
    // reader alone keeps what it read); true gives the whole scene.
    auto empty = [](const TXQScene& s) {
        return s.ObjectCount() == 0 && s.DibCount() == 0 && s.SoundCount() == 0 && s.ProcList->Count() == 0 &&
               !s.macroOnInit && !s.macroDownKeys[0] && !s.SceneReady();
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Cut.gmf"));
    // The cuts run up to one byte short of the whole, so even a file lacking only its last byte
    // must be refused.
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        TXQScene s;
        // In design mode the entries read their data during the load. Otherwise an entry that
        // loads when used could leave its bytes unread.
        s.Designing = true;
        Add<TPlain>(s, "Old");
        ASSERT_FALSE(LoadBytes(s, full.left(cut))) << "cut at " << cut;
        // Before the version word is whole the stream is no scene, and the scene stays as it was.
        if (cut < HeaderAt) {
            ASSERT_EQ(Order(s), QStringLiteral("Old")) << "cut at " << cut;
        }
        ASSERT_TRUE(WriteFile(file, full.left(cut)));
        // The same scene is used again on purpose: whatever the stream reader left in it must be
        // gone once the file loader has failed.
        ASSERT_FALSE(s.LoadFromFile(file)) << "cut at " << cut;
        ASSERT_TRUE(empty(s)) << "cut at " << cut;
    }
    TXQScene s;
    s.Designing = true;
    EXPECT_TRUE(LoadBytes(s, full));
    EXPECT_EQ(Order(s), QStringLiteral("A B"));
    EXPECT_EQ(SaveBytes(s), full) << "the whole scene, byte for byte";
}

TEST_F(SceneFile, UnknownTypeByteEndsTheObjects)
{
    TXQScene src;
    Add(src, "A");
    // The foreign object stands between two known ones. Reading stops at it without looking for a
    // later record, so C is lost along with it.
    Add<TForeign>(src, "Foreign");
    Add(src, "C");
    const QByteArray bytes = SaveBytes(src);

    TXQScene back;
    ASSERT_TRUE(LoadBytes(back, bytes)) << "a foreign kind ends the object section, not the load";
    EXPECT_EQ(Order(back), QStringLiteral("A"));

    // Nothing of the foreign record is read: the reader stops right after its type byte.
    QByteArray record;
    QBuffer out(&record);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src.GetObject(1)->Write(out));
    out.close();
    QBuffer in(&record);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(back.ReadAnObject(in, TXQScene::SceneVersion9, 0), nullptr);
    // The three bytes are the two-byte field at the start of the record and the type byte.
    EXPECT_EQ(in.pos(), 3);
}

TEST_F(SceneFile, HostileValuesEndTheRead)
{
    TXQScene src;
    src.AddDib(Picture(2, 2), QStringLiteral("p"));
    src.AddSound(QByteArray("s"))->LoadWhenUsed = false;
    src.macroOnInit = ParseMacroText(QStringLiteral("Show A"));
    Add(src, "A");
    const QByteArray full = SaveBytes(src);
    const int entry = BodyAt9 + 16; // the picture entry head: position, size, flags
    struct Case {
        const char* what;
        int offset;
        int size;
        uint32_t value;
        // Whether LoadBytes is expected to return true; some damaged values merely end the reading
        // early and still count as a load.
        bool loads;
    };
    // 0xFFFFFFFB is -5 as a signed count and passes as having no objects to read, while a huge
    // positive count fails when the data runs out. In the entry head the size follows the
    // four-byte position, hence entry + 4.
    const Case cases[] = {
        {"object count INT_MAX", HeaderAt + 0, 4, 0x7FFFFFFF, false},
        {"object count negative", HeaderAt + 0, 4, 0xFFFFFFFB, true},
        {"picture count INT_MAX", HeaderAt + 4, 4, 0x7FFFFFFF, false},
        {"sound count INT_MAX", HeaderAt + 8, 4, 0x7FFFFFFF, false},
        // The object record's first byte then reads as a macro code no list has: the block ends
        // there and with it the readable part of the file.
        {"macro count 65535", HeaderAt + 12, 4, 0xFFFF, true},
        {"notes size 65535", HeaderAt + 22, 2, 0xFFFF, false},
        {"import size 65535", HeaderAt + 24, 2, 0xFFFF, false},
        {"picture size 4 GB", entry + 4, 4, 0xFFFFFFF0, false},
        {"picture size past the sounds", entry + 4, 4, 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b = full;
        if (c.size == 4) Put<uint32_t>(b, c.offset, c.value);
        else Put<uint16_t>(b, c.offset, uint16_t(c.value));
        // An entry is either read at once or only noted for later, depending on the mode. A bad
        // size must give the same answer in both.
        for (bool designing : {false, true}) {
            TXQScene s;
            s.Designing = designing;
            EXPECT_EQ(LoadBytes(s, b), c.loads);
        }
    }
    // Counts beyond the data and absurd lengths in every position: never more than the bytes.
    for (int offset = HeaderAt; offset + 4 <= full.size(); ++offset) {
        QByteArray b = full;
        // The value is laid over each offset in turn, so it also straddles neighbouring fields.
        // The result of the load is not checked because some positions are harmless; what matters
        // is that each call returns.
        Put<uint32_t>(b, offset, 0xFFFFFFFF);
        TXQScene s;
        LoadBytes(s, b);
    }
}

TEST_F(SceneFile, NestingIsBounded)
{
    // The table of kinds is shared by the whole process, so this kind is entered for this test and
    // taken out again at its end.
    RegisterSceneObjectKind(NestStyle, SceneObjectKindOf<TNest>("TNest", false));
    TXQScene src;
    Add<TNest>(src, "N");
    const QByteArray single = SaveBytes(src);
    QByteArray record;
    QBuffer out(&record);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src.GetObject(0)->Write(out));
    out.close();
    // The same record over and over, each holding the next: the object section of a deep chain.
    QByteArray link = record;
    // The last byte of the record is the child flag, 0 in a nest without a child. Set to 1, it
    // makes the reader take the next record as the child.
    link[link.size() - 1] = 1;
    // The file's only record is cut off and replaced by the links and one closing record with flag
    // 0. The object count in the header stays 1, since the inner records belong to the outermost
    // object. 40 links give a depth of 41.
    auto chain = [&](int Links) { return single.left(single.size() - record.size()) + link.repeated(Links) + record; };
    TXQScene back;
    ASSERT_TRUE(LoadBytes(back, chain(40)));
    EXPECT_EQ(static_cast<TNest*>(back.GetObject(0))->Depth(), 41);
    EXPECT_FALSE(LoadBytes(back, chain(100000))) << "refused, not a stack overflow";
    UnregisterSceneObjectKind(NestStyle);
}

TEST_F(SceneFile, ImportsMergeIntoTheScene)
{
    TScriptDir dir; // listed scenes are sought inside the script folders
    ASSERT_TRUE(dir.isValid());
    {
        TXQScene b;
        auto lazy = std::make_unique<TDibEntry>();
        lazy->LoadWhenUsed = true;
        lazy->SetDib(Picture(5, 5, 0xFF0000FF));
        b.AddDibEntry(std::move(lazy));
        b.AddSound(QByteArray("ding"))->SoundName = QStringLiteral("Ding");
        b.macroOnInit = ParseMacroText(QStringLiteral("Show Bx"));
        b.macroOnApp = ParseMacroText(QStringLiteral("Hide Bx"));
        b.macroOnGoBack = ParseMacroText(QStringLiteral("Show Bx"));
        b.AddProcedure(QStringLiteral("Sub Hello"))->piMacro = ParseMacroText(QStringLiteral("Show Bx"));
        b.AddProcedure(QStringLiteral("Sub Extra"));
        TRecorder* bx = Add(b, "Bx");
        bx->SetID(0);
        // The name differs from the importing scene's "Shared" only in its capital letter. It is
        // dropped all the same, so names are compared without regard to case.
        Add<TPlain>(b, "shared");
        QFile file(dir.filePath(QStringLiteral("B.gmf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The imported file has the version 8 header and the importing one version 9, so a merge
        // must go by each file's own version.
        ASSERT_TRUE(b.SaveToStream(file, TXQScene::SceneVersion8));
    }
    const QString a = dir.filePath(QStringLiteral("A.gmf"));
    {
        TXQScene s;
        // Two pictures of its own make the shift visible: the imported object's index 0 becomes 0
        // + 2.
        s.AddDib(Picture(1, 1), QString());
        s.AddDib(Picture(2, 2), QString());
        s.macroOnInit = ParseMacroText(QStringLiteral("Show Ax"));
        s.macroOnGoBack = ParseMacroText(QStringLiteral("Hide Ax"));
        s.AddProcedure(QStringLiteral("Sub Hello"))->piMacro = ParseMacroText(QStringLiteral("Show Ax"));
        Add<TPlain>(s, "Ax");
        Add<TPlain>(s, "Shared");
        // A folder is dropped, the extension becomes the scene's, a missing scene is skipped.
        s.SceneToImport = QStringLiteral(" far\\away\\B.txt ; Missing");
        ASSERT_TRUE(s.SaveToFile(a));
    }
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(a));
    EXPECT_EQ(Order(s), QStringLiteral("Ax Shared Bx")) << "an imported name that exists is dropped";
    ASSERT_EQ(s.DibCount(), 3);
    auto* bx = dynamic_cast<TRecorder*>(s.GetObject(2));
    ASSERT_NE(bx, nullptr);
    EXPECT_EQ(bx->ID(), 2) << "picture indexes shift by the pictures the scene had";
    ASSERT_NE(bx->Picture(), nullptr);
    EXPECT_EQ(bx->Picture()->Width(), 5);
    EXPECT_EQ(s.GetDibEntry(2)->Position, 0u) << "an imported entry never reads this scene's file";
    // An entry that loads when used would normally fetch its picture again from the scene's file.
    // An imported one has no place in that file, so Clean must leave its picture alone.
    s.Clean();
    ASSERT_NE(s.GetDib(2), nullptr) << "and keeps its picture when the scene cleans up";
    EXPECT_EQ(s.GetDib(2)->Width(), 5);
    ASSERT_EQ(s.SoundCount(), 1);
    EXPECT_EQ(s.GetSoundEntry(0)->Bytes(), QByteArray("ding"));
    EXPECT_EQ(Text(s.macroOnInit.get()), QStringLiteral("Show Bx\r\nShow Ax")) << "init macros join, imported first";
    EXPECT_EQ(Text(s.macroOnApp.get()), QStringLiteral("Hide Bx")) << "an empty slot takes the imported list";
    EXPECT_EQ(Text(s.macroOnGoBack.get()), QStringLiteral("Hide Ax")) << "other slots keep the scene's list";
    ASSERT_EQ(s.ProcList->Count(), 2);
    // A procedure whose name already exists keeps the scene's body, and only the new name Extra is
    // added.
    EXPECT_EQ(Text(s.ProcList->GetProc(QStringLiteral("Hello"))->piMacro.get()), QStringLiteral("Show Ax"));
    EXPECT_NE(s.ProcList->GetProc(QStringLiteral("Extra")), nullptr);
    // The offsets apply only while an import runs. Left standing, they would shift the indexes of
    // objects read later.
    EXPECT_EQ(s.OffsetDibID(), 0);
    EXPECT_EQ(s.OffsetSoundID(), 0);

    EXPECT_FALSE(s.ImportFromFile(dir.filePath(QStringLiteral("None.gmf"))));
    TXQScene designing;
    designing.Designing = true;
    // The import list is kept but not followed in design mode. Otherwise saving the edited scene
    // would store the imported objects as its own.
    ASSERT_TRUE(designing.LoadFromFile(a));
    EXPECT_EQ(Order(designing), QStringLiteral("Ax Shared")) << "an editor does not import";
}

// A scene of the import list is taken only where it really lies inside the folders scripts may
// reach: a link in the scene's folder to a scene outside them imports nothing.
TEST_F(SceneFile, ListedScenesAreImportedFromInsideTheScriptFoldersOnly)
{
    RegisterSceneObjectKinds();
    constexpr uint8_t TimerStyle = 37;
    TScriptDir data;
    QTemporaryDir outside;
    ASSERT_TRUE(data.isValid() && outside.isValid());
    const QString scenes = data.filePath(QStringLiteral("scenes/"));
    ASSERT_TRUE(QDir().mkpath(scenes));
    // A scene holding one timer object named Name.
    const auto save = [](const QString& Path, const QString& Name, const QString& Imports = QString()) {
        TXQScene s;
        std::unique_ptr<TXQObjBase> timer = FindSceneObjectKind(TimerStyle)->Create();
        timer->SetObjName(Name);
        // The parent is set before the object is moved into the scene, since the pointer is empty
        // after the move.
        timer->SetParent(&s);
        s.AddObject(std::move(timer));
        s.SceneToImport = Imports;
        return s.SaveToFile(Path);
    };
    ASSERT_TRUE(save(scenes + QStringLiteral("Own.gmf"), QStringLiteral("Own")));
    ASSERT_TRUE(save(data.filePath(QStringLiteral("Near.gmf")), QStringLiteral("Near")));
    ASSERT_TRUE(save(outside.filePath(QStringLiteral("Far.gmf")), QStringLiteral("Far")));
    // Three links with different targets: Near leads to a scene inside the script folders, Far to
    // one outside them, and Gone to a file that does not exist.
    ASSERT_TRUE(QFile::link(data.filePath(QStringLiteral("Near.gmf")), scenes + QStringLiteral("Near.gmf")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("Far.gmf")), scenes + QStringLiteral("Far.gmf")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("None.gmf")), scenes + QStringLiteral("Gone.gmf")));
    ASSERT_TRUE(save(scenes + QStringLiteral("Main.gmf"), QStringLiteral("Main"), QStringLiteral("Own;Far;Near;Gone")));

    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(scenes + QStringLiteral("Main.gmf")));
    // The imports follow the order of the list. Near comes after Far in it and still arrives, so a
    // refused entry does not stop the ones behind it.
    EXPECT_EQ(Order(s).toStdString(), "Main Own Near");
}

TEST_F(SceneFile, ImportedScrollBarsLoseTheirButtonPictures)
{
    struct TBar : TXQObjBase, IXQScrollbarKind {
        TBar() { FStyle = ObjStyle::Scrollbar; }
        void SetBoxButtonID(int v) override { Box = v; }
        void SetUpButtonID(int v) override { Up = v; }
        void SetDownButtonID(int v) override { Down = v; }
        void SetSmallStyle(bool v) override { Small = v; }
        // The starting values differ from what an import sets, -1 and false, so a setter that was
        // not called is noticed.
        int Box = 3, Up = 3, Down = 3;
        bool Small = true;
    };
    RegisterSceneObjectKinds(); // the list's own scroll bar must not replace the stand-in later
    const TSceneObjectKind* had = FindSceneObjectKind(ObjStyle::Scrollbar);
    const TSceneObjectKind saved = had ? *had : TSceneObjectKind{};
    RegisterSceneObjectKind(ObjStyle::Scrollbar, SceneObjectKindOf<TBar>("TBar", true));
    QTemporaryDir dir;
    const QString b = dir.filePath(QStringLiteral("Bar.gmf"));
    {
        TXQScene s;
        s.AddDib(Picture(2, 2), QString());
        Add<TBar>(s, "Bar")->SetID(0);
        Add(s, "Pic")->SetID(0);
        ASSERT_TRUE(s.SaveToFile(b));
    }
    TXQScene s;
    // One picture already in the scene makes the shift 1. The ordinary object's index goes from 0
    // to 1, while the bar's button pictures are cleared instead of shifted.
    s.AddDib(Picture(1, 1), QString());
    ASSERT_TRUE(s.ImportFromFile(b));
    auto* bar = dynamic_cast<TBar*>(s.GetObject(0));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Box, -1);
    EXPECT_EQ(bar->Up, -1);
    EXPECT_EQ(bar->Down, -1);
    EXPECT_FALSE(bar->Small);
    EXPECT_EQ(s.GetObject(1)->ID(), 1) << "other objects keep their shifted index";
    TXQScene plain;
    ASSERT_TRUE(plain.LoadFromFile(b));
    EXPECT_EQ(dynamic_cast<TBar*>(plain.GetObject(0))->Box, 3) << "a plain load keeps them";
    if (saved.Read) RegisterSceneObjectKind(ObjStyle::Scrollbar, saved);
    else UnregisterSceneObjectKind(ObjStyle::Scrollbar);
}

TEST_F(SceneFile, ProgressCountsUp)
{
    TXQScene src;
    src.AddDib(Picture(1, 1), QString());
    src.AddDib(Picture(1, 1), QString());
    src.AddSound(QByteArray("s"));
    Add(src, "A");
    std::vector<std::pair<int, int>> saving, loading;
    src.OnProgress = [&saving](TObject*, int Max, int Position) { saving.emplace_back(Max, Position); };
    const QByteArray bytes = SaveBytes(src);
    EXPECT_EQ(saving, (std::vector<std::pair<int, int>>{{5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}}));
    TXQScene back;
    back.Designing = true;
    back.OnProgress = [&loading](TObject*, int Max, int Position) { loading.emplace_back(Max, Position); };
    ASSERT_TRUE(LoadBytes(back, bytes));
    // The maximum is the number of entries to load: 2 pictures, 1 sound and 1 object. The first
    // report comes at 0, before any of them is done.
    EXPECT_EQ(loading, (std::vector<std::pair<int, int>>{{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}));
}

TEST_F(SceneFile, ObjectAndProcedureStreams)
{
    TXQScene src;
    Add(src, "A")->Payload = 7;
    Add<TPlain>(src, "B");
    src.AddProcedure(QStringLiteral("Sub One"));
    src.AddProcedure(QStringLiteral("Function Two : Number"));
    QByteArray objects, procs;
    QBuffer o(&objects), p(&procs);
    // The buffers are written and then read without a seek in between, so the scene's stream
    // methods must see to the position themselves.
    o.open(QIODevice::ReadWrite);
    p.open(QIODevice::ReadWrite);
    ASSERT_TRUE(src.SaveObjectsTo(o));
    ASSERT_TRUE(src.SaveProcsToStream(p));
    // Both streams start with a two-byte count and have no signature or header. A procedure is
    // introduced by 254, the same code as in the scene file.
    EXPECT_EQ(At<uint16_t>(objects, 0), 2);
    EXPECT_EQ(At<uint16_t>(procs, 0), 2);
    EXPECT_EQ(uint8_t(procs[2]), 254);

    TXQScene dst;
    Add<TPlain>(dst, "Old");
    // This procedure is gone after the load, which leaves 2 and not 3: procedures are replaced
    // like the objects.
    dst.AddProcedure(QStringLiteral("Sub Old"));
    EXPECT_TRUE(dst.LoadObjectsFrom(o));
    EXPECT_EQ(Order(dst), QStringLiteral("A B")) << "the scene's objects are replaced";
    EXPECT_EQ(dynamic_cast<TRecorder*>(dst.GetObject(0))->Payload, 7u);
    dst.LoadProcsFromStream(p);
    ASSERT_EQ(dst.ProcList->Count(), 2);
    EXPECT_EQ(dst.ProcList->GetItem(1)->piName, QStringLiteral("Two"));
    EXPECT_EQ(dst.ProcList->GetItem(1)->piReturnType, 2);

    QByteArray zero(2, '\0');
    QBuffer z(&zero);
    z.open(QIODevice::ReadOnly);
    EXPECT_FALSE(dst.LoadObjectsFrom(z));
    EXPECT_EQ(dst.ObjectCount(), 0) << "a count of 0 still empties the scene's objects";

    // Single records, from a stream and from a file.
    QByteArray record;
    QBuffer r(&record);
    r.open(QIODevice::ReadWrite);
    ASSERT_TRUE(src.GetObject(0)->Write(r));
    // A single record is read from the current position, so unlike the streams above it has to be
    // rewound by the caller.
    r.seek(0);
    EXPECT_EQ(dst.ImportObjectFromStream(&r)->ObjName(), QStringLiteral("A"));
    EXPECT_EQ(dst.ImportObjectFromStream(nullptr), nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("One.obj"));
    ASSERT_TRUE(WriteFile(file, record));
    EXPECT_NE(dst.ImportObject(file), nullptr);
    EXPECT_EQ(dst.ImportObject(dir.filePath(QStringLiteral("none"))), nullptr);
    // Each successful import adds its object to the scene, and the second A is kept although the
    // name exists. The merge of whole scenes drops such a name.
    EXPECT_EQ(Order(dst), QStringLiteral("A A"));
}

TEST_F(SceneFile, CopiesByKind)
{
    TXQScene s;
    TRecorder* a = Add(s, "A");
    a->Payload = 9;
    Add(s, "B");
    // The copy is placed directly above its source, gets "_copy" added to its name and becomes the
    // current object.
    TXQObjBase* top = s.NewFrom(s.GetObject(1));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Order(s), QStringLiteral("A B B_copy"));
    EXPECT_EQ(s.CurrentObj, top);
    s.SetPlaying(true);
    TXQObjBase* copy = s.NewFrom(a);
    EXPECT_EQ(Order(s), QStringLiteral("A A_copy B B_copy")) << "inserted at once, also while playing";
    EXPECT_EQ(dynamic_cast<TRecorder*>(copy)->Payload, 9u);
    EXPECT_EQ(copy->Parent(), &s);
    // In a playing scene the copy is also initialised at once, as the last log entry shows.
    EXPECT_EQ(Log().last(), QStringLiteral("init A_copy"));

    TForeign stranger; // a kind the table does not have
    EXPECT_EQ(s.NewFrom(&stranger), nullptr);
    // A failed copy clears the current object instead of leaving the earlier one selected.
    EXPECT_EQ(s.CurrentObj, nullptr);
    EXPECT_EQ(s.CreateNewFrom(nullptr), nullptr);

    auto* group = Add<TTestGroup>(s, "G");
    auto* child = new TRecorder;
    child->SetObjName(QStringLiteral("Child"));
    group->Adopt(child);
    group->Adopt(new TPlain);
    // The source lies in a group, so the copy goes into that group and not into the scene's own
    // list. It lands between Child and the plain object, which moves up to index 2.
    s.NewFrom(child);
    ASSERT_EQ(group->Children.Count(), 3);
    EXPECT_EQ(group->Children[1]->ObjName(), QStringLiteral("Child_copy")) << "right above it in its group";
    EXPECT_EQ(group->Children[1]->FGroup, group);
}

TEST_F(SceneFile, StoredViewSizeIsHeldToTheCanvasLimits)
{
    TXQScene src;
    src.SetDibAttr(50, 40);
    src.SetViewSize(30, 20);
    const QByteArray full = SaveBytes(src);
    // The scene's width and height take the first 8 bytes, so the view's width follows at 8 and
    // its height at 12.
    const int viewAt = BodyAt9 + 8; // no notes, no import list: the scene's width and height first
    ASSERT_EQ(At<int32_t>(full, viewAt), 30);
    struct Case {
        int32_t stored;
        int view;
    };
    // The stored value is held between 0 and 4096: 4097 becomes 4096 and -5 becomes 0. Values at
    // and just past the upper limit stand side by side to show where it lies.
    const Case cases[] = {
        {640, 640}, {1, 1}, {4096, 4096}, {4097, 4096}, {0x7FFFFFFF, 4096},
        {0, 0}, {-5, 0}, {std::numeric_limits<int32_t>::min(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QByteArray b = full;
        Put<int32_t>(b, viewAt, c.stored);
        Put<int32_t>(b, viewAt + 4, c.stored);
        TXQScene s;
        ASSERT_TRUE(LoadBytes(s, b));
        EXPECT_EQ(s.ViewWidth(), c.view);
        EXPECT_EQ(s.ViewHeight(), c.view);
        EXPECT_EQ(s.VisibleBounds(), QRect(0, 0, c.view, c.view));
        // The canvas applies its own limits to the view's size, so the expected width is taken
        // from ClampCanvasDimension and not from the view directly.
        EXPECT_EQ(s.Canvas()->CanvasWidth(), TDibCanvas::ClampCanvasDimension(c.view));
    }
}
