// Scene play: a scene holding one object of every kind is played headless while the input bytes
// choose what happens between frames: macro lines on named objects, property and path changes,
// taps, drags, keys, frames, and the scene letting its pictures go (ScenePlay.h has the coding).
#include "FuzzCommon.h"
#include "ScenePlay.h"

#include "objects/motion/CharacterFixture.h"
#include "platform/SoundFixtures.h"

#include "scene/DibEntry.h"
#include "objects/widgets/Groups.h"
#include "scene/SoundEntry.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pimoli;
using namespace pimoli::fuzz::play;

namespace {

// A gesture that loops (the character rests in it) and two that end, so OnEnd runs.
const std::vector<test::TGestureSpec> Gestures = {
    {.Name = "RestPose", .Style = 2, .Durings = {1}},
    {.Name = "Jump", .Durings = {1, 1}},
    {.Name = "Wave", .EnableReturn = true, .Durings = {1, 1}},
};

using fuzz::SaveScene;
using fuzz::WriteFile;

// A child skew of Container with a picture of its own (so hiding it may free the picture).
void AddSkewChild(TXQScene& Scene, TXQObjBase* Container, const char* Name, int Picture, float X, float Y)
{
    auto* group = dynamic_cast<TXQObjGroup*>(Container);
    const TSceneObjectKind* kind = FindSceneObjectKind(41);
    if (!group || !kind || !kind->Create) return;
    TXQObjBase* skew = kind->Create().release();
    skew->SetObjName(QString::fromLatin1(Name));
    skew->SetParent(&Scene);
    skew->SetID(int16_t(Picture));
    Scene.AssignDibToObject(skew, Picture);
    skew->SetPosition(X, Y);
    group->AddObject(skew);
}

// Every kind on a grid, the picture kinds showing "pic"; the distortions show Obj1 instead, the
// character's OnEnd loads another file and then its own again, the group and the scroll box each
// hold a skew. Every picture is loaded when used, so hiding its last user frees it.
void BuildPlayScene(TXQScene& Scene)
{
    Scene.SetDibAttr(ViewWidth, ViewHeight);
    Scene.SetViewSize(ViewWidth, ViewHeight);
    const int pic = Scene.AddDib(fuzz::Picture(12, 8), QStringLiteral("pic"));
    Scene.AddDib(fuzz::Picture(12, 4, 2), QStringLiteral("sheet"));
    const int groupPic = Scene.AddDib(fuzz::Picture(10, 6), QStringLiteral("groupskew"));
    const int boxPic = Scene.AddDib(fuzz::Picture(10, 6), QStringLiteral("boxskew"));
    for (const auto& e : Scene.DibEntries()) e->LoadWhenUsed = true;
    Scene.AddSound(test::MakeWav(test::Pattern(400, 1), 8000, 1))->SoundName = QStringLiteral("beep");
    fuzz::AddEveryKind(Scene, pic, [&](TXQObjBase* o, uint8_t style) {
        o->macroOnClick = ParseMacroText(QStringLiteral("SwapVisible Obj1"));
        switch (style) {
        case 6:
        case 7: o->SetPropText(QStringLiteral("Link"), fuzz::KindObjectName(1)); break;
        case 29:
            o->SetPropText(QStringLiteral("Path"), QLatin1String(CharacterFiles[0]));
            o->SetPropText(QStringLiteral("Pose"), QStringLiteral("RestPose"));
            o->macroOnEnd = ParseMacroText(QStringLiteral("THIS.Path := \"%1\"\r\nTHIS.Path := \"%2\"")
                                               .arg(QLatin1String(CharacterFiles[1]), QLatin1String(CharacterFiles[0])));
            break;
        case 36: AddSkewChild(Scene, o, GroupSkew, groupPic, o->XPos(), o->YPos()); break;
        case 57: AddSkewChild(Scene, o, BoxSkew, boxPic, 0, 0); break;
        case 61: fuzz::GiveKeyRegions(o); break;
        default: break;
        }
    });
}

// The Data folder, made once per process; empty when it could not be made.
const QString& DataFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pimoli-sceneplay-XXXXXX"));
    static const QString path = [] {
        QDir d(dir.path());
        test::TCharacterBuilder chr;
        chr.W = 12;
        chr.H = 16;
        const QByteArray chrBytes = chr.Build(Gestures);
        bool ok = dir.isValid() && d.mkpath(QStringLiteral("User"));
        for (const char* name : CharacterFiles) ok = ok && WriteFile(d.filePath(QLatin1String(name)), chrBytes);
        TXQScene play, sub;
        BuildPlayScene(play);
        fuzz::BuildClosingSubScene(sub);
        ok = ok && SaveScene(play, d.filePath(QLatin1String(SceneFile)))
            && SaveScene(sub, d.filePath(QLatin1String(SubSceneName) + QStringLiteral(".gmf")));
        return ok ? dir.path() : QString();
    }();
    return path;
}

