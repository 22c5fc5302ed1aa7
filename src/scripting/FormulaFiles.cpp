// The formula functions over the scene's script handle table (arrays, files, file searches,
// pictures and data read from database memos, buffers the host hands over) and the host's
// answers. Each evaluates its arguments in order and gives its default result at the first one
// that is missing or of the wrong kind.
#include "scripting/FormulaFiles.h"

#include "database/ODFComps.h"
#include "database/ODFProcs.h"

#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/SceneFormulaAdapter.h"
#include "scripting/ScriptPaths.h"

#include <QFileInfo>
#include <mutex>
#include <optional>

namespace pimoli {

using namespace builtin;

namespace {

// The scene the formula runs in; none outside a scene.
TXQScene* SceneOf(const TFormulaCall& C)
{
    // The cast gives null when the formula runs under some other kind of adapter, which callers
    // treat as having no scene.
    auto* adapter = dynamic_cast<TSceneFormulaAdapter*>(C.Scene());
    return adapter ? adapter->Scene() : nullptr;
}

// The script's handles are looked up in the object manager of the scene the formula runs in. Null
// means no scene, and each caller picks its own answer for that.
TXQObjectManager* Handles(const TFormulaCall& C)
{
    TXQScene* scene = SceneOf(C);
    return scene ? scene->ObjectManager() : nullptr;
}

// Argument Index as a number (rounded when Whole) or a text; none when missing or of another kind.
std::optional<double> NumberArg(const TFormulaCall& C, int Index)
{
    // An empty optional means there is no usable argument, which differs from 0: a test such as !h
    // lets a handle or index of 0 through.
    if (Index >= C.Count()) return std::nullopt;
    const TFormulaValue v = C.Arg(Index);
    if (!v.IsNumber()) return std::nullopt;
    return v.Number;
}

// Whole arguments such as handles, indexes and sizes come through here and are rounded, not
// refused, when they have a fraction.
std::optional<int> IntArg(const TFormulaCall& C, int Index)
{
    const std::optional<double> v = NumberArg(C, Index);
    if (!v) return std::nullopt;
    return FormulaRoundInt(*v);
}

// Numbers are not converted to text; a function that accepts both has to fetch the argument
// itself, as FnFileWriteLn does.
std::optional<QString> TextArg(const TFormulaCall& C, int Index)
{
    if (Index >= C.Count()) return std::nullopt;
    const TFormulaValue v = C.Arg(Index);
    if (!v.IsText()) return std::nullopt;
    return v.Text;
}

uint8_t Default(const TFormulaCall& C, double& V) { return FormulaDefaultResult(C.Function(), V); }

// ---- arrays ----

uint8_t FnNewArray(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // The length is evaluated before the scene is looked up, so it is evaluated even when no array
    // can be made.
    const TFormulaValue length = C.Fold();
    TXQObjectManager* m = Handles(C);
    if (!m || !length.IsNumber()) return Number(V, 0);
    const int n = FormulaRoundInt(length.Number);
    // 74 makes a byte array and 75 an integer array. Failures above answer 0, not the function's
    // default result.
    return Number(V, C.Function() == 74 ? m->NewByteArray(n) : m->NewIntArray(n));
}

uint8_t FnArray(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    if (!h) return Default(C, V);
    const std::optional<int> index = IntArg(C, 1);
    if (!index) return Default(C, V);
    TXQObjectManager* m = Handles(C);
    // Without a scene the element reads as 0, whereas a missing or wrong argument gives the
    // default result.
    return Number(V, m ? m->GetArrayValue(*h, *index) : 0);
}

uint8_t FnArrayLen(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    if (!h) return Number(V, 0);
    TXQObjectManager* m = Handles(C);
    // The two failures differ: a handle argument that is not a number gives 0, a formula without a
    // scene gives -1.
    return Number(V, m ? m->GetArrayLength(*h) : -1);
}

// ---- files ----

uint8_t FnFileCreate(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<QString> name = TextArg(C, 0);
    TXQObjectManager* m = Handles(C);
    // The name has been evaluated by now, so its side effects happen even if there is no scene to
    // create the file in.
    if (!name || !m) return Default(C, V);
    return Number(V, m->CreateFile(*name));
}

uint8_t FnFileOpen(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<QString> name = TextArg(C, 0);
    if (!name) return Default(C, V);
    const std::optional<double> writable = NumberArg(C, 1);
    TXQObjectManager* m = Handles(C);
    if (!writable || !m) return Default(C, V);
    // The flag is taken unrounded, so any value other than 0 asks for writing: 0.4 does too,
    // though IntArg would have made it 0.
    return Number(V, m->OpenFile(*name, *writable != 0));
}

uint8_t FnFileClose(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!h || !m) return Default(C, V);
    // The script sees 1 for a closed file and 0 when CloseFile reports failure.
    return Number(V, m->CloseFile(*h) ? 1 : 0);
}

uint8_t FnFilePosition(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!h || !m) return Default(C, V);
    // The position is read before any move, because the answer is the old one: at position 10, a
    // call with 50 returns 10 and then asks for a move to 50. Without a numeric second argument
    // the call only reports. The position stays a double, so it is not limited to the range of an
    // int.
    const double before = m->FilePosition(*h);
    if (const std::optional<double> to = NumberArg(C, 1)) m->FileSetPosition(*h, *to);
    return Number(V, before);
}

