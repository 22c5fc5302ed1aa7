// Re-entrant events: a scene holding one object of every kind (containers with children, a
// scroll box with items, a background with a surface, a walking character, a playing document,
// an arranger with rows) whose event slots the input fills with macros that act on the object
// that raised them, its container and others; then frames, taps, picks, drags, keys, drawing,
// collisions and font rebuilds make those events run inside the routines that raise them
// (EventsPlay.h has the coding).
#include "FuzzCommon.h"
#include "EventsPlay.h"

#include "objects/motion/CharacterFixture.h"
#include "platform/SoundFixtures.h"

#include "document/model/FEDocFile.h"
#include "document/model/FEFonts.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEParas.h"
#include "document/model/FETypes.h"
#include "objects/widgets/Groups.h"
#include "scene/DibEntry.h"
#include "scene/HeadlessRun.h"
#include "scene/ObjManager.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SoundEntry.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pimoli;
using namespace pimoli::fuzz::events;

namespace {

// A gesture the character rests in, one it walks in (three units a frame), two that end.
const std::vector<test::TGestureSpec> Gestures = {
    {.Name = "RestPose", .Style = 2, .Durings = {1}},
    {.Name = "Walk", .Style = 2, .Durings = {1, 1}, .Dx = 3},
    {.Name = "Jump", .Durings = {1, 1}},
    {.Name = "Wave", .EnableReturn = true, .Durings = {1, 1}},
};

using fuzz::SaveScene;
using fuzz::WriteFile;

// A document of Fonts faces (each a size of its own) over Paragraphs lines.
QByteArray DocumentBlock(int Fonts, int Paragraphs, const QString& Word)
{
    // The markup goes in first and names faces by number; the formats for faces 1 and up are added
    // afterwards. DocumentBlock(3, 4, ...) writes four lines that use faces 0, 1, 2 and 0 again.
    TEditorInfo doc(nullptr, QRectF(0, 0, 400, 300));
    QString markup;
    for (int i = 0; i < Paragraphs; ++i) markup += QStringLiteral("<f%1>%2 %3<p0:0>").arg(i % Fonts).arg(Word).arg(i);
    SetFormatText(*doc.eiBuffers, markup + QStringLiteral("<e0:0>"));
    // Starts at 1, so only Fonts - 1 formats are added: face 1 is bold at height 12, face 2 not
    // bold at 14, face 3 bold at 16. With Fonts = 1 nothing is added.
    for (int f = 1; f < Fonts; ++f) {
        TCharFormat format = doc.GetDefaultCharFormat();
        format.ftAttr = uint8_t(f & 1 ? faBold : 0);
        format.ftHeight = int16_t(10 + 2 * f);
        doc.eiFonts->AddFontFormat(&format);
    }
    return GetData(doc);
}

// Sets a property through its numeric index. An index of zero or below sets nothing and reports
// nothing, so a misspelt name goes unnoticed here.
void SetProperty(TXQObjBase* Obj, const char* Name, double Value, const QString& Text = {})
{
    const int id = FindPropertyIndex(QString::fromLatin1(Name));
    if (id > 0) Obj->SetValue(uint16_t(id), Value, Text, nullptr);
}

// Returns a raw pointer that the caller owns: the object has the scene as parent but is not yet in
// its object list. The caller must add it to a group or to the scene, or delete it. The result is
// nullptr when the style has no creatable kind.
TXQObjBase* NewObject(TXQScene& Scene, uint8_t Style, const char* Name, int Picture, float X, float Y, int W, int H)
{
    const TSceneObjectKind* kind = FindSceneObjectKind(Style);
    if (!kind || !kind->Create) return nullptr;
    TXQObjBase* obj = kind->Create().release();
    obj->SetObjName(QString::fromLatin1(Name));
    obj->SetParent(&Scene);
    obj->SetID(int16_t(Picture));
    Scene.AssignDibToObject(obj, Picture);
    obj->SetPosition(X, Y);
    obj->SetSize(W, H);
    return obj;
}

// The scene the macros go into: every kind on a grid, the few the actions aim at placed apart.
void BuildScene(TXQScene& Scene)
{
    Scene.SetDibAttr(ViewWidth, ViewHeight);
    Scene.SetViewSize(ViewWidth, ViewHeight);
    const int pic = Scene.AddDib(fuzz::Picture(12, 8), QStringLiteral("pic"));
    Scene.AddDib(fuzz::Picture(12, 4, 2), QStringLiteral("sheet"));
    const int kidPic = Scene.AddDib(fuzz::Picture(10, 6), QStringLiteral("kid"));
    const int wallPic = Scene.AddDib(fuzz::Picture(16, 40), QStringLiteral("wall"));
    // Must follow the AddDib calls above, since it marks only the entries that exist at this
    // moment.
    for (const auto& e : Scene.DibEntries()) e->LoadWhenUsed = true;
    // The name has to match the SoundName given to style 45 below.
    Scene.AddSound(test::MakeWav(test::Pattern(400, 1), 8000, 1))->SoundName = QStringLiteral("beep");
    fuzz::AddEveryKind(Scene, pic, [&](TXQObjBase* o, uint8_t style) {
        switch (style) {
        case 0: // the background under everything, with a surface to draw on
            o->SetPosition(0, 0);
            o->SetSize(ViewWidth, ViewHeight);
            SetProperty(o, "UseAsBitmap", 1);
            break;
        case 6:
        case 7: o->SetPropText(QStringLiteral("Link"), fuzz::KindObjectName(1)); break;
        // The pose is the gesture that moves 3 units a frame, and Collision is on, so that the
        // walk can bring the character up against the wall placed after this loop.
        case 29:
            o->SetPosition(CharacterX, CharacterY);
            o->SetPropText(QStringLiteral("Path"), QLatin1String(CharacterFiles[0]));
            o->SetPropText(QStringLiteral("Pose"), QStringLiteral("Walk"));
            SetProperty(o, "Collision", 1);
            break;
        // Both containers get two children. Those of style 57 are placed at x 0 and 30, y 0,
        // counted from the box; those of style 36 at x 200 and 230, y 170, the coordinates of the
        // group itself.
        case 36:
        case 57: {
            auto* group = dynamic_cast<TXQObjGroup*>(o);
            const bool box = style == 57;
            o->SetPosition(box ? 120 : 200, 170);
            if (box) o->SetSize(80, 60);
            // A child passes to the group through AddObject. When the cast gave no group it is
            // deleted here instead, and deleting a null child does nothing.
            for (int k = 0; k < 2; ++k)
                if (TXQObjBase* kid = NewObject(Scene, 41, box ? BoxKids[k] : GroupKids[k], kidPic,
                                                box ? float(k * 30) : float(200 + k * 30), box ? 0 : 170, 10, 6);
                    kid && group)
                    group->AddObject(kid);
                else delete kid;
            break;
        }
        case 45: o->SetPropText(QStringLiteral("SoundName"), QStringLiteral("beep")); break;
        case 61: fuzz::GiveKeyRegions(o); break;
        case 46:
            o->SetPosition(250, 150);
            o->SetSize(150, 100);
            break;
        // The height is exactly three rows of ArrangerRow, one for each row of text. The opPick
        // action works out its tap points from the same constants, so position, size and row count
        // must change together with it.
        case 49:
            o->SetPosition(ArrangerX, ArrangerY);
            o->SetSize(ArrangerW, 3 * ArrangerRow);
            SetProperty(o, "AutoShuffle", 0);
            SetProperty(o, "DataText", 0, QStringLiteral("B\r\nA\r\nC\\2,1,3"));
            break;
        default: break;
        }
    });
    // The wall reaches from 10 above CharacterY to 30 below it, which covers the 16 units of the
    // character's height. The scene takes ownership, and the raw pointer is used afterwards only
    // to switch Collision on.
    if (TXQObjBase* wall = NewObject(Scene, 1, Wall, wallPic, WallX, CharacterY - 10, 16, 40)) {
        Scene.AddObject(std::unique_ptr<TXQObjBase>(wall));
        SetProperty(wall, "Collision", 1);
    }
}

// The Data folder, made once per process (empty when it could not be made), and the scene the
// macros of each input go into before it is written there.
struct TFolder {
    QTemporaryDir Dir{QDir::tempPath() + QStringLiteral("/pimoli-events-XXXXXX")};
    QString Path;
    TXQScene Scene;
    QStringList Objects = ObjectNames(), Targets = TargetNames();
    std::vector<TXQObjBase*> Slots; // the objects the object byte chooses, in Objects order
};

// Builds the folder and the template scene on the first call and returns the same object from then
// on. Scene object kinds must be registered before that call, because BuildScene looks them up by
// style.
TFolder& Folder()
{
    static TFolder* folder = [] {
        auto* f = new TFolder;
        QDir d(f->Dir.path());
        test::TCharacterBuilder chr;
        chr.W = 12;
        chr.H = 16;
        const QByteArray chrBytes = chr.Build(Gestures);
        // Each later write runs only while ok still holds, and Path is set only if all of them
        // succeeded. An empty Path is therefore the one sign of failure that callers need to test.
        bool ok = f->Dir.isValid() && d.mkpath(QStringLiteral("User"));
        for (const char* name : CharacterFiles) ok = ok && WriteFile(d.filePath(QLatin1String(name)), chrBytes);
        ok = ok && WriteFile(d.filePath(QLatin1String(TemplateFile)), DocumentBlock(3, 4, QStringLiteral("Mẫu")));
        TXQScene sub;
        fuzz::BuildClosingSubScene(sub);
        ok = ok && SaveScene(sub, d.filePath(QLatin1String(SubSceneName) + QStringLiteral(".gmf")));
        BuildScene(f->Scene);
        // Keeps the order of Objects, so a byte picks the same object in both lists. An entry may
        // be null, and WriteScene tests for that.
        for (const QString& name : f->Objects) f->Slots.push_back(f->Scene.GetObjectName(name));
        if (ok) f->Path = f->Dir.path();
        return f;
    }();
    return *folder;
}

using TReader = fuzz::TByteReader;

// The template scene is shared by all inputs, so macros left from one input would otherwise play
// in the next. Custom slots count from 1, and each gets its own empty list because the setter
// takes it by reference.
void ClearSlots(TXQObjBase* Obj)
{
    Obj->ClearMacros();
    for (int n = 1; n <= Obj->GetCustomMacroCount(); ++n) {
        std::unique_ptr<TMacroList> none;
        Obj->SetCustomMacro(n, none);
    }
}

// Text that does not parse leaves the slot as it was. Slot numbers run through the built-in events
// first, then the custom ones: with N events and 2 custom slots, N gives custom 1, N + 1 gives 2
// and N + 2 gives 1 again. Without custom slots the number wraps over the events, which also
// avoids a remainder by zero.
void Assign(TXQObjBase* Obj, uint8_t Slot, const QString& Text)
{
    std::unique_ptr<TMacroList> list = ParseMacroText(Text);
    if (!list) return;
    const int custom = Obj->GetCustomMacroCount();
    if (Slot < EventIds.size() || custom == 0) *Obj->MacroSlot(EventIds[Slot % EventIds.size()]) = std::move(list);
    else Obj->SetCustomMacro(1 + (Slot - int(EventIds.size())) % custom, list);
}

// One assignment's macro text, read from the input.
QString ReadMacro(const TFolder& F, TReader& In)
{
    const int lines = 1 + In.Byte() % MaxLines;
    QString text;
    for (int l = 0; l < lines; ++l) {
        // Three bytes make one line. Separate declarators are evaluated from left to right, so the
        // order in which the bytes are used is fixed.
        const uint8_t command = In.Byte(), target = In.Byte(), value = In.Byte();
        const QString line = MacroLine(F.Targets, F.Objects, command, target, value);
        // The first line that uses $c puts the declaration in front of the whole text, ahead of
        // lines already collected; later uses find it there and add no second one.
        if (line.contains(QLatin1String("$c")) && !text.contains(QLatin1String("Var $c")))
            text.prepend(QStringLiteral("Var $c Object\r\n$c := GETCONTAINER(THIS)\r\n"));
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

// Reads the assignments and writes the scene with them; false when it could not be written.
bool WriteScene(TFolder& F, TReader& In)
{
    // Clearing comes before any assignment, so slots that this input leaves alone are empty.
    for (TXQObjBase* obj : F.Slots)
        if (obj) ClearSlots(obj);
    const int count = In.Byte() % (MaxAssigns + 1);
    for (int a = 0; a < count && !In.AtEnd(); ++a) {
        const uint8_t object = In.Byte(), slot = In.Byte();
        const QString text = ReadMacro(F, In);
        // The slot byte has been read but is not used here: the text goes into each built-in and
        // custom slot of each object, parsed anew every time because a slot owns its list.
        if (object == EverySlot) {
            for (TXQObjBase* obj : F.Slots)
                for (uint8_t s = 0; obj && s < EventIds.size() + obj->GetCustomMacroCount(); ++s) Assign(obj, s, text);
        } else if (TXQObjBase* obj = F.Slots[object % F.Slots.size()]) {
            Assign(obj, slot, text);
        }
    }
    // The play opens this file rather than F.Scene, so what happens during a run does not reach
    // the template.
    return SaveScene(F.Scene, QDir(F.Path).filePath(QLatin1String(SceneName) + QStringLiteral(".gmf")));
}

// Scales a byte to the view: 128 is the middle, and 255 gives 255/256 of the width or height,
// still inside the edge.
QPointF ViewPoint(uint8_t X, uint8_t Y) { return QPointF(X * ViewWidth / 256.0, Y * ViewHeight / 256.0); }

} // namespace

// One reader serves the whole input: WriteScene takes the first bytes for the assignments, and the
// action loop takes what remains.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    // Done ahead of Folder(), which creates its objects from the registered kinds.
    static const bool registered = [] {
        RegisterSceneObjectKinds();
        return true;
    }();
    (void)registered;
    TFolder& F = Folder();
    if (F.Path.isEmpty()) return 0;
    TReader in(Data, Size);
    if (!WriteScene(F, in)) return 0;
    THeadlessRun run;
    if (!run.Open(QLatin1String(SceneName) + QStringLiteral(".gmf"), F.Path, QDir(F.Path).filePath(QStringLiteral("User"))))
        return 0;
    // Handles 1 and 2: the documents a Data value of 1 or 2 loads; the first is shown at start.
    if (TXQScene* scene = run.Player() ? run.Player()->MainScene() : nullptr) {
        if (TXQObjectManager* objects = scene->ObjectManager()) {
            objects->AddDataFromBuffer(DocumentBlock(5, 6, QStringLiteral("Mèo")));
            objects->AddDataFromBuffer(DocumentBlock(1, 3, QStringLiteral("Chó")));
        }
        RunMacroText(scene, scene->GetObjectName(fuzz::KindObjectName(46)), QStringLiteral("THIS.Data := 1"));
    }
    int frames = 0;
    // Copies that copy themselves (NewFrom in OnDraw) double the scene each frame: the play ends
    // once the scene holds more than MaxObjects.
    auto crowded = [&] {
        // Fetched anew on each call, since a macro may have closed the scene; a missing scene
        // counts as crowded and ends the play too.
        TXQScene* scene = run.Player() ? run.Player()->MainScene() : nullptr;
        return !scene || scene->ObjectCount() > MaxObjects;
    };
    // Checks the limits before every single frame. The frame count is shared by all actions, so
    // play(8) with three frames left runs three.
    auto play = [&](int Count) {
        for (; Count > 0 && frames < MaxFrames && !crowded(); --Count, ++frames) run.RunFrames(1);
    };
    auto tap = [&](QPointF Pt) {
        run.Press(Pt);
        play(1);
        run.Release(Pt);
    };
    auto objectName = [&](uint8_t B) { return F.Objects[B % F.Objects.size()]; };
    // The target name NULL runs the line with no object behind it.
    auto runLine = [&](TXQScene* Scene, const QString& Target, const QString& Line) {
        RunMacroText(Scene, Target == QLatin1String("NULL") ? nullptr : Scene->GetObjectName(Target), Line);
    };
    for (int action = 0; action < MaxActions && !in.AtEnd() && frames < MaxFrames && !crowded(); ++action) {
        // Player and scene are looked up again for each action, because events of the previous one
        // may have replaced or ended them.
        TXQPlayer* player = run.Player();
        TXQScene* scene = player ? player->MainScene() : nullptr;
        if (!scene) break;
        switch (in.Byte() % opCount) {
        case opFrames: play(1 + in.Byte() % 8); break;
        case opTap: {
            const uint8_t x = in.Byte(), y = in.Byte();
            tap(ViewPoint(x, y));
            break;
        }
        case opDrag: {
            // Read into named values first, since the order of several reads inside one argument
            // list would not be fixed.
            const uint8_t x1 = in.Byte(), y1 = in.Byte(), x2 = in.Byte(), y2 = in.Byte();
            const QPointF from = ViewPoint(x1, y1), to = ViewPoint(x2, y2);
            const int steps = 1 + in.Byte() % 8;
            run.Press(from);
            // Moves in equal parts with a frame after each. With 4 steps the pointer is at 1/4,
            // 2/4, 3/4 and then exactly at the end point, where it is released.
            for (int i = 1; i <= steps; ++i) {
                run.Move(from + (to - from) * (double(i) / steps));
                play(1);
            }
            run.Release(to);
            break;
        }
        case opPick: {
            // Taps one row twice and then a second, which may be the same row. Row 1 is hit at
            // ArrangerY + 1.5 * ArrangerRow, the middle of its height.
            const int row = in.Byte() % 3, other = in.Byte() % 3;
            const auto rowPoint = [](int Row) {
                return QPointF(ArrangerX + ArrangerW / 2.0, ArrangerY + Row * ArrangerRow + ArrangerRow / 2.0);
            };
            tap(rowPoint(row));
            play(1);
            tap(rowPoint(row));
            play(1);
            tap(rowPoint(other));
            break;
        }
        case opKey: {
            const uint16_t key = Keys[in.Byte() % Keys.size()];
            run.KeyDown(key);
            play(1);
            run.KeyUp(key);
            break;
        }
        case opHold: {
            // The key pad pressed and a key held while the line runs (it may bury the pad).
            const uint16_t key = Keys[in.Byte() % Keys.size()];
            const uint8_t command = in.Byte(), target = in.Byte(), value = in.Byte();
            QPointF pad(1, 1);
            // The point is copied before the line runs, so the release below does not touch an
            // object that the line may have removed. Without a pad the press goes to (1, 1).
            if (TXQObjBase* p = scene->GetObjectName(fuzz::KindObjectName(61))) pad = QPointF(p->XPos() + 2, p->YPos() + 2);
            run.Press(pad);
            run.KeyDown(key);
            play(1);
            runLine(scene, F.Targets[target % F.Targets.size()], MacroLine(F.Targets, F.Objects, command, target, value));
            play(2);
            run.KeyUp(key);
            run.Release(pad);
            break;
        }
        case opLine: {
            const uint8_t command = in.Byte(), target = in.Byte(), value = in.Byte();
            runLine(scene, F.Targets[target % F.Targets.size()], MacroLine(F.Targets, F.Objects, command, target, value));
            break;
        }
        case opDraw: {
            const QString container = objectName(in.Byte()), drawn = objectName(in.Byte());
            RunMacroText(scene, nullptr, QStringLiteral("DrawObject %1 %2, 0").arg(container, drawn));
            break;
        }
        case opCollide: {
            const QString mover = objectName(in.Byte()), other = objectName(in.Byte());
            runLine(scene, other, QStringLiteral("THIS.Collision := 1"));
            // Puts the mover 2 units left of the other at the same height: with the other at (100,
            // 50) it lands at (98, 50), so anything wider than 2 units overlaps it. If both names
            // are the same, the object just shifts 2 to the left.
            runLine(scene, mover, QStringLiteral("THIS.Collision := 1\r\nTHIS.XPos := %1.XPos - 2\r\nTHIS.YPos := %1.YPos")
                                      .arg(other));
            play(2);
            break;
        }
        case opFonts:
            // Flips the setting between 0 and 1, then loads document 1, the one with five faces,
            // again under the new value.
            runLine(scene, fuzz::KindObjectName(46), QStringLiteral("THIS.UseDibFont := 1 - THIS.UseDibFont\r\nTHIS.Data := 1"));
            break;
        case opClean:
            player->Pause();
            player->Clean();
            player->Resume();
            break;
        case opMacro: {
            const QString name = objectName(in.Byte());
            const uint8_t slot = in.Byte();
            // Read before the lookup, so the bytes used up are the same whether or not the object
            // still exists. The macro goes into the running scene only.
            const QString text = ReadMacro(F, in);
            if (TXQObjBase* obj = scene->GetObjectName(name)) {
                Assign(obj, slot, text);
                obj->AnalyzeMacros();
            }
            break;
        }
        case opRename: {
            const QString a = objectName(in.Byte()), b = objectName(in.Byte());
            fuzz::steps::Rename(run, a, b, in.Byte(), play);
            break;
        }
        case opPicture: fuzz::steps::KeepPicture(run, QLatin1String(SceneName), in.Byte(), play); break;
        case opPad: {
            // Kept in its own statement so that the key is read before the byte passed in the
            // call.
            const uint8_t key = in.Byte();
            fuzz::steps::PadLeaves(run, key, in.Byte(), play);
            break;
        }
        }
    }
    // Calls RunFrames directly instead of play, so these two frames run even when MaxFrames is
    // used up.
    if (!crowded()) run.RunFrames(2); // what the last action started is drawn
    return 0;
}
