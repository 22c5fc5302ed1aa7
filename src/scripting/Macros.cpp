// Macro lists: items, the rebuilt source text, the stored macro record and the number text.
#include "scripting/Macros.h"

#include "core/VietCodes.h"
#include "scripting/Variables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pimoli {
namespace {

// Holds macros in two forms, items in a list and text in stored records, and converts between
// them. Decode rebuilds the lines through ToText, RecordField encodes and frames them, and reading
// hands the decoded text back to ParseMacroText. Live items are also linked in one locked
// registry, so ForgetScriptObjects reaches them whichever list owns them. The order of this table
// fixes the command codes, index plus one, and too few entries would leave null pointers at its
// end. Records hold these names, not codes, so a renamed entry would stop stored macros that use
// it from parsing.
constexpr std::array<const char*, MacroCommandCount> CommandNames = {
    "Show", "Hide", "SwapVisible", "Active", "Deactive", "SwapActive", "Die", "ShowAndActive",
    "SetXPos", "SetYPos", "SetDib", "PlayFrames", "MakeFloat", "SwapFloat", "EnableEndEvent",
    "PlaySound", "StopSound", "EnableOnClick", "EnableCollide", "SwapCollide", "RaiseEvent",
    "If", "EndIf", "For", "EndFor", "While", "EndWhile", "Break", "Set", "Bury", "NewFrom",
    "SetCurrent", "CallProc", "CallOnClick", "CallOnAction", "CallMouseDown", "CallMouseUp",
    "CallDrop", "CallOnMove", "CallOnEnd", "CallOnCollide", "CallOnSoundEnd", "CallOnUser",
    "Scroll", "Else", "FadeIn", "FadeOut", "ScrollTo", "Random", "CallMainProc", "MoveTo",
    "LineTo", "SetGraph", "SetGraphOpacity", "SmoothLineTo", "Select", "Case", "EndSelect",
    "CaseElse", "Var", "Global", "DrawDib", "FreeDib", "FreeData", "PlaySoundData", "SetFocus",
    "PlayMSSound", "LoopSound", "StopMSSound", "PlayFile", "PlayFileLoop", "StopFile", "BarTo",
    "MoveFront", "MoveBack", "MoveAbove", "MoveBelow", "ReplaceDib", "DrawDibItem", "Clear",
    "DeleteItem", "AddItem", "Float", "Do", "ShowCursor", "HideCursor", "AppVar", "LoadScene",
    "LoadSubScene", "ClearSubScene", "Repeat", "Until", "SetArray", "FreeArray", "ScenePause",
    "SceneResume", "SetData", "SetSubData", "odfAppendBlank", "odfInsertBlank", "odfFlush",
    "Execute", "SoundVolume", "Sort", "RaiseError", "EnableItem", "Invalidate", "Log",
    "ProcessLoop", "DrawObject", "PathTo", "PathFrom", "RaiseString", "SetDataString",
    "SetSubDataString", "MoveSubSceneBelow", "DoThread", "TurnAnimation", "PlayFramesEx",
};

// Largest text a record can hold: N = length + 1 must fit 16 bits.
constexpr qsizetype MaxMacroBytes = 65534;

// Lays out a 16-bit count, the bytes and a closing zero, with the zero included in the count. Six
// bytes of text give a count of 7 and a field of 9 bytes; empty text still gives a count of 1.
// EncodeMacroBytes caps the length so that the sum fits.
QByteArray RecordField(const QString& Text)
{
    const QByteArray bytes = EncodeMacroBytes(Text);
    QByteArray field;
    TByteWriter w(field);
    w.Put<uint16_t>(uint16_t(bytes.size() + 1));
    w.Write(bytes);
    w.Put<uint8_t>(0);
    return field;
}

// A count of 0 is refused, since even an empty text counts its closing zero. On a short read the
// partial bytes are returned with Ok false, so callers must test Ok and not the size. The result
// still includes the zero.
QByteArray ReadField(QIODevice& Stream, bool& Ok)
{
    Ok = false;
    uint16_t n = 0;
    if (!ReadLE(Stream, n) || n == 0) return {};
    QByteArray bytes = Stream.read(n);
    Ok = bytes.size() == n;
    return bytes;
}

// The same field taken from a TByteReader, where the reader's own state reports the missing bytes.
QByteArray ReadField(TByteReader& Stream, bool& Ok)
{
    Ok = false;
    const uint16_t n = Stream.Get<uint16_t>();
    if (!Stream.Ok() || n == 0) return {};
    QByteArray bytes = Stream.ReadBytes(n);
    Ok = Stream.Ok();
    return bytes;
}

// Stored text is parsed without the whole-line parentheses check. A failed read returns before the
// parser runs, so MacroErrorLine then still tells of an earlier parse.
std::unique_ptr<TMacroList> ParseField(const QByteArray& Bytes, bool Ok)
{
    if (!Ok) return nullptr;
    return ParseMacroText(DecodeRecordText(Bytes), false);
}

// Decimal digits of |Value| rounded to 15 significant digits, without trailing zeros, and the
// power of ten of the first digit.
void SignificantDigits(double Value, QString& Digits, int& Exponent)
{
    char buf[48];
    // One digit before the point and 14 after make 15. 12.34 prints as "1.23400000000000e+01",
    // which yields the digits "1234" and exponent 1. The sign is dropped here and put back by
    // GeneralFloatText.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(Value));
    Digits.clear();
    // Characters other than digits are skipped rather than matched, so the decimal mark of the C
    // locale does not matter.
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') Digits += QLatin1Char(*p);
    Exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (Digits.size() > 1 && Digits.endsWith(u'0')) Digits.chop(1);
}

// The general number format: fixed notation while the number has at most 15 digits before the
// point and its first digit is no further right than the fourth decimal, scientific otherwise.
QString GeneralFloatText(double Value)
{
    // NaN and the infinities print without digits, so they must leave before digits[0] is read
    // below.
    if (std::isnan(Value)) return QStringLiteral("NAN");
    if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal to 0 and therefore gets no sign.
    if (Value == 0) return QStringLiteral("0");
    QString digits;
    int exponent = 0;
    SignificantDigits(Value, digits, exponent);
    QString out = Value < 0 ? QStringLiteral("-") : QString();
    const int point = exponent + 1; // digits before the decimal point
    // 1e15 has point 16 and becomes "1E15"; 0.000012 has point -4 and becomes "1.2E-5". With a
    // single digit no decimal point is written.
    if (point > 15 || point < -3) {
        out += digits[0];
        if (digits.size() > 1) out += u'.' + digits.mid(1);
        out += u'E' + QString::number(exponent);
    } else if (point <= 0) {
        // The zeros fill the places between the point and the first digit: 0.00012 has point -3,
        // giving "0.", "000" and "12".
        out += QStringLiteral("0.") + QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        // The digits lost their trailing zeros, so they are filled up again: 1200 has digits "12"
        // and point 4, which adds two zeros.
        out += digits + QString(point - digits.size(), u'0');
    } else {
        out += digits.left(point) + u'.' + digits.mid(point);
    }
    return out;
}

} // namespace