uint8_t FnFileRead(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    if (!h) return Default(C, V);
    // The size is evaluated only after the handle has proved to be a number; the same order holds
    // in the other read and write functions.
    const std::optional<int> size = IntArg(C, 1);
    TXQObjectManager* m = Handles(C);
    if (!size || !m) return Default(C, V);
    return Number(V, m->FileReadValue(*h, *size));
}

uint8_t FnFileReadText(const TFormulaCall& C, double& V, QString& St, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    if (!h) return Default(C, V);
    const std::optional<int> count = IntArg(C, 1);
    TXQObjectManager* m = Handles(C);
    if (!count || !m) return Default(C, V);
    // 93 and 94 share this handler: 93 reads through FileReadText, 94 through FileReadUnicodeText
    // with the same handle and count.
    return Text(St, C.Function() == 93 ? m->FileReadText(*h, *count) : m->FileReadUnicodeText(*h, *count));
}

uint8_t FnFileWrite(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    if (!h) return Default(C, V);
    const std::optional<double> value = NumberArg(C, 1);
    if (!value) return Default(C, V);
    const std::optional<int> size = IntArg(C, 2);
    TXQObjectManager* m = Handles(C);
    if (!size || !m) return Default(C, V);
    // The value is passed on as a double, fraction included; only the handle and the size are
    // rounded.
    return Number(V, m->FileWriteValue(*h, *value, *size) ? 1 : 0);
}

uint8_t FnFileWriteText(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    if (!h) return Default(C, V);
    const std::optional<QString> text = TextArg(C, 1);
    if (!text) return Default(C, V);
    const std::optional<int> count = IntArg(C, 2);
    TXQObjectManager* m = Handles(C);
    if (!count || !m) return Default(C, V);
    // The count goes along with the whole text; how the two are matched is left to FileWriteText.
    return Number(V, m->FileWriteText(*h, *text, *count) ? 1 : 0);
}

uint8_t FnFileSize(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!h || !m) return Default(C, V);
    return Number(V, m->FileSize(*h));
}

uint8_t FnFileExists(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<QString> name = TextArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!name || !m) return Default(C, V);
    return Number(V, m->FileExists(*name) ? 1 : 0);
}

uint8_t FnFileReadLn(const TFormulaCall& C, double& V, QString& St, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!h || !m) return Default(C, V);
    // The line comes back through St, so nothing in this answer marks the end of the file;
    // FnFileEof is the function that tells.
    return Text(St, m->FileReadLn(*h));
}

uint8_t FnFileWriteLn(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!h || !m || C.Count() < 2) return Default(C, V);
    // Fetched directly because a number and a text are both welcome. A number is written as a
    // whole number through 64 bits, so 3000000000 keeps its digits although it exceeds a 32-bit
    // int; a value of another kind writes nothing and answers 0.
    const TFormulaValue value = C.Arg(1);
    QString text;
    if (value.IsNumber())
        text = QString::number(FormulaRoundInt64(value.Number));
    else if (value.IsText())
        text = value.Text;
    else
        return Number(V, 0);
    return Number(V, m->FileWriteLn(*h, text) ? 1 : 0);
}

