// Shared by the seed maker and the scene-play target: pictures and one object of every kind, the
// names the play actions address, and the action bytes the target decodes.
#pragma once

#include "core/XQDibObj.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/ObjBase.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"

#include <QFile>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli::fuzz {

// A small picture with colour and alpha that differ from pixel to pixel.
inline QImage Pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qPremultiply(qRgba(x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256, 255 - (x * 30 % 200))));
    return img;
}

inline std::unique_ptr<TDibObject> Picture(int w, int h, int Frames = 0)
{
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(new QImage(Pattern(w, h)), true);
    if (Frames > 0) dib->CreateFrames(Frames, true);
    return dib;
}

inline QString KindObjectName(int Style) { return QStringLiteral("Obj%1").arg(Style); }

// One object of every registered kind, each new from the kind's constructor, named by its type byte.
inline std::vector<std::unique_ptr<TXQObjBase>> EveryKind()
{
    std::vector<std::unique_ptr<TXQObjBase>> objs;
    for (int style = 0; style < 256; ++style) {
        const TSceneObjectKind* kind = FindSceneObjectKind(uint8_t(style));
        if (!kind || !kind->Create) continue;
        auto obj = kind->Create();
        obj->SetObjName(KindObjectName(style));
        obj->SetSize(20, 10);
        objs.push_back(std::move(obj));
    }
    return objs;
}

inline bool WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

inline bool SaveScene(TXQScene& Scene, const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && Scene.SaveToStream(f);
}

// Every kind's object added to Scene on a grid of 24 units, the picture kinds showing picture
// Pic; Each(object, type byte) then gives it what the target wants.
template <class F> void AddEveryKind(TXQScene& Scene, int Pic, F&& Each)
{
    int n = 0;
    for (auto& obj : EveryKind()) {
        TXQObjBase* o = obj.get();
        const uint8_t style = o->Style();
        o->SetParent(&Scene);
        Scene.AddObject(std::move(obj));
        o->SetPosition(float(n % 10 * 24), float(n / 10 * 24));
        ++n;
        if (const TSceneObjectKind* kind = FindSceneObjectKind(style); kind && kind->ReceivesPicture) {
            o->SetID(int16_t(Pic));
            Scene.AssignDibToObject(o, Pic);
        }
        Each(o, style);
    }
}

// The key regions of a key pad of the play scenes: keys 1 and 2 side by side over its left 20 x 10,
// the pad at least that large.
inline void GiveKeyRegions(TXQObjBase* Pad)
{
    if (Pad->Width() < 20 || Pad->Height() < 10) Pad->SetSize(std::max(Pad->Width(), 20), std::max(Pad->Height(), 10));
    Pad->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,10,10\t1"));
    Pad->SetPropText(QStringLiteral("Region"), QStringLiteral("10,0,20,10\t2"));
}

inline constexpr const char* SubPad = "SubPad";

// A small sub scene: a picture that closes it when tapped, and a key pad (SubPad) below it.
inline void BuildClosingSubScene(TXQScene& Scene)
{
    Scene.SetDibAttr(120, 80);
    Scene.SetViewSize(120, 80);
    const int pic = Scene.AddDib(Picture(8, 8), QStringLiteral("pic"));
    auto obj = FindSceneObjectKind(1)->Create();
    TXQObjBase* o = obj.get();
    o->SetObjName(QStringLiteral("SubPic"));
    o->SetParent(&Scene);
    Scene.AddObject(std::move(obj));
    o->SetID(int16_t(pic));
    Scene.AssignDibToObject(o, pic);
    o->macroOnClick = ParseMacroText(QStringLiteral("ClearSubScene"));
    if (const TSceneObjectKind* kind = FindSceneObjectKind(61); kind && kind->Create) {
        auto padObj = kind->Create();
        TXQObjBase* pad = padObj.get();
        pad->SetObjName(QLatin1String(SubPad));
        pad->SetParent(&Scene);
        Scene.AddObject(std::move(padObj));
        pad->SetSize(20, 10);
        pad->SetPosition(0, 40);
        GiveKeyRegions(pad);
    }
}

