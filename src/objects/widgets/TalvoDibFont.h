// The bitmap-font object (scene type 40): an invisible object that provides one bitmap font under
// its object name, from a font file, a font package or the font registry.
#pragma once

#include "scene/ObjBase.h"
#include "scene/ObjRef.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TDibFont;

// Everything the object keeps is in the base record's property text, after the base lines:
//   key         value                    read default (value that is not a number)
//   Filename    the file name as stored
//   FontColor   colour text
//   Outline     "1" / "0"
//   OColor      colour text
//   Shadow      "1" / "0"
//   SColor      colour text
//   Kerning     decimal                  0
//   UseSystem   "1" / "0"
//   FontName    family name
//   Size        decimal                  10
//   Bold        "1" / "0"
//   Italic      "1" / "0"
// Nothing is appended after the base record; the path is not stored.
class TXQObjDibFont : public TXQObjBase, public IXQDibFontProviderKind {
public:
    static constexpr uint8_t DibFontStyle = 40;

    TXQObjDibFont(); // inactive, no font
    ~TXQObjDibFont() override;

    // The provided font, borrowed by its users; null while inactive or when nothing was found.
    TDibFont* Font() const { return FFont; }
    bool FromFile() const { return FFromFile; }
    const QString& DataPath() const { return FPath; }
    void SetDataPath(const QString& Value);
    const QString& Filename() const { return FFileName; }
    // A name equal to the current one ignoring case changes nothing; otherwise the font is
    // loaded again and the scene told.
    void SetFilename(const QString& Value);
    TColor FontColor() const { return FFontColor; }
    bool Outline() const { return FOutline; }
    TColor OutlineColor() const { return FOutColor; }
    bool Shadow() const { return FShadow; }
    TColor ShadowColor() const { return FShadColor; }
    int Kerning() const { return FKerning; }
    void SetKerning(int Value);
    bool UseSystem() const { return FUseSystem; }
    void SetUseSystem(bool Value);
    const QString& Fontname() const { return FFontname; }
    void SetFontname(const QString& Value);
    int FontSize() const { return FFontSize; }
    void SetFontSize(int Value);
    bool FontBold() const { return FFontBold; }
    void SetFontBold(bool Value);
    bool FontItalic() const { return FFontItalic; }
    void SetFontItalic(bool Value);

    // The kerning into the loaded font; users call it after activating the object.
    void Update() override;

    // ---- overrides ----
    void SetActive(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetInfo(const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    void BeforePlay() override;
    void DibFontChanged() override {}
    void Activate() override { SetActive(true); }
    TProviderFont ProviderFont() const override;

    // The font file a name finds: its bare name in the scene folder, then in the data folder,
    // then the name itself when it lies inside one of those two folders; in each place the exact
    // name first, else a file whose name differs only in letter case; empty when none exists.
    QString FindFontFile() const;

private:
    void Reload();
    void ReleaseFont();
    void NotifyScene();
    void Restart();

    bool FFromFile = true;
    bool FRestarting = false; // users are told once the restart is done
    TDibFont* FFont = nullptr; // owned when FFromFile, else the registry's
    QString FPath;
    QString FFileName;
    TColor FFontColor = 0;
    bool FOutline = false;
    TColor FOutColor = 0xFFFFFF;
    bool FShadow = false;
    TColor FShadColor = 0;
    int16_t FKerning = 0;
    bool FUseSystem = false;
    QString FFontname = QStringLiteral("Arial");
    int FFontSize = 12;
    bool FFontBold = false;
    bool FFontItalic = false;
};

// A bitmap font a text object borrows: the font object that lends it, kept as a checked reference
// and asked for its font at each use, or the scene's own font. Nothing here outlives its lender.
class TBorrowedDibFont {
public:
    void Reset()
    {
        FLender.Reset();
        FSceneFont = false;
    }
    // Borrows from the bitmap-font object named Name in Scene, switched on; false when there is
    // none. SceneFallback: while the lender has no font, the scene's stands in.
    bool BorrowFrom(TXQScene* Scene, const QString& Name, bool SceneFallback);
    void BorrowSceneFont()
    {
        FLender.Reset();
        FSceneFont = true;
    }
    // The font for this use: none once the lender is gone.
    TDibFont* Get(const TXQScene* Scene) const;
    // The lender's own font, not the scene's.
    TDibFont* Lent(const TXQScene* Scene) const;

private:
    TXQObjRef<TXQObjBase> FLender;
    bool FSceneFont = false;
};

void RegisterDibFontObject();

} // namespace pimoli