uint8_t FnFileEof(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> h = IntArg(C, 0);
    if (!h) return Default(C, V);
    TXQObjectManager* m = Handles(C);
    // Having no scene counts as the end of the file, so a script that loops until the end stops
    // instead of running on.
    return Number(V, !m || m->IsEndOfFile(*h) ? 1 : 0);
}

uint8_t FnFileDelete(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<QString> name = TextArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!name || !m) return Default(C, V);
    return Number(V, m->FileDelete(*name) ? 1 : 0);
}

uint8_t FnSceneExists(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<QString> name = TextArg(C, 0);
    const TXQScene* scene = SceneOf(C);
    if (!name || !scene) return Default(C, V);
    // The extension comes from the running scene's own file and replaces whatever the name
    // carries. In a scene stored as main.abc, the name part\two.x becomes part/two.x under
    // ScenePath and is then looked for as part/two.abc.
    const QString suffix = QFileInfo(scene->SceneFilename).suffix();
    // The name's own delimiters first, so that a dot in a folder name is no extension.
    QString file = scene->ScenePath + QString(*name).replace(u'\\', u'/');
    const QFileInfo asked(file);
    // completeBaseName drops only what follows the last dot: two.v1.x keeps two.v1, but a name
    // given as two.v1 without an extension is cut to two. If the scene file has no suffix, none is
    // added.
    file = asked.path() + u'/' + asked.completeBaseName() + (suffix.isEmpty() ? QString() : u'.' + suffix);
    const QString path = ResolveScriptPath(file, scene->ScenePath);
    // An empty path from ResolveScriptPath answers 0 before the disk is asked, and a folder of
    // that name does not count as a scene.
    return Number(V, !path.isEmpty() && QFileInfo(path).isFile() ? 1 : 0);
}

// ---- file searches ----

uint8_t FnFileFindFirst(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<QString> pattern = TextArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!pattern || !m) return Default(C, V);
    // The search functions below take the search as their argument 0, and FnFileFindClose ends it.
    return Number(V, m->FileFindFirst(*pattern));
}

uint8_t FnFileFindNext(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> s = IntArg(C, 0);
    if (!s) return Default(C, V);
    TXQObjectManager* m = Handles(C);
    // Without a scene the answer is 0, while an argument that is not a number gives the default
    // result.
    return Number(V, m ? m->FileFindNext(*s) : 0);
}

uint8_t FnFileFindClose(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> s = IntArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!s || !m) return Default(C, V);
    return Number(V, m->FileFindClose(*s));
}

uint8_t FnFileFindInfo(const TFormulaCall& C, double& V, QString& St, TObject*&)
{
    const std::optional<int> s = IntArg(C, 0);
    TXQObjectManager* m = Handles(C);
    if (!s || !m) return Default(C, V);
    // With a single argument this stays 0, which asks for the name.
    int what = 0;
    if (C.Count() >= 2) {
        const std::optional<int> w = IntArg(C, 1);
        // A second argument that is present but not a number answers 0; it does not fall back to
        // the name.
        if (!w) return Number(V, 0);
        what = *w;
    }
    // The kind of result depends on the request: 0 answers with a text in St, every other value
    // with a number in V.
    if (what == 0) return Text(St, m->FileFindGetName(*s));
    return Number(V, m->FileFindGetInfo(*s, what));
}

// ---- database memos ----

// The open database file of a database object given as argument 0, with the field name of
// argument 1; none on wrong arguments or a closed database.
TODFFile* MemoSource(const TFormulaCall& C, int Arguments, QString& Field)
{
    // The callers differ in length: 2 for reading a memo, 3 for loading one into an entry, whose
    // number the caller then fetches from index 2.
    if (C.Count() != Arguments) return nullptr;
    const TFormulaValue obj = C.Arg(0);
    auto* database = obj.IsObject() ? dynamic_cast<IXQDatabaseKind*>(obj.Object) : nullptr;
    // A closed database ends the call before the field name is evaluated.
    if (!database || !database->ComponentOpen()) return nullptr;
    const std::optional<QString> name = TextArg(C, 1);
    if (!name) return nullptr;
    Field = *name;
    return database->DatabaseFile();
}

