// Script variables and user procedures.
#include "scripting/Variables.h"

#include "core/VietCodes.h"

#include <QDebug>
#include <algorithm>
#include <mutex>
#include <string_view>

namespace pimoli {

namespace {

// Every live TVariableList, linked through its own two pointers so a macro run's local list joins
// and leaves in constant time. Lock guards the links and the item vector of every list: the walk
// that forgets an object and every change of a list's items take it, so a list may be filled on
// one thread while another thread frees an object.
struct TListRegistry {
    std::mutex Lock;
    // The newest list comes first; null when no list is alive.
    TVariableList* Head = nullptr;
};

TListRegistry& Registry()
{
    // The constructor of TVariableList calls this, so the registry is complete before any list is,
    // and a list in static storage is destroyed before it.
    static TListRegistry registry;
    return registry;
}

struct TMessageSink {
    std::mutex Lock;
    // While this is empty, ReportMacroMessage writes to the debug output.
    TMacroMessageHandler Handler;
};

TMessageSink& MessageSink()
{
    static TMessageSink sink;
    return sink;
}

const QString NumberWord = QStringLiteral("Number");
const QString StringWord = QStringLiteral("String");

// Whatever is not vkNumber reads as "String", vkObject included.
QString TypeWord(uint8_t Type) { return Type == vkNumber ? NumberWord : StringWord; }

// A field is a 16-bit byte count followed by that many bytes. A short read returns false and
// leaves Text alone.
bool ReadField(QIODevice& Stream, QString& Text)
{
    uint16_t n = 0;
    if (!ReadLE(Stream, n)) return false;
    const QByteArray bytes = Stream.read(n);
    if (bytes.size() != n) return false;
    Text = DecodeRecordText(bytes);
    return true;
}

bool ReadField(TByteReader& Stream, QString& Text)
{
    const uint16_t n = Stream.Get<uint16_t>();
    const QByteArray bytes = Stream.ReadBytes(n);
    if (!Stream.Ok()) return false;
    Text = DecodeRecordText(bytes);
    return true;
}

// These pairs of overloads give both stream classes the same calls, so that the ReadProcedure
// template can serve either.
bool ReadByte(QIODevice& Stream, uint8_t& Value) { return ReadLE(Stream, Value); }
bool ReadByte(TByteReader& Stream, uint8_t& Value)
{
    Value = Stream.Get<uint8_t>();
    return Stream.Ok();
}
bool ReadWord(QIODevice& Stream, uint16_t& Value) { return ReadLE(Stream, Value); }
bool ReadWord(TByteReader& Stream, uint16_t& Value)
{
    Value = Stream.Get<uint16_t>();
    return Stream.Ok();
}

// A parameter piece "name type": the name before the first blank ("$" put in front), the type
// word after it.
bool ParseParameterDeclaration(QStringView Piece, TVariableList& Params)
{
    const qsizetype blank = Piece.indexOf(u' ');
    // "count number" gives the name "count", stored as "$count", and vkNumber. A piece without a
    // blank has an empty type and is refused below.
    QString name = (blank < 0 ? Piece : Piece.left(blank)).toString();
    if (name.isEmpty()) return false;
    const QString type = blank < 0 ? QString() : MacroTrim(Piece.mid(blank + 1));
    uint8_t kind = 0;
    if (MacroSameText(type, u"string")) kind = vkString;
    else if (MacroSameText(type, u"number")) kind = vkNumber;
    else return false;
    if (!name.startsWith(u'$')) name.prepend(u'$');
    Params.AddVar(name, kind, 0, QString(), nullptr);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Types and conversions

uint8_t VarTypeFromWord(QStringView Word)
{
    if (MacroSameText(Word, u"Number")) return vkNumber;
    if (MacroSameText(Word, u"String")) return vkString;
    if (MacroSameText(Word, u"Object")) return vkObject;
    return 0;
}

// Every kind but string and object is held in a number variable, vkBoolean too.
uint8_t VarTypeOfKind(uint8_t Kind)
{
    if (Kind == vkString) return vkString;
    if (Kind == vkObject) return vkObject;
    return vkNumber;
}

// The variable's own type picks which of the three arguments is stored; a string variable ignores
// Number and Obj.
void TVariableItem::AssignValue(double Number, const QString& Text, TObject* Obj)
{
    switch (VarType) {
    case vkNumber:
        Value = Number;
        // A number variable given an object turns into an object variable; with a null Obj it
        // stays a number and loses any old pointer.
        ObjValue = Obj;
        if (Obj) VarType = vkObject;
        break;
    case vkString: StValue = Text; break;
    case vkObject:
        ObjValue = Obj;
        // For an object variable, Value mirrors the pointer, so whoever clears one must clear the
        // other, as ForgetObjectLocked does.
        Value = ObjectReference(Obj);
        break;
    default: break;
    }
}

// Unlike AssignValue, this goes by the kind of the incoming value first. Pairs not handled leave
// the variable unchanged, for example an object passed to a string variable.
void TVariableItem::AssignArgument(uint8_t Kind, double Number, const QString& Text, TObject* Obj)
{
    switch (Kind) {
    case vkNumber:
        if (VarType == vkNumber || VarType == vkBoolean) Value = Number;
        else if (VarType == vkString) StValue = Text;
        break;
    case vkString:
        // Text is not parsed for a number variable: passing "12" stores 0.
        if (VarType == vkNumber || VarType == vkBoolean) Value = 0;
        else if (VarType == vkString) StValue = Text;
        break;
    case vkObject:
        if (VarType == vkNumber || VarType == vkObject) {
            VarType = vkObject;
            ObjValue = Obj;
            Value = ObjectReference(Obj);
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// TVariableList

TVariableList::TVariableList()
{
    // Reserved before the list joins the chain: if the allocation throws, no link to a half-built
    // list is left behind.
    FList.reserve(10);
    TListRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    // Joins at the front: with A as Head, a new B gets A as its next, A gets B as its previous,
    // and B becomes Head.
    FNextList = r.Head;
    if (r.Head) r.Head->FPrevList = this;
    r.Head = this;
}

TVariableList::~TVariableList()
{
    // The guard ends with this body, before the items are destroyed. By then the list is out of
    // the chain, so no walk can reach them.
    TListRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    if (FPrevList) FPrevList->FNextList = FNextList;
    else r.Head = FNextList;
    if (FNextList) FNextList->FPrevList = FPrevList;
}

TVariableItem* TVariableList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return FList[size_t(Index)].get();
}

void TVariableList::FreeAll()
{
    // Declared outside the locked block, so the items are destroyed only after the lock is
    // released.
    std::vector<std::unique_ptr<TVariableItem>> gone;
    {
        std::lock_guard guard(Registry().Lock);
        gone.swap(FList);
    }
}

void TVariableList::Add(std::unique_ptr<TVariableItem> Item)
{
    // A null item would crash the loops over FList, which read each item unchecked.
    if (!Item) return;
    std::lock_guard guard(Registry().Lock);
    FList.push_back(std::move(Item));
}

// No check for duplicates is made and the name is kept as given, whereas GetVar compares with a
// name that starts with "$". The returned pointer belongs to the list and holds until the item is
// removed, even when FList grows.
TVariableItem* TVariableList::AddVar(const QString& AName, uint8_t AType, double AValue,
                                     const QString& ASt, TObject* AObj)
{
    auto item = std::make_unique<TVariableItem>(AName, AType, AValue, ASt, AObj);
    TVariableItem* added = item.get();
    Add(std::move(item));
    return added;
}

// The first match wins, so a later duplicate stays hidden. No lock is taken: no other thread may
// change this list's items during the search.
TVariableItem* TVariableList::GetVar(QStringView AName) const
{
    QString prefixed;
    if (!AName.startsWith(u'$')) {
        prefixed = u'$' + AName.toString();
        // AName now looks into prefixed, which is why that string is declared outside the block
        // and lives through the search.
        AName = prefixed;
    }
    for (const auto& item : FList)
        if (MacroSameText(item->Name, AName)) return item.get();
    return nullptr;
}

void TVariableList::Assign(const TVariableList* Source)
{
    // Going on with itself as the source would swap the items away and then copy from an empty
    // list.
    if (Source == this) return;
    std::vector<std::unique_ptr<TVariableItem>> gone;   // freed after the lock is let go
    std::lock_guard guard(Registry().Lock);
    gone.swap(FList);
    if (!Source) return;
    // Under the lock, so that no object is forgotten in Source halfway through the copy.
    FList.reserve(Source->FList.size());
    // The items go straight into FList, because Add would lock the same mutex again and std::mutex
    // is not recursive. Objects are shared by pointer, not copied.
    for (const auto& v : Source->FList)
        FList.push_back(std::make_unique<TVariableItem>(v->Name, v->VarType, v->Value, v->StValue, v->ObjValue));
}

TVariableItem* TVariableList::Declare(const QString& AName, uint8_t AType, bool Unique)
{
    const QString name = MacroTrim(AName);
    if (name.isEmpty()) return nullptr;
    // Without Unique a second variable of the same name is added behind the first, and GetVar
    // keeps finding the first.
    if (Unique && GetVar(name)) return nullptr;
    return AddVar(name, AType, 0, QString(), nullptr);
}

void TVariableList::ForgetObject(const TObject* Obj)
{
    if (!Obj) return;
    std::lock_guard guard(Registry().Lock);
    ForgetObjectLocked(Obj);
}

// The caller must already hold the registry lock. ForgetObjectInVariables depends on this, since
// it holds the lock over its whole walk.
void TVariableList::ForgetObjectLocked(const TObject* Obj)
{
    for (const auto& item : FList) {
        if (item->ObjValue != Obj) continue;
        item->ObjValue = nullptr;
        // Only in an object variable does Value stand for the pointer; other types keep their
        // number.
        if (item->VarType == vkObject) item->Value = 0;
    }
}

// Returns pointers to the item's own fields, so a write through them changes the variable itself,
// its type included. They dangle once the item is removed. An unknown name returns the default
// TFormulaVar.
TFormulaVar TVariableList::FindFormulaVar(QStringView Name)
{
    TFormulaVar var;
    if (TVariableItem* item = GetVar(Name)) {
        var.VarType = &item->VarType;
        var.Value = &item->Value;
        var.StValue = &item->StValue;
        var.ObjValue = &item->ObjValue;
    }
    return var;
}

TVariableItem* FindVariable(QStringView Name, const TVariableList* Local, const TVariableList* Scene,
                            const TVariableList* App)
{
    // The order makes a local variable hide a scene one of the same name, and a scene variable
    // hide an application one. Null lists are skipped.
    for (const TVariableList* list : {Local, Scene, App})
        if (list)
            if (TVariableItem* item = list->GetVar(Name)) return item;
    return nullptr;
}

void ForgetObjectInVariables(const TObject* Obj)
{
    if (!Obj) return;
    TListRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    // Lists join and leave under the same lock, so the chain cannot change during this walk.
    for (TVariableList* list = r.Head; list; list = list->FNextList) list->ForgetObjectLocked(Obj);
}

void ForgetObjectsInVariables(std::span<TObject* const> Objs)
{
    if (Objs.empty()) return;
    // Sorting a copy lets one walk serve all objects: for 1000 of them each item costs about 10
    // comparisons instead of 1000 walks over every list. It is done before the lock is taken, to
    // hold that for less time.
    std::vector<const TObject*> sorted(Objs.begin(), Objs.end());
    std::sort(sorted.begin(), sorted.end());
    TListRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    for (TVariableList* list = r.Head; list; list = list->FNextList) {
        for (const auto& item : list->FList) {
            // Items without an object are passed over first, so a null among Objs has no effect.
            if (!item->ObjValue || !std::binary_search(sorted.begin(), sorted.end(), item->ObjValue))
                continue;
            item->ObjValue = nullptr;
            if (item->VarType == vkObject) item->Value = 0;
        }
    }
}

void SetMacroMessageHandler(TMacroMessageHandler Handler)
{
    TMessageSink& sink = MessageSink();
    std::lock_guard guard(sink.Lock);
    sink.Handler = std::move(Handler);
}

void ReportMacroMessage(const QString& Msg)
{
    // The handler is copied under the lock and called after it, so it may itself report a message
    // or set another handler without a deadlock. A handler just replaced may therefore still get
    // one more call.
    TMacroMessageHandler handler;
    {
        TMessageSink& sink = MessageSink();
        std::lock_guard guard(sink.Lock);
        handler = sink.Handler;
    }
    if (handler) handler(Msg);
    else qDebug().noquote() << Msg;
}

// ---------------------------------------------------------------------------------------------
// TProcedureInfo

TProcedureInfo::TProcedureInfo() : piParams(std::make_unique<TVariableList>()) {}
TProcedureInfo::~TProcedureInfo() = default;

void TProcedureInfo::Clear()
{
    piName.clear();
    // An empty list rather than null, so that parameters can be added straight away, as
    // MakeProcedure does with a new procedure.
    piParams = std::make_unique<TVariableList>();
    piReturnType = 0;
    piMacro.reset();
}

// Gives for example "Function Add ($a Number, $b Number) : Number", or "Sub Init" when there are
// no parameters. MakeProcedure accepts this form, so a change to one affects the other.
QString TProcedureInfo::Declaration() const
{
    QString out = IsFunction() ? QStringLiteral("Function ") : QStringLiteral("Sub ");
    out += piName;
    if (ParamCount() > 0) {
        out += QStringLiteral(" (");
        for (int i = 0; i < piParams->Count(); ++i) {
            const TVariableItem* p = piParams->GetItem(i);
            if (i > 0) out += QStringLiteral(", ");
            out += p->Name + u' ' + TypeWord(p->VarType);
        }
        out += u')';
    }
    if (IsFunction()) out += QStringLiteral(" : ") + TypeWord(piReturnType);
    return out;
}

// The same text as Declaration with paired "~" marks around the keyword, the name and the types;
// parameter names get none.
QString TProcedureInfo::FormatDeclaration() const
{
    auto typeText = [](uint8_t Type) {
        return QStringLiteral("~I") + TypeWord(Type) + QStringLiteral("~i");
    };
    QString out = IsFunction() ? QStringLiteral("~MFunction~m ") : QStringLiteral("~MSub~m ");
    out += QStringLiteral("~B") + piName + QStringLiteral("~b");
    if (ParamCount() > 0) {
        out += QStringLiteral(" (");
        for (int i = 0; i < piParams->Count(); ++i) {
            const TVariableItem* p = piParams->GetItem(i);
            if (i > 0) out += QStringLiteral(", ");
            out += p->Name + u' ' + typeText(p->VarType);
        }
        out += u')';
    }
    if (IsFunction()) out += QStringLiteral(" : ") + typeText(piReturnType);
    return out;
}

QString TProcedureInfo::Decode(int /*StartLineIndex*/)
{
    // The body is numbered from its own first line, whatever the caller's position.
    QString body = piMacro ? piMacro->Decode(0) : QStringLiteral(" ");
    // Indents the lines after the first, which gets its two blanks from the "\r\n  " below: "a\nb"
    // becomes "a\n  b".
    body.replace(u'\n', QStringLiteral("\n  "));
    return Declaration() + QStringLiteral("\r\n  ") + body + QStringLiteral("\r\n")
        + (IsFunction() ? QStringLiteral("EndFunction") : QStringLiteral("EndSub"));
}

// The order is marker, name, parameter count, name and type of each parameter, return type, body
// text. ReadProcedure starts at the name, so its caller must have consumed the marker.
void TProcedureInfo::Write(TByteWriter& Stream)
{
    Stream.Put<uint8_t>(RecordMarker);
    WriteMacroString(Stream, piName);
    // The count field has 16 bits. The loop uses the same capped number, so the record agrees with
    // its count even when parameters are dropped.
    const int count = std::min(ParamCount(), 0xFFFF);
    Stream.Put<uint16_t>(uint16_t(count));
    for (int i = 0; i < count; ++i) {
        const TVariableItem* p = piParams->GetItem(i);
        WriteMacroString(Stream, p->Name);
        Stream.Put<uint8_t>(p->VarType);
    }
    Stream.Put<uint8_t>(piReturnType);
    // The body is stored as text and parsed again on reading; a procedure without a macro stores
    // one blank.
    WriteMacroString(Stream, piMacro ? piMacro->Decode(0) : QStringLiteral(" "));
}

bool TProcedureInfo::Write(QIODevice& Stream)
{
    QByteArray record;
    TByteWriter writer(record);
    Write(writer);
    return WriteBytes(Stream, record.constData(), record.size());
}

namespace {

// Everything is read into locals first, and Proc changes only when the whole record was there. As
// both Read methods call Clear before this, a failed read leaves an empty procedure, not the old
// one.
template <class TStream> bool ReadProcedure(TStream& Stream, TProcedureInfo& Proc)
{
    QString name;
    uint16_t count = 0;
    if (!ReadField(Stream, name) || !ReadWord(Stream, count)) return false;
    auto params = std::make_unique<TVariableList>();
    for (uint16_t i = 0; i < count; ++i) {
        QString pname;
        uint8_t type = 0;
        if (!ReadField(Stream, pname) || !ReadByte(Stream, type)) return false;
        params->AddVar(pname, type, 0, QString(), nullptr);
    }
    uint8_t returnType = 0;
    QString body;
    if (!ReadByte(Stream, returnType) || !ReadField(Stream, body)) return false;
    Proc.piName = name;
    Proc.piParams = std::move(params);
    Proc.piReturnType = returnType;
    Proc.piMacro = ParseMacroText(body, false);
    return true;
}

} // namespace

bool TProcedureInfo::Read(QIODevice& Stream)
{
    Clear();
    return ReadProcedure(Stream, *this);
}

bool TProcedureInfo::Read(TByteReader& Stream)
{
    Clear();
    return ReadProcedure(Stream, *this);
}

void TProcedureInfo::AssignParams(const TVariableList* List)
{
    // Null removes the list altogether, unlike Clear, so piParams may be null afterwards.
    if (!List) {
        piParams.reset();
        return;
    }
    if (List == piParams.get()) return;
    if (!piParams) piParams = std::make_unique<TVariableList>();
    piParams->Assign(List);
}

void TProcedureInfo::AssignMacro(const TMacroList* List)
{
    if (!List) {
        piMacro.reset();
        return;
    }
    // Assigning the procedure's own macro to itself changes nothing.
    if (List == piMacro.get()) return;
    if (!piMacro) piMacro = std::make_unique<TMacroList>();
    piMacro->Assign(List);
}

// Each call gets its own list with zero and empty values, so nested calls do not share variables.
// A number variable that becomes an object during a call leaves the declared type in piParams as
// it was.
std::unique_ptr<TVariableList> TProcedureInfo::NewCallParameters() const
{
    auto locals = std::make_unique<TVariableList>();
    for (int i = 0; i < ParamCount(); ++i) {
        const TVariableItem* p = piParams->GetItem(i);
        locals->AddVar(p->Name, p->VarType, 0, QString(), nullptr);
    }
    return locals;
}

// ---------------------------------------------------------------------------------------------
// TProcedureList

TProcedureList::TProcedureList() { FList.reserve(10); }
TProcedureList::~TProcedureList() = default;

TProcedureInfo* TProcedureList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    return FList[size_t(Index)].get();
}

// Destroys the procedures, so pointers obtained from GetItem, GetProc or AddProcedure dangle
// afterwards.
void TProcedureList::FreeAll() { FList.clear(); }

void TProcedureList::Add(std::unique_ptr<TProcedureInfo> Proc)
{
    if (Proc) FList.push_back(std::move(Proc));
}

// Compares addresses and never reads Proc, so it can be asked about a procedure that may be gone;
// CallUserFunction does this before each run.
int TProcedureList::IndexOf(const TProcedureInfo* Proc) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == Proc) return int(i);
    return -1;
}

TProcedureInfo* TProcedureList::GetProc(QStringView AName) const
{
    for (const auto& p : FList)
        if (MacroSameText(p->piName, AName)) return p.get();
    return nullptr;
}

TProcedureInfo* TProcedureList::GetFunc(QStringView AName) const
{
    // Subs have return type 0 and are passed over, while GetProc finds both sorts.
    for (const auto& p : FList)
        if (p->piReturnType != 0 && MacroSameText(p->piName, AName)) return p.get();
    return nullptr;
}

bool IsValidProcedureName(QStringView Name)
{
    // A blank is not among these, so a name of several words passes.
    static constexpr char16_t Forbidden[] = u"!#$&*+,-./:;<>?@[]^_{}";
    if (Name.isEmpty()) return false;
    for (QChar c : Name)
        for (char16_t f : std::u16string_view(Forbidden))
            if (c.unicode() == f) return false;
    return true;
}

// "Function Add(a number, b number) : number" is cut from the outside in: the keyword, then the
// type after ":", then the name before "(", then the parameters $a and $b. A failure at any step
// returns null, and the list itself is not changed.
std::unique_ptr<TProcedureInfo> TProcedureList::MakeProcedure(const QString& Declare) const
{
    const QString text = MacroTrim(Declare);
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0) return nullptr;
    const QStringView word = QStringView(text).left(blank);
    uint8_t returnType = 0;
    if (MacroSameText(word, u"function")) returnType = 0xFF;   // decided by the ":" part
    else if (!MacroSameText(word, u"sub")) return nullptr;
    QString rest = MacroTrim(QStringView(text).mid(blank + 1));

