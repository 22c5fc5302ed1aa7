// Shared by the seed maker and the events target: the names of the events scene, the table of
// macro lines its event slots are given, and the action bytes the target decodes.
#pragma once

#include "ScenePlay.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace pimoli::fuzz::events {

// Files of the events scene's Data folder.
inline constexpr const char* SceneName = "Play";
inline constexpr const char* SubSceneName = "Sub";
inline constexpr const char* CharacterFiles[] = {"a.chr", "b.chr"};
inline constexpr const char* TemplateFile = "t.kdoc";
inline constexpr int ViewWidth = 400, ViewHeight = 300;

// Objects beside one of every kind (Obj<type byte>): two children of the group (36), two items
// of the scroll box (57), the obstacle the character (29) walks into.
inline constexpr const char* GroupKids[] = {"GroupKidA", "GroupKidB"};
inline constexpr const char* BoxKids[] = {"BoxKidA", "BoxKidB"};
inline constexpr const char* Wall = "Wall";
// Where the target places the objects the actions aim at (scene units; the view is one unit a
// pixel): the arranger's rows are ArrangerRow high from its top.
inline constexpr int ArrangerX = 250, ArrangerY = 0, ArrangerW = 150, ArrangerRow = 44;
inline constexpr int CharacterX = 0, CharacterY = 170, WallX = 40;

// Events of every object (the ids of the object's event slots, as stored), then its kind's
// custom macros (slot byte past these: custom macro 1 + (slot - count) modulo the kind's count).
inline constexpr std::array<uint8_t, 21> EventIds = {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                    12, 13, 14, 19, 20, 21, 23, 24, 25, 26};
inline constexpr uint8_t EventOf(const char* Name)
{
    constexpr const char* names[] = {"OnProc", "OnClick", "OnMove", "OnEnd", "OnMouseDown", "OnMouseUp",
                                     "OnCollide", "OnAction", "OnDrop", "OnSoundEnd", "OnUser", "OnShow",
                                     "OnHide", "OnDraw", "OnMouseOver", "OnMouseLeave", "OnMouseWheel",
                                     "OnBeforeDraw", "OnDblClk", "OnSwipe", "OnTransform"};
    for (uint8_t i = 0; i < 21; ++i) {
        const char* a = names[i];
        const char* b = Name;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) return i;
    }
    return 0xFF;
}

// Macro lines: %1 the target's name, %2 a value, %3 an object's name (from the value byte).
// Target "$c" is the acting object's container (a macro using it starts by taking it). The line
// with $n loads document 2 at the %2-th run only in a play, so a font macro that loads a document
// does not load again from the fonts of the one it loaded.
inline constexpr std::array<const char*, 53> Commands = {
    "Hide %1", "Show %1", "Bury %1", "Die %1", "%1.Deleted := 1",
    "%1.Width := 300 - %1.Width", "%1.Height := %1.Height + %2", "%1.XPos := %1.XPos + 7", "MoveTo %1 %2, 20",
    "%1.Path := %2", "%1.Filename := %2", "%1.Data := %2", "%1.Picture := %2",
    "%1.UseAsBitmap := 1", "%1.UseAsBitmap := 0",
    "%1.Status := 'Done'", "%1.Status := 'Redo'", "%1.Status := 'Answer'", "%1.Status := 'Hint'",
    "ProcessLoop", "LoadSubScene \"Sub\"", "ClearSubScene", "DrawObject %1 %3, 0", "NewFrom %1",
    "%1.Name := %2",
    "AppVar $p Object\r\n$p := SCALEDIBID(1, 8, 9)",
    "AppVar $p Object\r\nAppVar $w Number\r\n$w := GETDIBWIDTH($p) + GETDIBHEIGHT($p)",
    "LoadScene \"Play\"", "%1.Visible := 1 - %1.Visible", "MoveFront %1", "MoveBack %1",
    "%1.UseDibFont := 1 - %1.UseDibFont", "%1.Collision := 1", "%1.ItemIndex := %2", "CallOnClick %1",
    "SetFocus %1", "%1.Parent := %2", "%1.Text := %2", "%1.Pose := %2", "%1.DataText := %2",
    "%1.Value := %2", "Clear %1", "AddItem %1 %2, 1", "DeleteItem %1 %2",
    "%1.TemplateFile := %2\r\n%1.UseTemplate := 1", "Show %1\r\nDrawObject %3 %1, 0",
    "%1.Opacity := %2", "CallOnEnd %1", "PlaySound %1 0, 1", "%1.Active := %2",
    "If THIS.ItemIndex = %2\r\n%1.Status := 'Done'\r\nEndIf", "If THIS.ItemIndex = %2\r\n%1.Status := 'Redo'\r\nEndIf",
    "AppVar $n Number\r\n$n := $n + 1\r\nIf $n = %2\r\n%1.Data := 2\r\nEndIf",
};