uint8_t FnGetMemoHandle(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    QString field;
    TODFFile* file = MemoSource(C, 2, field);
    TXQObjectManager* m = Handles(C);
    if (!file || !m) return Default(C, V);
    // 49 reads the memo as a picture, 51 as data; both answer with the number the object manager
    // returns.
    return Number(V, C.Function() == 49 ? m->GetMemoDib(file, field) : m->GetMemoData(file, field));
}

uint8_t FnGetMemoText(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    QString field;
    const TODFFile* file = MemoSource(C, 2, field);
    // No scene is needed here, since the text is returned directly and takes no handle. Wrong
    // arguments and a closed database give an empty text.
    return Text(St, file ? ReadMemoText(file, field) : QString());
}

uint8_t FnLoadMemoDibToEntry(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    QString field;
    TODFFile* file = MemoSource(C, 3, field);
    if (!file) return Default(C, V);
    // The entry number is evaluated only once the database and the field name have been accepted.
    const std::optional<int> entry = IntArg(C, 2);
    TXQScene* scene = SceneOf(C);
    if (!entry || !scene) return Default(C, V);
    return Number(V, scene->LoadDibMemoToEntry(file, field, *entry));
}

// ---- buffers from the host ----

uint8_t FnRequireBuffer(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<int> id = IntArg(C, 0);
    if (!id) return Default(C, V);
    const std::optional<int> data = IntArg(C, 1);
    TXQScene* scene = SceneOf(C);
    if (!data || !scene) return Default(C, V);
    // Both numbers go to the scene unchanged after rounding, and its answer is the function's
    // result.
    return Number(V, scene->RequireBuffer(*id, *data));
}

// ---- host queries ----

uint8_t FnQueryValue(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const std::optional<QString> name = TextArg(C, 0);
    TXQScene* scene = SceneOf(C);
    if (!name || !scene) return Default(C, V);
    return Number(V, scene->QueryValue(*name));
}

uint8_t FnQueryString(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const std::optional<QString> name = TextArg(C, 0);
    TXQScene* scene = SceneOf(C);
    // The answer is still of the text kind, but St is not written here and keeps what the caller
    // put into it. FnQueryValue uses the default result in the same case.
    if (!name || !scene) return vkString;
    return Text(St, scene->QueryString(*name));
}

} // namespace

void RegisterScriptHandleFunctions()
{
    static std::once_flag once;
    // Everything inside runs once per process, however many callers there are. That includes the
    // path check set at the end, which is one setting shared by all scenes.
    std::call_once(once, [] {
        // 49 with 51, 74 with 75 and 93 with 94 share handlers that branch on C.Function(). Each
        // tests for the first number only, so any other number registered for the same handler
        // would take the second branch.
        const std::pair<int, TFormulaFunction> functions[] = {
            {49, FnGetMemoHandle},  {50, FnGetMemoText},  {51, FnGetMemoHandle}, {146, FnLoadMemoDibToEntry},
            {74, FnNewArray},       {75, FnNewArray},      {76, FnArray},          {86, FnArrayLen},
            {88, FnFileCreate},     {89, FnFileOpen},      {90, FnFileClose},      {91, FnFilePosition},
            {92, FnFileRead},       {93, FnFileReadText},  {94, FnFileReadText},   {95, FnFileWrite},
            {96, FnFileWriteText},  {97, FnFileSize},      {98, FnFileExists},     {99, FnFileReadLn},
            {100, FnFileWriteLn},   {101, FnFileEof},      {102, FnFileFindFirst}, {103, FnFileFindNext},
            {104, FnFileFindClose}, {105, FnFileFindInfo}, {144, FnFileDelete},    {151, FnSceneExists},
            {137, FnRequireBuffer}, {142, FnQueryValue},    {143, FnQueryString},
        };
        for (const auto& [number, function] : functions) RegisterFormulaFunction(number, function);
        // The database writers scripts reach (indexes, filters, copies, archives, memo files)
        // keep to the same folders as the script's own files.
        SetODFPathCheck([](const QString& Path) { return InsideScriptFolders(Path); });
    });
}

} // namespace pimoli