// Steps both play targets take, each from its own action byte; Play(Count) plays frames.
//   Rename(a, b, variant)    a.Parent := b, then b renamed and made a's parent (a ring that only
//                            the links show), then both moved, turned and flipped; an odd variant
//                            gives b its name back
//   KeepPicture(variant)     a script picture kept in an application variable while its scene
//                            ends, then measured (GETDIBWIDTH): variant % 3 is 0 a LoadScene of
//                            the sub scene and back, 1 a LoadScene of the playing scene, 2 the
//                            picture made in the sub scene, which is then cleared
//   PadLeaves(key, variant)  a key pad's key 1 + key % 2 held by the pointer while the pad goes:
//                            variant % 6 is 0 buried, 1 killed, 2 made inactive, 3 hidden, 4 the sub
//                            scene's pad with its sub scene cleared, 5 that pad buried
namespace steps {

inline TXQScene* MainOf(THeadlessRun& Run) { return Run.Player() ? Run.Player()->MainScene() : nullptr; }
inline TXQScene* SubOf(THeadlessRun& Run) { return Run.Player() ? Run.Player()->SubScene() : nullptr; }

// Text run as a macro of no object in Scene (none: nothing runs).
inline void Run(TXQScene* Scene, const QString& Text)
{
    if (Scene) RunMacroText(Scene, nullptr, Text);
}

template <class FPlay> void Rename(THeadlessRun& R, const QString& A, const QString& B, uint8_t Variant, FPlay&& Play)
{
    const QString ring = B + QStringLiteral("Ring");
    Run(MainOf(R), QStringLiteral("%1.Parent := \"%2\"\r\n%2.Name := \"%3\"\r\n%3.Parent := \"%1\"").arg(A, B, ring));
    Play(1);
    Run(MainOf(R), QStringLiteral("%1.XPos := %1.XPos + 5\r\n%2.YPos := %2.YPos + 3\r\n%1.Angle := 30\r\n"
                                  "%2.Angle := 15\r\n%1.Flip := 1\r\n%2.Flip := 0").arg(A, ring));
    Play(1);
    if (Variant % 2) Run(MainOf(R), QStringLiteral("%1.Name := \"%2\"").arg(ring, B));
}

template <class FPlay> void KeepPicture(THeadlessRun& R, const QString& PlayScene, uint8_t Variant, FPlay&& Play)
{
    const QString keep = QStringLiteral("AppVar $k Object\r\n$k := SCALEDIBID(1, 8, 9)");
    const QString measure = QStringLiteral("AppVar $k Object\r\nAppVar $kw Number\r\n$kw := GETDIBWIDTH($k) + GETDIBHEIGHT($k)");
    const QString load = QStringLiteral("LoadScene \"%1\"");
    switch (Variant % 3) {
    case 0:
        Run(MainOf(R), keep);
        Run(MainOf(R), load.arg(QStringLiteral("Sub")));
        Play(2);
        Run(MainOf(R), measure);
        Run(MainOf(R), load.arg(PlayScene));
        Play(2);
        break;
    case 1:
        Run(MainOf(R), keep);
        Run(MainOf(R), load.arg(PlayScene));
        Play(2);
        break;
    default:
        Run(MainOf(R), QStringLiteral("LoadSubScene \"Sub\""));
        Play(1);
        Run(SubOf(R), keep);
        Run(MainOf(R), QStringLiteral("ClearSubScene"));
        Play(1);
        break;
    }
    Run(MainOf(R), measure);
    Play(1);
}

template <class FPlay> void PadLeaves(THeadlessRun& R, uint8_t Key, uint8_t Variant, FPlay&& Play)
{
    const int how = Variant % 6;
    const bool inSub = how >= 4;
    if (inSub) {
        Run(MainOf(R), QStringLiteral("LoadSubScene \"Sub\""));
        Play(1);
    }
    const QString name = inSub ? QLatin1String(SubPad) : KindObjectName(61);
    TXQScene* scene = inSub ? SubOf(R) : MainOf(R);
    const TXQObjBase* pad = scene ? scene->GetObjectName(name) : nullptr;
    if (!pad) return;
    const QPointF at(pad->XPos() + 2 + 10 * (Key % 2), pad->YPos() + 2);
    pad = nullptr; // the frames below may free it
    R.Press(at);
    Play(2);
    static const char* const leave[] = {"Bury %1", "Die %1", "%1.Active := 0", "Hide %1", "ClearSubScene", "Bury %1"};
    Run(how == 5 ? SubOf(R) : MainOf(R), QString::fromLatin1(leave[how]).arg(name));
    Play(2);
    R.Release(at);
    Play(1);
}

} // namespace steps