// Stops at the closing zero that ReadField leaves in place. Going through uint8_t keeps bytes
// above 127 from turning negative where char is signed. Entities are resolved last, on the widened
// text, reversing the order used by EncodeMacroBytes.
QString DecodeRecordText(const QByteArray& Bytes)
{
    QString widened;
    widened.reserve(Bytes.size());
    for (char b : Bytes) {
        if (b == 0) break;
        widened += QChar(char16_t(uint8_t(b)));
    }
    return DecodeCharEntities(widened);
}


std::span<const char* const> MacroCommandNames() { return CommandNames; }

// Reverse of FindMacroCommand; a code outside the table gives an empty name instead of reading
// past it.
QString MacroCommandName(uint16_t Code)
{
    if (Code < 1 || Code > MacroCommandCount) return {};
    return QString::fromLatin1(CommandNames[Code - 1]);
}

// Cuts the characters up to code 32 from both ends, so tabs and control characters go along with
// blanks. Text made up of them gives an empty string. The result is a copy and may outlive the
// viewed text.
QString MacroTrim(QStringView Text)
{
    qsizetype b = 0, e = Text.size();
    while (b < e && Text[b].unicode() <= 32) ++b;
    while (e > b && Text[e - 1].unicode() <= 32) --e;
    return Text.mid(b, e - b).toString();
}


// ---------------------------------------------------------------------------------------------
// TMacroItem

