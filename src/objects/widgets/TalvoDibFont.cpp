// The bitmap-font object: settings, property text, script properties and the font loading.
#include "objects/widgets/TalvoDibFont.h"

#include "core/DibFont.h"
#include "scene/Scene.h"
#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QFileInfo>

namespace pimoli {

namespace {

// Keeps the settings of a bitmap-font object and turns them into one loaded font that text objects
// borrow. Reload is the centre: it drops the current font and, while the object is active, gets a
// new one from the font registry or from a file found through the scene's folders. Setters whose
// value decides which font is loaded go through Reload or Restart; colours, outline and shadow are
// just stored and handed out by ProviderFont. FFont and FFromFile belong together, since the flag
// tells ReleaseFont who owns the pointer. TBorrowedDibFont is the users' side: it holds a checked
// reference to the lender and asks for the font at each use.
enum : uint16_t {
    pnFontName = 92, pnBold = 93, pnItalic = 94, pnSize = 96, pnFontColor = 137, pnOutlineColor = 138,
    pnShadowColor = 139, pnFilename = 153, pnShadow = 179, pnOutline = 180, pnPath = 181,
    pnKerning = 250, pnUseSystem = 379,
};

// Name as ResolveScriptFile finds it in Base; when no file has that exact name, a file of the
// same folder whose name differs only in letter case (scenes made elsewhere name files in any
// case), the first in name order that the script folders admit.
QString FindFileAnyCase(const QString& Name, const QString& Base)
{
    if (QString file = ResolveScriptFile(Name, Base); !file.isEmpty()) return file;
    const QString path = ResolveScriptPath(Name, Base);
    // Without a resolved path there is no folder to list.
    if (path.isEmpty()) return {};
    const QFileInfo wanted(path);
    const QString bare = wanted.fileName();
    // A path that ends in a slash has no file name to compare with.
    if (bare.isEmpty()) return {};
    const QDir folder = wanted.dir();
    // With "Title.dfp" asked for and "TITLE.DFP" on a case-sensitive disk, the exact lookup fails
    // and this listing finds the file. A match goes through ResolveScriptFile again, so a listed
    // name is held to the same check as an exact one; if it is refused, the search goes on.
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (entry.compare(bare, Qt::CaseInsensitive) == 0)
            if (QString file = ResolveScriptFile(folder.filePath(entry), Base); !file.isEmpty()) return file;
    return {};
}

} // namespace

TXQObjDibFont::TXQObjDibFont()
{
    FStyle = DibFontStyle;
    FID = -1;
    FDib = nullptr;
    FActive = false;
}

// The font goes first, so users who react to the notice find Font() null instead of a deleted
// font. Unlike Reload, this tells the scene even when no font was loaded.
TXQObjDibFont::~TXQObjDibFont()
{
    ReleaseFont();
    NotifyScene();
}

std::unique_ptr<TXQObjBase> TXQObjDibFont::NewInstance() const { return std::make_unique<TXQObjDibFont>(); }

void TXQObjDibFont::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the style is this class's whatever AObj was.
    FStyle = DibFontStyle;
    FActive = false; // a copy loads its font when a user activates it
    const auto* src = dynamic_cast<const TXQObjDibFont*>(AObj);
    if (!src || src == this) return;
    // FFont is left out: a file font copied as a pointer would be deleted by both objects.
    FPath = src->FPath;
    FFileName = src->FFileName;
    FFontColor = src->FFontColor;
    FOutline = src->FOutline;
    FOutColor = src->FOutColor;
    FShadow = src->FShadow;
    FShadColor = src->FShadColor;
    FKerning = src->FKerning;
    FUseSystem = src->FUseSystem;
    FFontname = src->FFontname;
    FFontSize = src->FFontSize;
    FFontBold = src->FFontBold;
    FFontItalic = src->FFontItalic;
}

bool TXQObjDibFont::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = DibFontStyle;
    // Loaded now: the scene's folders are known while its file is read.
    FActive = false;
    // With FActive just cleared, the equality test in SetActive lets the call through and Reload
    // runs. The object thus ends up active whatever state was stored.
    SetActive(true);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Loading