namespace play {

// Files of the play scene's Data folder.
inline constexpr const char* SceneFile = "Play.gmf";
inline constexpr const char* SubSceneName = "Sub";
inline constexpr const char* CharacterFiles[] = {"a.chr", "b.chr"};
// Children of the group (36) and the scroll box (57), besides the top-level objects.
inline constexpr const char* GroupSkew = "GroupSkew";
inline constexpr const char* BoxSkew = "BoxSkew";

// What one action byte (its value modulo opCount) does, and the operand bytes that follow it
// (an input that ends early reads zeros):
//   opCommand  target, command, value   one line of Commands with %1 the target, %2 the value
//   opSet      target, p0, p1, value    "target.Property := value", property id 1 + (p0 + 256 p1)
//                                       modulo the property count
//   opTap      x, y                     press and release over one frame, in 256ths of the view
//   opDrag     x1, y1, x2, y2, frames   press, moves over 1 + frames % 8 frames, release
//   opKey      key                      key down and up (Keys), or a typed character
//   opFrames   count                    1 + count % 8 frames
//   opClean    -                        every scene lets its decoded pictures go (the background)
//   opRename   a, b, variant            steps::Rename of targets a and b
//   opPicture  variant                  steps::KeepPicture
//   opPad      key, variant             steps::PadLeaves
enum TOp : uint8_t { opCommand, opSet, opTap, opDrag, opKey, opFrames, opClean, opRename, opPicture, opPad, opCount };

inline constexpr int MaxActions = 48;
inline constexpr int MaxFrames = 160;
inline constexpr int ViewWidth = 240, ViewHeight = 160;

// Lines of the macro command table; %1 is the target's name, %2 a value.
inline constexpr std::array<const char*, 44> Commands = {
    "Show %1", "Hide %1", "Bury %1", "Die %1", "SwapVisible %1", "Active %1", "Deactive %1",
    "ShowAndActive %1", "SetXPos %1 %2", "SetYPos %1 %2", "SetDib %1 %2", "PlayFrames %1 %2, 3",
    "MoveTo %1 %2, 20", "NewFrom %1", "MoveFront %1", "MoveBack %1", "CallOnClick %1",
    "CallOnEnd %1", "CallOnAction %1", "CallMouseDown %1", "CallMouseUp %1", "SetFocus %1",
    "PlaySound %1 0, 1", "StopSound %1", "Clear %1", "AddItem %1 %2, 1", "DeleteItem %1 %2",
    "Sort %1", "EnableItem %1 %2, 1", "PathTo %1 %2, 10", "DrawDibItem %2", "DrawObject %1 Obj1, 0",
    "Invalidate", "FadeIn %2", "LoadSubScene \"Sub\"", "ClearSubScene", "ScenePause", "SceneResume",
    "Execute %1 'Hide THIS'", "MoveAbove %1 Obj1", "SetCurrent %1", "MakeFloat %1", "TurnAnimation %1 %2",
    "LoadScene \"Sub\"",
};

// Values for %2 and for property assignments; a value byte past the table names an object (as
// a string).
inline constexpr std::array<const char*, 24> Values = {
    "0", "1", "-1", "2", "3", "10", "100", "1000", "-1000", "65536", "1E9", "0.5",
    "\"\"", "\"a.chr\"", "\"b.chr\"", "\"Jump\"", "\"Wave\"", "\"RestPose\"", "\"x\"", "\"Sub\"",
    "THIS.XPos + 1", "@EventValue1", "\"~Bb~B\"", "\"1,2,3\"",
};

// Key codes of opKey (platform codes); a key byte past the table types the character of its value.
inline constexpr std::array<uint16_t, 12> Keys = {0x25, 0x26, 0x27, 0x28, 0x20, 0x0D, 0x1B, 0x08, 0x09, 'A', '1', 0x2E};

// The names the target byte chooses from: every kind's object in type-byte order, the two skew
// children, THIS and NULL.
inline QStringList TargetNames()
{
    QStringList names;
    for (int style = 0; style < 256; ++style)
        if (const TSceneObjectKind* kind = FindSceneObjectKind(uint8_t(style)); kind && kind->Create)
            names << KindObjectName(style);
    names << QLatin1String(GroupSkew) << QLatin1String(BoxSkew) << QStringLiteral("THIS") << QStringLiteral("NULL");
    return names;
}

// Action bytes, as the seed maker writes them by name.
class TScript {
public:
    TScript() : FNames(TargetNames()) {}
    TScript& Command(const char* Line, const QString& Target = QStringLiteral("NULL"), const char* Value = "0")
    {
        return Add({opCommand, Target_(Target), IndexOf(Commands, Line), IndexOf(Values, Value)});
    }
    TScript& Set(const QString& Target, const char* Property, const char* Value)
    {
        const int p = Property_(Property);
        return Add({opSet, Target_(Target), uint8_t(p), uint8_t(p >> 8), IndexOf(Values, Value)});
    }
    // A property set to an object's name.
    TScript& SetName(const QString& Target, const char* Property, const QString& Name)
    {
        const int p = Property_(Property);
        return Add({opSet, Target_(Target), uint8_t(p), uint8_t(p >> 8), uint8_t(Values.size() + Target_(Name))});
    }
    TScript& Tap(uint8_t X, uint8_t Y) { return Add({opTap, X, Y}); }
    TScript& Drag(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t Frames) { return Add({opDrag, X1, Y1, X2, Y2, Frames}); }
    TScript& Key(uint8_t Index) { return Add({opKey, Index}); }
    TScript& Frames(int Count) { return Add({opFrames, uint8_t(Count - 1)}); }
    TScript& Clean() { return Add({opClean}); }
    TScript& Rename(const QString& A, const QString& B, uint8_t Variant) { return Add({opRename, Target_(A), Target_(B), Variant}); }
    TScript& KeepPicture(uint8_t Variant) { return Add({opPicture, Variant}); }
    TScript& PadLeaves(uint8_t Key, uint8_t Variant) { return Add({opPad, Key, Variant}); }
    const QByteArray& Bytes() const { return FBytes; }
    bool Ok() const { return FOk; }

private:
    template <size_t N> uint8_t IndexOf(const std::array<const char*, N>& Table, const char* Text)
    {
        for (size_t i = 0; i < N; ++i)
            if (QByteArray(Table[i]) == Text) return uint8_t(i);
        FOk = false;
        return 0;
    }
    uint8_t Target_(const QString& Name)
    {
        const qsizetype i = FNames.indexOf(Name);
        if (i < 0) FOk = false;
        return uint8_t(std::max<qsizetype>(i, 0));
    }
    int Property_(const char* Name)
    {
        const int id = FindPropertyIndex(QString::fromLatin1(Name));
        if (id < 1) FOk = false;
        return std::max(id - 1, 0);
    }
    TScript& Add(std::initializer_list<uint8_t> Bytes)
    {
        for (uint8_t b : Bytes) FBytes.append(char(b));
        return *this;
    }
    QStringList FNames;
    QByteArray FBytes;
    bool FOk = true;
};

} // namespace play
} // namespace pimoli::fuzz