namespace {

// Head of a doubly linked list threaded through the items themselves. Lock guards Head as well as
// the link fields of the linked items.
struct TItemRegistry {
    std::mutex Lock;
    TMacroItem* Head = nullptr;
};

// Created on first use, so an item built during static initialisation finds it ready. It is
// complete before that item's constructor ends and is therefore destroyed after it.
TItemRegistry& ItemRegistry()
{
    static TItemRegistry registry;
    return registry;
}

} // namespace

// Links the new item in at the front, which takes constant time however many items exist.
TMacroItem::TMacroItem()
{
    TItemRegistry& r = ItemRegistry();
    std::lock_guard guard(r.Lock);
    FNextItem = r.Head;
    if (r.Head) r.Head->FPrevItem = this;
    r.Head = this;
}

// Unlinks before the memory goes, so a walk in ForgetScriptObjects cannot meet a dead item.
// Without a predecessor this item is the head, and Head moves on.
TMacroItem::~TMacroItem()
{
    TItemRegistry& r = ItemRegistry();
    std::lock_guard guard(r.Lock);
    if (FPrevItem) FPrevItem->FNextItem = FNextItem;
    else r.Head = FNextItem;
    if (FNextItem) FNextItem->FPrevItem = FPrevItem;
}

// Clears the references that variables and live items hold to the given objects. The objects are
// compared by address and not read here. Variables are handled before the registry lock is taken,
// so that call does not run under it.
void ForgetScriptObjects(std::span<TObject* const> Objs)
{
    if (Objs.empty()) return;
    ForgetObjectsInVariables(Objs);
    // Sorted once so that the up to three lookups per item are binary searches instead of scans of
    // the whole span.
    std::vector<const TObject*> sorted(Objs.begin(), Objs.end());
    std::sort(sorted.begin(), sorted.end());
    const auto held = [&sorted](const TObject* O) { return O && std::binary_search(sorted.begin(), sorted.end(), O); };
    TItemRegistry& r = ItemRegistry();
    std::lock_guard guard(r.Lock);
    for (TMacroItem* item = r.Head; item; item = item->FNextItem) {
        if (held(item->objPara1)) item->objPara1 = nullptr;
        if (held(item->objPara2)) item->objPara2 = nullptr;
        if (held(item->Obj0)) item->Obj0 = nullptr;
    }
}

// Copies the text and resolved operands and resets what the item had derived for itself. A new
// field must be put in one of the two groups. The registry links belong in neither, because they
// describe this item's own place in the list. Copying onto itself returns early, as the resets
// would otherwise wipe the item.
void TMacroItem::CopyFrom(const TMacroItem* ASource)
{
    if (!ASource || ASource == this) return;
    Command = ASource->Command;
    FOriginName = ASource->FOriginName;
    Name = ASource->Name;
    Parameter1 = ASource->Parameter1;
    Parameter2 = ASource->Parameter2;
    Obj0 = ASource->Obj0;
    StObj0 = ASource->StObj0;
    objStyle0 = ASource->objStyle0;
    Fnc0 = ASource->Fnc0;
    SPara1 = ASource->SPara1;
    SPara2 = ASource->SPara2;
    IPara1 = ASource->IPara1;
    IPara2 = ASource->IPara2;
    objPara1 = ASource->objPara1;
    objPara2 = ASource->objPara2;
    Fieldname = ASource->Fieldname;
    Comment = ASource->Comment;
    FProc = ASource->FProc;
    // The formulas are dropped rather than copied, so those the target held before do not survive
    // beside its new text.
    Formula1.reset();
    Formula2.reset();
    // What analysis found belongs to the source's binding; the copy is analysed on its own.
    FSwitchedOff = false;
    FTargetVar.clear();
    FBoundObj.Reset();
    FCaseValues.clear();
    FFast1.reset();
    FFast2.reset();
    FBlock.reset();
    FBlockState = 0;
    FTargetItem = nullptr;
    FTargetEpoch = 0;
    FTargetVars = nullptr;
}