void TXQObjDibFont::ReleaseFont()
{
    if (FFont) {
        // A file font belongs to this object, a registry font goes back to the registry. When the
        // registry no longer exists, the pointer is merely dropped.
        if (FFromFile)
            delete FFont;
        else if (DibFontManager)
            DibFontManager->DeleteFont(FFont);
    }
    // Nulled so that a second call, such as the destructor's after a switch-off, releases nothing
    // twice.
    FFont = nullptr;
    FFromFile = true;
}

void TXQObjDibFont::NotifyScene()
{
    if (FParent) FParent->DibFontChanged();
}

// The bare name in the scene folder, then in the data folder, then the name itself (relative to
// the scene folder), each exactly or else in any letter case; scenes and scripts give it, so each
// place counts only inside the script folders.
QString TXQObjDibFont::FindFontFile() const
{
    // Names may carry Windows separators: "fonts\Title.dfp" becomes "fonts/Title.dfp", from which
    // QFileInfo takes "Title.dfp" on every platform.
    const QString name = QString(FFileName).replace(u'\\', u'/');
    const QString bare = QFileInfo(name).fileName();
    if (bare.isEmpty() || !FParent) return {};
    for (const QString& folder : {FParent->ScenePath, FParent->DataPath})
        if (!folder.isEmpty())
            if (const QString file = FindFileAnyCase(bare, folder); !file.isEmpty()) return file;
    // Tried last, so a file beside the scene wins over one of the same name in the subfolder the
    // name gives.
    return FindFileAnyCase(name, FParent->ScenePath);
}

void TXQObjDibFont::Reload()
{
    // Noted before the release, because the scene is told only when a font that users may have
    // been drawing with has gone. A first load passes without a notice.
    const bool released = FFont != nullptr;
    ReleaseFont();
    if (FActive) {
        if (FUseSystem) {
            FFont = DibFontManager ? DibFontManager->CreateFont(FFontname, FFontSize, FFontBold, FFontItalic)
                                   : nullptr;
            // Set even when the registry gave null; ReleaseFont tests FFont before it looks at the
            // flag.
            FFromFile = false;
        } else if (const QString file = FindFontFile(); !file.isEmpty()) {
            // Held by a smart pointer until loading has succeeded, so an exception on the way
            // frees the half-loaded font.
            std::unique_ptr<TDibFont> font;
            // A font file of a rejected old form, or one cut short, leaves the object without a
            // font (its users fall back) instead of aborting the scene's load.
            try {
                // The suffix is compared in upper case, so "title.dfp" counts as a package too.
                // FTextID is part of the request, which is why SetInfo loads again when it
                // changes.
                if (QFileInfo(file).suffix().toUpper() == u"DFP") {
                    font = CreateDibFontFromPackage(file, FTextID);
                } else {
                    font = std::make_unique<TDibFont>();
                    // Loading can fail by returning false as well as by throwing; both ways leave
                    // font empty and FFont null.
                    if (!font->LoadFromFile(file)) font.reset();
                }
            } catch (const EDibFontError&) {
                font.reset();
            }
            FFont = font.release();
            FFromFile = true;
            // A file font gets its kerning here; a registry font gets it from Update, which
            // BorrowFrom calls after activating the lender.
            if (FFont) FFont->Kerning = FKerning;
        }
    }
    // During a restart the notice is held back, as Restart sends one itself at the end.
    if (released && !FRestarting) NotifyScene();
}

void TXQObjDibFont::SetActive(bool Value)
{
    // Without this test, each borrower that switches the object on would load the font again and
    // invalidate the pointer others are using.
    if (Value == FActive) return;
    // The base call comes first because Reload reads FActive.
    TXQObjBase::SetActive(Value);
    Reload();
}

void TXQObjDibFont::SetInfo(const QString& Value)
{
    if (Value == FTextID) return;
    FTextID = Value;
    Reload();
}

// An active object whose earlier load found nothing gets another try when play starts. For an
// inactive one Reload has no effect.
void TXQObjDibFont::BeforePlay()
{
    TXQObjBase::BeforePlay();
    if (!FFont) Reload();
}

void TXQObjDibFont::Update()
{
    if (FFont) FFont->Kerning = FKerning;
}

// The pointer in the result is borrowed. It holds until the next Reload or the end of this object,
// so ask again instead of keeping it.
TProviderFont TXQObjDibFont::ProviderFont() const
{
    return {FFont, FFontColor, FOutline, FOutColor, FShadow, FShadColor};
}

