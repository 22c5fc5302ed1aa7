// Small object kinds for the scene's tests: a recorder that logs what the scene asks of it and
// carries a payload after the base record, and stand-ins for groups, dialogs, picture objects and
// external objects; with helpers to build, save and load scenes.
#pragma once

#include "core/Stream.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/ScriptPaths.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <memory>

namespace scenetest {

using namespace pimoli;

inline constexpr uint8_t RecorderStyle = 200; // registered, receives its record's picture
inline constexpr uint8_t PlainStyle = 201;    // registered, receives none
inline constexpr uint8_t UnknownStyle = 202;  // never registered

// A temporary folder that is the one folder scripts may reach while it lives (scenes and sounds
// that scripts name must lie inside).
class TScriptDir : public QTemporaryDir {
public:
    // The base class creates the folder first, so path() is valid here, and the earlier roots are
    // read into FBefore before the body replaces them.
    TScriptDir() : FBefore(ScriptRootFolders()) { SetScriptRootFolders({path()}); }
    // This body runs before the base class removes the folder, so the roots stop naming it while
    // it still exists. Nested instances must end in reverse order, or an inner folder would be put
    // back as a root.
    ~TScriptDir() { SetScriptRootFolders(FBefore); }
    TScriptDir(const TScriptDir&) = delete;
    TScriptDir& operator=(const TScriptDir&) = delete;

private:
    QStringList FBefore;
};

// A mono 16-bit PCM WAV of Frames silent frames at 44100 Hz.
inline QByteArray ShortWav(uint32_t Frames)
{
    QByteArray b;
    // The value is swapped in place before its bytes are appended, so the header has the same
    // layout on a big-endian host.
    auto put16 = [&b](uint16_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&b](uint32_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 4); };
    b.append("RIFF", 4);
    // The RIFF size counts everything after its own eight bytes: 36 header bytes plus two per
    // frame. With 40 frames the data is 80 bytes, this field holds 116 and the whole array is 124
    // bytes long.
    put32(36 + Frames * 2);
    b.append("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(44100);
    put32(44100 * 2);
    put16(2);
    put16(16);
    b.append("data", 4);
    put32(Frames * 2);
    b.append(QByteArray(int(Frames * 2), '\0'));
    return b;
}

// What the test objects and the scene's macro hook report, in order.
inline QStringList& Log()
{
    // One list serves every source file that includes this header, and it outlives each test, so a
    // test has to clear it before comparing.
    static QStringList lines;
    return lines;
}

class TRecorder : public TXQObjBase {
public:
    TRecorder() { FStyle = RecorderStyle; }

    bool ReadFromStream(QIODevice& f, uint32_t Version) override
    {
        // Payload is read in the place where Write puts it, directly after the base record; if the
        // base read fails, it keeps its old value.
        return TXQObjBase::ReadFromStream(f, Version) && ReadLE(f, Payload);
    }
    bool Write(QIODevice& f) override { return TXQObjBase::Write(f) && WriteLE(f, Payload); }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TRecorder>(); }
    void CopyFrom(const TXQObjBase* AObj) override
    {
        TXQObjBase::CopyFrom(AObj);
        // Only Payload and Colour are carried over from another recorder. OnAct, Updates and
        // TakesControlKeys stay as they are in the target, so a copy made from within a hook does
        // not run that hook itself.
        if (const auto* r = dynamic_cast<const TRecorder*>(AObj)) {
            Payload = r->Payload;
            Colour = r->Colour;
        }
    }
    void Action(TXQDibContext* /*ADib*/) override
    {
        // The line is logged before the hook runs, so whatever a nested step logs follows it: "act
        // A", "act B", then "back in A".
        Log() << QStringLiteral("act ") + ObjName();
        if (OnAct) OnAct(this);
    }
    void Draw(TXQDibContext* ADib) override
    {
        Log() << QStringLiteral("draw ") + ObjName();
        ADib->FillRect(LocalRect(), Colour, 100);
    }
    void BeforePlay() override
    {
        TXQObjBase::BeforePlay();
        Log() << QStringLiteral("play %1 %2").arg(ObjName()).arg(ObjIndex());
    }
    void Initialize() override { Log() << QStringLiteral("init ") + ObjName(); }
    void Update() override { ++Updates; }
    void SoundEnded(int SoundID) override
    {
        // SoundID is the number given when the sound was queued, not its index in the sound table:
        // PlaySoundItem(0, A, 1) ends as "sound-end A 1".
        Log() << QStringLiteral("sound-end %1 %2").arg(ObjName()).arg(SoundID);
        TXQObjBase::SoundEnded(SoundID);
    }
    // While a focused recorder answers true, the scene holds back the macros of keys such as 2 but
    // still runs those of key 7.
    bool ControlKeysNeeded() const override { return TakesControlKeys; }
    void Pause() override { Log() << QStringLiteral("pause ") + ObjName(); }
    void Resume() override { Log() << QStringLiteral("resume ") + ObjName(); }
    void DibFontChanged() override { Log() << QStringLiteral("font ") + ObjName(); }
    // Changes only the style number; the C++ type, and so what Write puts out, stays the same.
    void SetStyle(uint8_t AStyle) { FStyle = AStyle; }
    TDibObject* Picture() const { return FDib; }

    uint32_t Payload = 0;
    TColor Colour = 0x0000FF; // red
    int Updates = 0;
    bool TakesControlKeys = false;
    std::function<void(TRecorder*)> OnAct;
};