// Writes the line in a form ParseMacroLine accepts. The blanks added around operators are
// harmless, because ParseMacroText strips them again outside quotes. IndentChange reports how the
// line shifts the indentation; Decode applies it.
QString TMacroItem::ToText(int& IndentChange) const
{
    const QString word = MacroCommandName(Command);
    const QString p1 = FormatFormulaText(Parameter1);
    QString line;
    switch (Command) {
    case mcComment:
        line = Name;
        break;
    case mcIf: case mcWhile: case mcLoadScene: case mcLoadSubScene: case mcUntil:
    case mcCase: case mcLog:
        line = word + u' ' + p1;
        break;
    case mcEndIf: case mcEndFor: case mcEndWhile: case mcBreak: case mcElse: case mcEndSelect:
    case mcCaseElse: case mcShowCursor: case mcHideCursor: case mcClearSubScene: case mcRepeat:
    case mcScenePause: case mcSceneResume: case mcInvalidate: case mcProcessLoop:
        line = word;
        break;
    case mcFor:
        line = QStringLiteral("For ") + Name + QStringLiteral(" = ") + p1 + QStringLiteral(" to ")
            + FormatFormulaText(Parameter2);
        break;
    case mcSet:
        // Only the "Set" word form gives a Set a second parameter, and assignment never uses it;
        // writing it after a blank would read back as part of the first.
        line = FOriginName + QStringLiteral(" := ") + p1;
        break;
    case mcSelect: case mcFreeData: case mcFreeArray:
        line = word + u' ' + Name;
        break;
    case mcVar: case mcGlobal: case mcAppVar: case mcDo: case mcDoThread:
        // With an empty parameter, as for a Do without arguments, this leaves a blank at the end
        // that the final trim removes.
        line = word + u' ' + Name + u' ' + p1;
        break;
    default:
        // An empty name must be written as NULL, or the first word of the parameter would be read
        // back as the target.
        line = word + u' ' + (Name.isEmpty() ? QStringLiteral("NULL") : Name) + u' ' + p1;
        if (!Parameter2.isEmpty()) line += QStringLiteral(", ") + FormatFormulaText(Parameter2);
        break;
    }

    // A positive change affects the lines after this one, a negative one this line too. EndSelect
    // takes back 4 because it closes both the Select level and the Case level inside it.
    switch (Command) {
    case mcIf: case mcFor: case mcWhile: case mcSelect: case mcCase: case mcCaseElse: case mcRepeat:
        IndentChange = 2;
        break;
    case mcEndIf: case mcEndFor: case mcEndWhile: case mcElse: case mcUntil:
        IndentChange = -2;
        break;
    case mcEndSelect:
        IndentChange = -4;
        break;
    default:
        IndentChange = 0;
        break;
    }
    return MacroTrim(line) + Comment;
}

// For callers that want a single line and have no use for the indentation.
QString TMacroItem::ToText() const
{
    int change = 0;
    return ToText(change);
}

// ---------------------------------------------------------------------------------------------
// TMacroList

TMacroList::TMacroList() = default;

// Marks the linked watches and leaves the nodes themselves alone. List is cleared as well, so a
// run cannot follow it back to the destroyed object.
TMacroList::~TMacroList()
{
    // Runs still using the list (below a wait or a command that freed it) end when they see this.
    for (TMacroListWatch* w = FWatches; w; w = w->Next) {
        w->Gone = true;
        w->List = nullptr;
    }
}

// Returns null outside the range. The list keeps ownership, so the pointer lasts no longer than
// the item's stay in it.
TMacroItem* TMacroList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return FList[size_t(Index)].get();
}

// Destroys the items, so pointers from GetItem or AddMacro end here. FVersion rises, as it does in
// the other methods that change the list.
void TMacroList::Clear()
{
    FList.clear();
    FAnalyzed = false;
    ++FVersion;
}

// Makes a deep copy whose items must be analysed anew, since Clear drops FAnalyzed and CopyFrom
// drops the bindings. A null source leaves the list empty. The parent is not taken over.
void TMacroList::Assign(const TMacroList* ASource)
{
    // Must come before Clear, which would otherwise empty the source as well.
    if (ASource == this) return;
    Clear();
    if (!ASource) return;
    FList.reserve(ASource->FList.size());
    for (const auto& source : ASource->FList) {
        auto item = std::make_unique<TMacroItem>();
        item->CopyFrom(source.get());
        FList.push_back(std::move(item));
    }
}

// Takes ownership; null is ignored and leaves the state as it was. The new item is unprepared, so
// the list no longer counts as analysed.
void TMacroList::Add(std::unique_ptr<TMacroItem> Item)
{
    if (!Item) return;
    FList.push_back(std::move(Item));
    FAnalyzed = false;
    ++FVersion;
}