// ---------------------------------------------------------------------------------------------
// Settings

// Off and on again with the new setting in place. Users hear of it once, at the end: told while
// the object is off, a label would turn it on again with the old setting.
void TXQObjDibFont::Restart()
{
    FRestarting = true;
    // On an inactive object this call returns at once and the next one loads the font, so a
    // restart leaves the object active in either case.
    SetActive(false);
    SetActive(true);
    FRestarting = false;
    NotifyScene();
}

void TXQObjDibFont::SetFilename(const QString& Value)
{
    // With "title.dfp" stored, "TITLE.DFP" stops here, and the old spelling stays in the property
    // text.
    if (Value.compare(FFileName, Qt::CaseInsensitive) == 0) return;
    FFileName = Value;
    Restart();
}

void TXQObjDibFont::SetDataPath(const QString& Value)
{
    FPath = Value;
    // Empty stays empty; where the separator is a slash, "fonts" becomes "fonts/".
    if (!FPath.isEmpty() && !FPath.endsWith(QDir::separator())) FPath += QDir::separator();
    Restart();
}

void TXQObjDibFont::SetKerning(int Value)
{
    // Limited before the narrowing: 40000 becomes 32767, where a plain cast would wrap to -25536.
    FKerning = int16_t(std::clamp(Value, -32768, 32767));
    Update();
}

void TXQObjDibFont::SetUseSystem(bool Value)
{
    if (Value == FUseSystem) return;
    FUseSystem = Value;
    // The old font still reaches its right owner although FUseSystem has changed already, since
    // ReleaseFont goes by FFromFile, which describes the loaded font.
    Reload();
}

void TXQObjDibFont::SetFontname(const QString& Value)
{
    FFontname = Value;
    // A file font does not depend on family, size or style, so these four setters reload only in
    // system mode. They don't compare with the old value: setting all four in turn loads the font
    // four times while active.
    if (FUseSystem) Reload();
}

void TXQObjDibFont::SetFontSize(int Value)
{
    FFontSize = Value;
    if (FUseSystem) Reload();
}

void TXQObjDibFont::SetFontBold(bool Value)
{
    FFontBold = Value;
    if (FUseSystem) Reload();
}