// Adds no data of its own, so its record is just the base record, without the payload a recorder
// appends.
class TPlain : public TXQObjBase {
public:
    TPlain() { FStyle = PlainStyle; }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TPlain>(); }
    TDibObject* Picture() const { return FDib; }
    void SetStyle(uint8_t AStyle) { FStyle = AStyle; }
};

// A container with its own child list, inserting as groups do.
class TTestGroup : public TXQObjBase, public IXQGroupKind {
public:
    TTestGroup() { FStyle = ObjStyle::Group; }
    TXQObjList* ObjectList() const override { return &Children; }
    void InsertObjectAt(TXQObjBase* Child, TXQObjBase* NewObj) override
    {
        const int at = Children.IndexOf(Child);
        // The new object goes directly above Child: with Child at index 0 of two, it lands at 1
        // and the other moves to 2. If Child is not in the list, IndexOf is negative and the
        // object goes on top.
        Children.Insert(at < 0 ? Children.Count() : at + 1, NewObj);
        NewObj->FGroup = this;
    }
    void SoundRemoved(int Index) override { Removed.push_back(Index); }
    void ScaleObject(float) override {}
    void Draw(TXQDibContext*) override { Log() << QStringLiteral("draw ") + ObjName(); }
    void Adopt(TXQObjBase* Child)
    {
        Children.Add(Child);
        Child->FGroup = this;
        // The child takes the group's current parent, so the group needs its own parent before it
        // adopts; Add sets it.
        Child->SetParent(Parent());
    }
    // Like every container, it passes BeforeFree on to its children.
    void BeforeFree() override
    {
        // Children are told before the group itself, while the list still holds them.
        for (TXQObjBase* child : Children) child->BeforeFree();
        TXQObjBase::BeforeFree();
    }

    // Mutable because the const ObjectList hands out a pointer through which callers change the
    // list.
    mutable TXQObjList Children{true};
    std::vector<int> Removed;
};

class TTestDialog : public TXQObjBase, public IXQDialogKind {
public:
    TTestDialog() { FStyle = ObjStyle::Dialog; }
    void Play(int, int) override {}
    void SoundRemoved(int Index) override { Removed.push_back(Index); }
    QString GetItemText(int) const override { return {}; }
    // Together with the empty text above, every index answers as if there were no item.
    int GetItemData(int) const override { return -1; }
    std::vector<int> Removed;
};

class TTestExternal : public TXQObjBase, public IXQExternalKind {
public:
    TTestExternal() { FStyle = ObjStyle::External; }
    int16_t NameID() const override { return 7; }
    void Draw(TXQDibContext*) override { Log() << QStringLiteral("draw ") + ObjName(); }
};

class TTestPicture : public TXQObjBase, public IXQDrawKind {
public:
    TTestPicture() { FStyle = ObjStyle::Draw; }
    void ReleaseResource() override { Log() << QStringLiteral("release ") + ObjName(); }
    void Draw(TXQDibContext*) override { Log() << QStringLiteral("draw ") + ObjName(); }
};

inline void RegisterTestKinds()
{
    RegisterSceneObjectKind(RecorderStyle, SceneObjectKindOf<TRecorder>("TRecorder", true));
    RegisterSceneObjectKind(PlainStyle, SceneObjectKindOf<TPlain>("TPlain", false));
    // Runs with each fixture's setup, so a test that registered this style cannot make it known to
    // later ones.
    UnregisterSceneObjectKind(UnknownStyle);
}

template <class T = TRecorder>
T* Add(TXQScene& Scene, const char* Name, float X = 0, float Y = 0, int W = 10, int H = 10)
{
    // The object is complete before the scene receives it. In a playing scene it is only queued,
    // so Order does not show it until the next step. The scene frees it, so the returned pointer
    // must not be used after that.
    auto* obj = new T;
    obj->SetObjName(QString::fromUtf8(Name));
    obj->SetParent(&Scene);
    obj->SetSize(W, H);
    obj->SetPosition(X, Y);
    obj->UpdateLocalRect();
    Scene.AddObject(obj);
    return obj;
}

inline std::unique_ptr<TDibObject> Picture(int W, int H, QRgb Colour = 0xFF00FF00)
{
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    // Fill stores the raw pixel value in a premultiplied image, so a translucent Colour must
    // already be premultiplied: half-transparent green is 0x80008000, not 0x8000FF00.
    image->fill(Colour);
    dib->AssignBitmap(image, true);
    return dib;
}

inline QByteArray SaveBytes(TXQScene& Scene, uint32_t Version = TXQScene::SceneVersion9)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // A failed save gives an empty array rather than the bytes written so far.
    if (!Scene.SaveToStream(out, Version)) return {};
    return bytes;
}

inline bool LoadBytes(TXQScene& Scene, const QByteArray& Bytes)
{
    // QBuffer needs a non-const array, hence the copy; it is declared before the buffer so that it
    // outlives it.
    QByteArray copy = Bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    return Scene.LoadFromStream(in);
}

// Names of the top-level objects, bottom first, joined by blanks.
inline QString Order(const TXQScene& Scene)
{
    QStringList names;
    // Children of a group are not listed, and an unnamed object shows up only as an extra blank.
    for (TXQObjBase* obj : *Scene.ObjectList()) names << obj->ObjName();
    return names.join(QLatin1Char(' '));
}

} // namespace scenetest