// Stores the strings as given, without the blank stripping and checks that parsed text goes
// through. The returned pointer stays owned by the list and survives later additions, since the
// vector moves its owning pointers and not the items.
TMacroItem* TMacroList::AddMacro(uint16_t ACommand, const QString& AName, const QString& APara1,
                                 const QString& APara2)
{
    auto item = std::make_unique<TMacroItem>();
    item->Command = ACommand;
    item->Name = AName;
    item->SetOriginName(AName);
    item->Parameter1 = APara1;
    item->Parameter2 = APara2;
    TMacroItem* result = item.get();
    FList.push_back(std::move(item));
    FAnalyzed = false;
    ++FVersion;
    return result;
}

// Destroys the item and moves the later ones down by one index. An index out of range changes
// nothing, not even FVersion.
void TMacroList::Remove(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    FList.erase(FList.begin() + Index);
    ++FVersion;
}

// Passes the list's parent to the items before preparing them, so SetParent on the list must come
// first, as AnalyzeMacroList does.
void TMacroList::Analyze(TXQObjBase* Obj)
{
    for (const auto& item : FList) {
        item->SetParent(FParent);
        item->Prepare(Obj);
    }
    FAnalyzed = true;
    ++FVersion;
}

// Joins the lines with CR LF and none after the last. It also renumbers the items from
// StartLineIndex, so it is not a plain read. For Select, Case, Show, Case, EndSelect the indents
// are 0, 2, 4, 2 and 0.
QString TMacroList::Decode(int StartLineIndex)
{
    ++FVersion;   // the line numbers change
    QString out;
    int indent = 0;
    for (size_t i = 0; i < FList.size(); ++i) {
        TMacroItem& item = *FList[i];
        item.LineIndex = StartLineIndex + int(i);
        // A Case follows its Select one level in; every later Case stands where the first did.
        if ((item.Command == mcCase || item.Command == mcCaseElse)
            && (i == 0 || FList[i - 1]->Command != mcSelect))
            indent -= 2;
        int change = 0;
        const QString line = item.ToText(change);
        // A closing line is placed at the reduced indent, level with the line that opened its
        // block.
        const int width = change < 0 ? indent + change : indent;
        if (i > 0) out += QStringLiteral("\r\n");
        // Closing commands without an opening one can push the width below zero; the line then
        // starts at the margin.
        if (width > 0) out += QString(width, u' ');
        out += line;
        indent += change;
        // ToText reports -2 for Else, which places it level with its If; adding 2 here puts the
        // branch below it back inside.
        if (item.Command == mcElse) indent += 2;
    }
    return out;
}

// Builds the whole record in memory so that it goes out in one write, whose success is the result.
bool TMacroList::Write(QIODevice& Stream, uint8_t AStyle)
{
    QByteArray record;
    TByteWriter writer(record);
    Write(writer, AStyle);
    return WriteBytes(Stream, record.constData(), record.size());
}

// The style byte comes before the text field, and ReadMacroText starts at the field, so a reader
// must take that byte first. Decode(0) also renumbers the items from 0 as a side effect.
void TMacroList::Write(TByteWriter& Stream, uint8_t AStyle)
{
    Stream.Put<uint8_t>(AStyle);
    Stream.Write(RecordField(Decode(0)));
}

// The scene is set first because Analyze hands the list's parent on to the items. A null list is
// ignored.
void AnalyzeMacroList(TXQScene* Scene, TXQObjBase* Obj, TMacroList* List)
{
    if (!List) return;
    List->SetParent(Scene);
    List->Analyze(Obj);
}

// ---------------------------------------------------------------------------------------------
// Stored text

QByteArray EncodeMacroBytes(const QString& Text)
{
    // After the entities every unit is 0..255 and becomes the byte of the same value, which the
    // reader widens back unchanged.
    const QString encoded = EncodeCharEntities(Text);
    // May start uninitialised because the loop below fills the full length.
    QByteArray bytes(encoded.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < encoded.size(); ++i) bytes[i] = char(encoded[i].unicode());
    if (bytes.size() <= MaxMacroBytes) return bytes;

    // Too long for the 16-bit length: keep the whole lines that fit, or, in one long line, stop
    // before an entity that would be cut.
    qsizetype cut = -1;
    // Starts one past the last byte that could be kept: a break at index 65534 means that the
    // 65534 bytes before it end in a whole line.
    for (qsizetype i = MaxMacroBytes; i > 0; --i)
        if (bytes[i] == '\r' || bytes[i] == '\n') { cut = i; break; }
    if (cut > 0) {
        while (cut > 0 && (bytes[cut - 1] == '\r' || bytes[cut - 1] == '\n')) --cut;
    } else {
        cut = MaxMacroBytes;
        // Searching from cut - 1 also finds an "&" in the last kept place whose "#" would already
        // be lost.
        const qsizetype amp = bytes.lastIndexOf("&#", cut - 1);
        if (amp >= 0) {
            // With "&#7857#" starting at 65530, the digits run into the limit of 65534 and the cut
            // moves back to 65530. Starting at 65527, the closing "#" sits at 65533 and the entity
            // is kept whole.
            qsizetype j = amp + 2;
            while (j < cut && bytes[j] >= '0' && bytes[j] <= '9') ++j;
            if (j >= cut) cut = amp; // its closing "#" would not be kept
        }
    }
    bytes.truncate(cut);
    return bytes;
}