void TXQObjDibFont::SetFontItalic(bool Value)
{
    FFontItalic = Value;
    if (FUseSystem) Reload();
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjDibFont::GetPropText()
{
    // Each key written here has its branch in SetPropText; a new one needs both, or reading hands
    // it to the base class.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("Filename", FFileName);
    line("FontColor", ColorToPropText(FFontColor));
    line("Outline", PropBoolToText(FOutline));
    line("OColor", ColorToPropText(FOutColor));
    line("Shadow", PropBoolToText(FShadow));
    line("SColor", ColorToPropText(FShadColor));
    line("Kerning", QString::number(FKerning));
    line("UseSystem", PropBoolToText(FUseSystem));
    line("FontName", FFontname);
    line("Size", QString::number(FFontSize));
    line("Bold", PropBoolToText(FFontBold));
    line("Italic", PropBoolToText(FFontItalic));
    return out;
}

// Stores into the fields without the setters, so reading a dozen keys does not load a dozen fonts.
// The values take effect at the next Reload, such as the one ReadFromStream brings about.
void TXQObjDibFont::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Filename")
        FFileName = Value;
    else if (Key == u"FontColor")
        FFontColor = PropTextToColor(Value);
    else if (Key == u"Outline")
        FOutline = PropTextToBool(Value);
    else if (Key == u"OColor")
        FOutColor = PropTextToColor(Value);
    else if (Key == u"Shadow")
        FShadow = PropTextToBool(Value);
    else if (Key == u"SColor")
        FShadColor = PropTextToColor(Value);
    else if (Key == u"Kerning")
        FKerning = int16_t(std::clamp(PropTextToInt(Value, 0), -32768, 32767));
    else if (Key == u"UseSystem")
        FUseSystem = PropTextToBool(Value);
    else if (Key == u"FontName")
        FFontname = Value;
    else if (Key == u"Size")
        FFontSize = PropTextToInt(Value, 10);
    else if (Key == u"Bold")
        FFontBold = PropTextToBool(Value);
    else if (Key == u"Italic")
        FFontItalic = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjDibFont::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnFontName: SetFontname(SValue); break;
    case pnBold: SetFontBold(IValue != 0); break;
    case pnItalic: SetFontItalic(IValue != 0); break;
    case pnSize: SetFontSize(RoundInt(IValue)); break;
    // Colours, outline and shadow are not part of the loaded font, so nothing is reloaded and the
    // scene is not told; they show in the next ProviderFont result.
    case pnFontColor: FFontColor = TColor(RoundInt(IValue)); break;
    case pnOutlineColor: FOutColor = TColor(RoundInt(IValue)); break;
    case pnShadowColor: FShadColor = TColor(RoundInt(IValue)); break;
    case pnFilename: SetFilename(SValue); break;
    case pnShadow: FShadow = IValue != 0; break;
    case pnOutline: FOutline = IValue != 0; break;
    case pnPath: SetDataPath(SValue); break;
    case pnKerning: SetKerning(RoundInt(IValue)); break;
    case pnUseSystem: SetUseSystem(IValue != 0); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjDibFont::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnFontName: SValue = FFontname; return vkString;
    case pnFilename: SValue = FFileName; return vkString;
    case pnPath: SValue = FPath; return vkString;
    case pnBold: Value = FFontBold; break;
    case pnItalic: Value = FFontItalic; break;
    case pnSize: Value = FFontSize; break;
    case pnFontColor: Value = FFontColor; break;
    case pnOutlineColor: Value = FOutColor; break;
    case pnShadowColor: Value = FShadColor; break;
    case pnShadow: Value = FShadow; break;
    case pnOutline: Value = FOutline; break;
    case pnKerning: Value = FKerning; break;
    case pnUseSystem: Value = FUseSystem; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    // Numeric properties end here with the text cleared; the string ones have returned above and
    // leave Value as it was.
    SValue.clear();
    return vkNumber;
}

void TXQObjDibFont::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnPath, pnFilename, pnFontColor, pnOutlineColor, pnShadowColor, pnShadow, pnOutline,
                        pnUseSystem, pnFontName, pnBold, pnItalic, pnSize})
        AddPropertyToList(List, id);
}

void RegisterDibFontObject()
{
    RegisterSceneObjectKind(TXQObjDibFont::DibFontStyle, SceneObjectKindOf<TXQObjDibFont>("TXQObjDibFont", false));
}

// ---------------------------------------------------------------------------------------------
// Borrowed fonts

bool TBorrowedDibFont::BorrowFrom(TXQScene* Scene, const QString& Name, bool SceneFallback)
{
    if (Name.isEmpty() || !Scene) return false;
    TXQObjBase* obj = Scene->GetObjectName(Name);
    auto* lender = dynamic_cast<TXQObjDibFont*>(obj);
    // When no object has the name, lender is null and the test stops before obj is used.
    if (!lender || obj->Style() != TXQObjDibFont::DibFontStyle) return false;
    // May load the font right here. Update follows because a registry font has not had its kerning
    // yet.
    lender->SetActive(true);
    lender->Update();
    // Stored after the checks, so a failed call leaves an earlier loan as it was.
    FLender = obj;
    FSceneFont = SceneFallback;
    return true;
}

TDibFont* TBorrowedDibFont::Lent(const TXQScene* Scene) const
{
    if (!Scene) return nullptr;
    // Resolved at each call, so a lender deleted meanwhile gives null and not a dangling pointer.
    auto* lender = dynamic_cast<TXQObjDibFont*>(Scene->Resolve(FLender));
    return lender ? lender->Font() : nullptr;
}

TDibFont* TBorrowedDibFont::Get(const TXQScene* Scene) const
{
    if (!Scene) return nullptr;
    if (FLender.IsSet()) {
        // A vanished lender gives no font even with the scene fallback on. The fallback serves a
        // lender that exists but has no font, and the case where BorrowSceneFont set no lender at
        // all.
        if (!Scene->Resolve(FLender)) return nullptr;
        if (TDibFont* font = Lent(Scene)) return font;
    }
    return FSceneFont ? Scene->Font : nullptr;
}

} // namespace pimoli