    if (returnType != 0) {
        // A function must have this part. A Sub skips the block, so "Sub X : number" keeps the
        // colon in its name and fails the name check.
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0) return nullptr;
        const QString type = MacroTrim(QStringView(rest).mid(colon + 1));
        if (MacroSameText(type, u"string")) returnType = vkString;
        else if (MacroSameText(type, u"number")) returnType = vkNumber;
        else return nullptr;
        rest = MacroTrim(QStringView(rest).left(colon));
    }

    QString name;
    QStringView params;
    const qsizetype open = rest.indexOf(u'(');
    if (open >= 0) {
        if (!rest.endsWith(u')')) return nullptr;
        name = MacroTrim(QStringView(rest).left(open));
        // Leaves out both brackets: in "Add(a number)" open is 3 and the size 13, so 8 characters
        // from position 4 are taken.
        params = QStringView(rest).mid(open + 1, rest.size() - open - 2);
    } else {
        name = rest;
    }
    if (!IsValidProcedureName(name)) return nullptr;
    // Subs and functions share one set of names. This is the only refusal here that gives a
    // message.
    if (GetProc(name)) {
        ReportMacroMessage(QStringLiteral("The procedure name has existed!"));
        return nullptr;
    }

    auto proc = std::make_unique<TProcedureInfo>();
    proc->piName = name;
    proc->piReturnType = returnType;
    QString remaining = params.toString();
    // Each round takes the piece before the first comma: "a number, b string" declares $a and
    // leaves "b string", which is handled after the loop.
    for (qsizetype comma; (comma = remaining.indexOf(u',')) >= 0;) {
        if (!ParseParameterDeclaration(QStringView(remaining).left(comma), *proc->piParams)) return nullptr;
        remaining = MacroTrim(QStringView(remaining).mid(comma + 1));
    }
    remaining = MacroTrim(remaining);
    // An empty rest is accepted, so "Init()" is a procedure without parameters.
    if (!remaining.isEmpty() && !ParseParameterDeclaration(remaining, *proc->piParams)) return nullptr;
    return proc;
}