using TReader = fuzz::TByteReader;

QPointF ViewPoint(uint8_t X, uint8_t Y) { return QPointF(X * ViewWidth / 256.0, Y * ViewHeight / 256.0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    static const QStringList names = [] {
        RegisterSceneObjectKinds();
        return TargetNames();
    }();
    const QString& folder = DataFolder();
    if (folder.isEmpty()) return 0;
    THeadlessRun run;
    if (!run.Open(QLatin1String(SceneFile), folder, QDir(folder).filePath(QStringLiteral("User")))) return 0;
    TReader in(Data, Size);
    int frames = 0;
    auto play = [&](int Count) {
        Count = std::min(Count, MaxFrames - frames);
        frames += Count;
        run.RunFrames(Count);
    };
    auto value = [&](uint8_t V) {
        return V < Values.size() ? QString::fromLatin1(Values[V])
                                 : QLatin1Char('"') + names[(V - Values.size()) % names.size()] + QLatin1Char('"');
    };
    for (int action = 0; action < MaxActions && !in.AtEnd() && frames < MaxFrames; ++action) {
        TXQPlayer* player = run.Player();
        TXQScene* scene = player ? player->MainScene() : nullptr;
        if (!scene) break;
        const uint8_t op = in.Byte() % opCount;
        switch (op) {
        case opCommand:
        case opSet: {
            const QString target = names[in.Byte() % names.size()];
            QString line;
            if (op == opCommand) {
                const uint8_t command = in.Byte();
                line = QString::fromLatin1(Commands[command % Commands.size()]).arg(target, value(in.Byte()));
            } else {
                const int p0 = in.Byte(), p1 = in.Byte();
                const QString property = PropertyName(1 + (p0 + 256 * p1) % MacroPropertyCount);
                line = target + QLatin1Char('.') + property + QStringLiteral(" := ") + value(in.Byte());
            }
            // The line runs for its target, so THIS in a value is that object (one call only).
            RunMacroText(scene, scene->GetObjectName(target), line);
            break;
        }
        case opTap: {
            const QPointF pt = ViewPoint(in.Byte(), in.Byte());
            run.Press(pt);
            play(1);
            run.Release(pt);
            break;
        }
        case opDrag: {
            const QPointF from = ViewPoint(in.Byte(), in.Byte());
            const QPointF to = ViewPoint(in.Byte(), in.Byte());
            const int steps = 1 + in.Byte() % 8;
            run.Press(from);
            for (int i = 1; i <= steps; ++i) {
                run.Move(from + (to - from) * (double(i) / steps));
                play(1);
            }
            run.Release(to);
            break;
        }
        case opKey: {
            const uint8_t key = in.Byte();
            if (key < Keys.size()) {
                run.KeyDown(Keys[key]);
                play(1);
                run.KeyUp(Keys[key]);
            } else {
                run.KeyDown(0, QChar(char16_t(key)));
            }
            break;
        }
        case opFrames: play(1 + in.Byte() % 8); break;
        case opClean:
            player->Pause();
            player->Clean();
            player->Resume();
            break;
        case opRename: {
            const QString a = names[in.Byte() % names.size()], b = names[in.Byte() % names.size()];
            fuzz::steps::Rename(run, a, b, in.Byte(), play);
            break;
        }
        case opPicture: fuzz::steps::KeepPicture(run, QStringLiteral("Play"), in.Byte(), play); break;
        case opPad: {
            const uint8_t key = in.Byte();
            fuzz::steps::PadLeaves(run, key, in.Byte(), play);
            break;
        }
        }
    }
    run.RunFrames(2); // what the last action started is drawn
    return 0;
}