// Values of %2; a value byte past the table names an object (%2 quoted, %3 as it is).
inline constexpr std::array<const char*, 24> Values = {
    "0", "1", "2", "-1", "3", "7", "44", "100", "300", "1000", "-1000", "1E9",
    "\"\"", "\"a.chr\"", "\"b.chr\"", "\"Walk\"", "\"Jump\"", "\"Sub\"", "\"t.kdoc\"", "\"pic\"",
    "THIS.XPos + 1", "@EventValue1", "\"Renamed\"", "\"B\\2\"",
};

// Key codes of opKey and opHold (platform codes).
inline constexpr std::array<uint16_t, 10> Keys = {0x25, 0x26, 0x27, 0x28, 0x20, 0x0D, 0x1B, 0x08, 'A', '1'};

inline constexpr int MaxAssigns = 64;  // event slots one input fills
inline constexpr int MaxLines = 3;     // lines of one macro
inline constexpr int MaxActions = 40;
inline constexpr int MaxFrames = 64;
inline constexpr int MaxObjects = 256; // top-level objects of the playing scene

// The input: an assignment count byte (modulo MaxAssigns + 1), that many assignments, then
// actions until the input or MaxActions ends.
//   assignment  object, slot, lines, then per line: command, target, value
//               object byte 0xFF: every slot of every object gets the same macro
//   action      op byte (modulo opCount), then its operands:
//     opFrames  count              1 + count % 8 frames
//     opTap     x, y               press and release over one frame, in 256ths of the view
//     opDrag    x1, y1, x2, y2, n  press, moves over 1 + n % 8 frames, release
//     opPick    row, other         taps the arranger's row twice, then its row other
//     opKey     key                key down, a frame, key up
//     opHold    key, command, target, value   key down, a frame, the line, two frames, key up
//     opLine    command, target, value        one line of Commands run for its target
//     opDraw    container, drawn   DrawObject container drawn, 0 (both object bytes)
//     opCollide mover, other       mover put over other, both colliding, two frames
//     opFonts   -                  the document's fonts rebuilt, its first document again
//     opClean   -                  the scenes let their pictures go
//     opMacro   an assignment      the slot of the playing object changed (object byte as above)
//     opRename  a, b, variant      steps::Rename (ScenePlay.h) of objects a and b
//     opPicture variant            steps::KeepPicture
//     opPad     key, variant       steps::PadLeaves
enum TOp : uint8_t {
    opFrames, opTap, opDrag, opPick, opKey, opHold, opLine, opDraw, opCollide, opFonts, opClean, opMacro,
    opRename, opPicture, opPad, opCount
};
inline constexpr uint8_t EverySlot = 0xFF;

// The names an object byte or a target byte chooses from: every kind's object in type-byte
// order, the children, the wall; targets also THIS, the container ($c) and NULL.
inline QStringList ObjectNames()
{
    QStringList names;
    for (int style = 0; style < 256; ++style)
        if (const TSceneObjectKind* kind = FindSceneObjectKind(uint8_t(style)); kind && kind->Create)
            names << KindObjectName(style);
    for (const char* n : GroupKids) names << QLatin1String(n);
    for (const char* n : BoxKids) names << QLatin1String(n);
    names << QLatin1String(Wall);
    return names;
}
inline QStringList TargetNames()
{
    return ObjectNames() << QStringLiteral("THIS") << QStringLiteral("$c") << QStringLiteral("NULL");
}

// One macro line's text.
inline QString MacroLine(const QStringList& Targets, const QStringList& Objects, uint8_t Command, uint8_t Target,
                         uint8_t Value)
{
    const QString value = Value < Values.size()
        ? QString::fromLatin1(Values[Value])
        : QLatin1Char('"') + Objects[(Value - Values.size()) % Objects.size()] + QLatin1Char('"');
    const QString other = Objects[(Value < Values.size() ? Value : Value - Values.size()) % Objects.size()];
    return QString::fromLatin1(Commands[Command % Commands.size()])
        .arg(Targets[Target % Targets.size()], value, other);
}