// Null stands for a failed read and for text that gives no list, so it does not by itself mean a
// damaged field.
std::unique_ptr<TMacroList> ReadMacroText(QIODevice& Stream)
{
    bool ok = false;
    const QByteArray bytes = ReadField(Stream, ok);
    return ParseField(bytes, ok);
}

// Same result from a TByteReader; both forms share ParseField, so they accept the same text.
std::unique_ptr<TMacroList> ReadMacroText(TByteReader& Stream)
{
    bool ok = false;
    const QByteArray bytes = ReadField(Stream, ok);
    return ParseField(bytes, ok);
}

// Writes a plain string in the same field as macro text, with the same entities and the same
// length limit. No style byte precedes it.
bool WriteMacroString(QIODevice& Stream, const QString& Text)
{
    const QByteArray field = RecordField(Text);
    return WriteBytes(Stream, field.constData(), field.size());
}

void WriteMacroString(TByteWriter& Stream, const QString& Text) { Stream.Write(RecordField(Text)); }

// A failed read gives an empty string, just as a stored empty text does.
QString ReadMacroString(QIODevice& Stream)
{
    bool ok = false;
    const QByteArray bytes = ReadField(Stream, ok);
    return ok ? DecodeRecordText(bytes) : QString();
}

QString ReadMacroString(TByteReader& Stream)
{
    bool ok = false;
    const QByteArray bytes = ReadField(Stream, ok);
    return ok ? DecodeRecordText(bytes) : QString();
}

// An empty DecimalChar means a comma, so 12.5 becomes "12,5"; passing "." gives "12.5". The mark
// may be longer than one character.
QString FloatToTextWithDecimalChar(double Value, QStringView DecimalChar)
{
    const QString text = GeneralFloatText(Value);
    const QString mark = DecimalChar.isEmpty() ? QStringLiteral(",") : DecimalChar.toString();
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'.' || c == u',') out += mark;
        else out += c;
    }
    return out;
}

// Spaces out an expression for reading: "$a>=1+2" becomes "$a >= 1 + 2". Blanks already present
// are kept, so it expects text stripped the way ParseMacroText leaves it. Quoted text passes
// through unchanged.
QString FormatFormulaText(QStringView Expression)
{
    QString out;
    out.reserve(Expression.size() * 2);
    bool quoted = false;
    const qsizetype n = Expression.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Expression[i];
        if (c == u'"') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'#': case u'%': case u'&': case u'*': case u'+': case u'/': case u'|': case u'~':
        case u'-':
            // A sign at the very start is taken as belonging to its operand and gets no blanks:
            // "-a-b" becomes "-a - b".
            if (i > 0) out += u' ';
            out += c;
            if (i > 0) out += u' ';
            break;
        case u',':
            out += QStringLiteral(", ");
            break;
        case u':': case u'<': case u'>':
            out += u' ';
            out += c;
            // The blank is held back before "=" so that ":=", "<=" and ">=" stay in one piece; the
            // "=" branch then adds the closing blank.
            if (i + 1 >= n || Expression[i + 1] != u'=') out += u' ';
            break;
        case u'=': {
            // At the start of the text there is no previous character, and the null QChar matches
            // none of the three, so "=" is spaced as a plain sign.
            const QChar prev = i > 0 ? Expression[i - 1] : QChar();
            if (prev == u':' || prev == u'<' || prev == u'>') out += QStringLiteral("= ");
            else out += QStringLiteral(" = ");
            break;
        }
        default:
            out += c;
            break;
        }
    }
    return out;
}

} // namespace pimoli