TProcedureInfo* TProcedureList::AddProcedure(const QString& Declare)
{
    std::unique_ptr<TProcedureInfo> proc = MakeProcedure(Declare);
    if (!proc) return nullptr;
    FList.push_back(std::move(proc));
    // The list owns the procedure; the pointer stays good when FList grows, because only the
    // owning pointers move.
    return FList.back().get();
}

TProcedureInfo* TProcedureList::InsertProcedure(const QString& Declare, int AtIndex)
{
    std::unique_ptr<TProcedureInfo> proc = MakeProcedure(Declare);
    if (!proc) return nullptr;
    // An iterator outside the list would be undefined behaviour. With 3 procedures, -1 inserts at
    // the front and 9 at the end.
    const int at = std::clamp(AtIndex, 0, Count());
    // Taken before the move below, which leaves proc null.
    TProcedureInfo* result = proc.get();
    FList.insert(FList.begin() + at, std::move(proc));
    return result;
}

void TProcedureList::DeleteProc(TProcedureInfo* Proc)
{
    const int index = IndexOf(Proc);
    // Frees the procedure, so Proc must not be used afterwards. A pointer not in the list does
    // nothing.
    if (index >= 0) FList.erase(FList.begin() + index);
}

// Merges by name: a procedure that exists here is overwritten in place, so pointers to it stay
// valid, new ones are appended, and those that Procs lacks are kept.
void TProcedureList::ReplaceProcedures(const TProcedureList* Procs)
{
    if (!Procs || Procs == this) return;
    for (const auto& source : Procs->FList) {
        // The search includes procedures added earlier in this loop, so of two with the same name
        // in Procs the later one wins.
        TProcedureInfo* target = GetProc(source->piName);
        if (!target) {
            auto copy = std::make_unique<TProcedureInfo>();
            target = copy.get();
            FList.push_back(std::move(copy));
        }
        target->piName = source->piName;
        target->piReturnType = source->piReturnType;
        target->AssignParams(source->piParams.get());
        target->AssignMacro(source->piMacro.get());
    }
}

void TProcedureList::Write(TByteWriter& Stream)
{
    // The records follow each other with no count and no end mark; an empty list writes nothing.
    for (const auto& p : FList) p->Write(Stream);
}

bool TProcedureList::Write(QIODevice& Stream)
{
    QByteArray records;
    TByteWriter writer(records);
    Write(writer);
    return WriteBytes(Stream, records.constData(), records.size());
}

} // namespace pimoli