// Action bytes, as the seed maker writes them by name.
class TScript {
public:
    TScript() : FObjects(ObjectNames()), FTargets(TargetNames()) {}
    struct TLine {
        const char* Command;
        QString Target = QStringLiteral("THIS");
        const char* Value = "0";
        QString Other = {}; // a value byte naming this object instead of Value
    };
    using TAssign = std::pair<std::pair<QString, int>, std::vector<TLine>>;
    // The macros of event slots in the scene file; call once, before the actions.
    TScript& Macros(std::initializer_list<TAssign> Assigns)
    {
        FBytes.append(char(Assigns.size()));
        for (const TAssign& a : Assigns) Assign_(a);
        return *this;
    }
    // A slot's macro changed while the scene plays.
    TScript& Macro(const TAssign& A)
    {
        Add({opMacro});
        Assign_(A);
        return *this;
    }
    static int Event(const char* Name) { return EventOf(Name); }
    static int Custom(int Index) { return int(EventIds.size()) + Index - 1; } // custom macro Index (from 1)
    TScript& Frames(int Count) { return Add({opFrames, uint8_t(Count - 1)}); }
    TScript& Tap(uint8_t X, uint8_t Y) { return Add({opTap, X, Y}); }
    TScript& Drag(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t N) { return Add({opDrag, X1, Y1, X2, Y2, N}); }
    TScript& Pick(uint8_t Row, uint8_t Other) { return Add({opPick, Row, Other}); }
    TScript& Key(uint8_t Index) { return Add({opKey, Index}); }
    TScript& Hold(uint8_t Index, const TLine& L)
    {
        Add({opHold, Index});
        Line_(L);
        return *this;
    }
    TScript& Line(const TLine& L)
    {
        Add({opLine});
        Line_(L);
        return *this;
    }
    TScript& Draw(const QString& Container, const QString& Drawn) { return Add({opDraw, Object_(Container), Object_(Drawn)}); }
    TScript& Collide(const QString& Mover, const QString& Other) { return Add({opCollide, Object_(Mover), Object_(Other)}); }
    TScript& Fonts() { return Add({opFonts}); }
    TScript& Clean() { return Add({opClean}); }
    TScript& Rename(const QString& A, const QString& B, uint8_t Variant) { return Add({opRename, Object_(A), Object_(B), Variant}); }
    TScript& KeepPicture(uint8_t Variant) { return Add({opPicture, Variant}); }
    TScript& PadLeaves(uint8_t Key, uint8_t Variant) { return Add({opPad, Key, Variant}); }
    const QByteArray& Bytes() const { return FBytes; }
    bool Ok() const { return FOk; }

private:
    void Assign_(const TAssign& A)
    {
        FBytes.append(char(Object_(A.first.first)));
        FBytes.append(char(A.first.second));
        FBytes.append(char(A.second.size() - 1));
        for (const TLine& l : A.second) Line_(l);
    }
    void Line_(const TLine& L)
    {
        FBytes.append(char(IndexOf(Commands, L.Command)));
        FBytes.append(char(Target_(L.Target)));
        FBytes.append(char(L.Other.isEmpty() ? IndexOf(Values, L.Value) : uint8_t(Values.size() + Object_(L.Other))));
    }
    template <size_t N> uint8_t IndexOf(const std::array<const char*, N>& Table, const char* Text)
    {
        for (size_t i = 0; i < N; ++i)
            if (QByteArray(Table[i]) == Text) return uint8_t(i);
        FOk = false;
        return 0;
    }
    uint8_t Object_(const QString& Name)
    {
        const qsizetype i = FObjects.indexOf(Name);
        if (i < 0) FOk = false;
        return uint8_t(std::max<qsizetype>(i, 0));
    }
    uint8_t Target_(const QString& Name)
    {
        const qsizetype i = FTargets.indexOf(Name);
        if (i < 0) FOk = false;
        return uint8_t(std::max<qsizetype>(i, 0));
    }
    TScript& Add(std::initializer_list<uint8_t> Bytes)
    {
        if (FBytes.isEmpty()) FBytes.append(char(0)); // no macros
        for (uint8_t b : Bytes) FBytes.append(char(b));
        return *this;
    }
    QStringList FObjects, FTargets;
    QByteArray FBytes;
    bool FOk = true;
};

} // namespace pimoli::fuzz::events
