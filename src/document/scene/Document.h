// The document object (module Talvo.Document, scene type 46): a rectangle of a scene showing a
// formatted document through a hidden document view, rotated about its centre, optionally skewed,
// scrolled by touch, wheel and a linked scroll bar, and driven by scripts.
#pragma once

#include "document/view/DocView.h"
#include "scene/ObjBase.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TDibObject;
class TMacroList;
class TXQObjODF;
class TXQObjScrollbar;

// A template file name from a scene or a script, resolved inside the folders scripts may reach
// (the Data and User folders), else by its bare name in the scene's folder; empty when no file.
QString ResolveTemplatePath(const TXQScene* Scene, const QString& Name);

// Property text, after the base lines:
//   key           value                       read
//   Scrollbar     scroll bar name             as it is
//   UseDibFont    "1" / "0"                   Boolean rule
//   UseTemplate   "1" / "0"                   Boolean rule
//   TemplateFile  file name                   as it is
//   ViewMode      integer                     0 when not a number
//   ColWidth      integer                     200 when not a number
//   ShowLines     "1" / "0"                   Boolean rule
//   LineColor     "$00BBGGRR"                 colour
//   ColSpacing    integer                     2 when not a number
//   Angle         number, two decimals        0
//   Skew          "1" / "0"                   Boolean rule
//   Orient        integer                     0
//   SkewDis       number, two decimals        0
//   ODF           database object name        as it is
//   ODFField      memo field name             as it is
//   RecNo         integer                     0
//   SelColor      colour                      colour
//   HighColor     colour                      colour
// Reading stores the fields only. Custom macros 1 .. 4 ("OnPageCountChanged", "OnPageChanged",
// "OnCreateFont", "OnHyperlink") travel as events 101 .. 104.
class TXQObjDocument : public TXQObjBase {
public:
    static constexpr uint8_t DocumentStyle = 46;

    TXQObjDocument();
    ~TXQObjDocument() override;

    TDocumentView* Document() const { return FDoc.get(); }
    TDibObject* Picture() const { return FDocDib.get(); }

    bool UseDibFont() const { return FUseDibFont; }
    void SetUseDibFont(bool Value);
    bool UseTemplate() const { return FUseTemplate; }
    void SetUseTemplate(bool Value);
    const QString& TemplateFile() const { return FTemplateFile; }
    void SetTemplateFile(const QString& Value);
    uint8_t ViewMode() const { return FViewMode; }
    void SetViewMode(uint8_t Value);
    int ColumnWidth() const { return FFixColWidth; }
    void SetColumnWidth(int Value);
    int ColSpacing() const { return FColSpacing; }
    void SetColSpacing(int Value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    float Angle() const { return FAngle; }
    void SetAngle(float Value);
    bool Skew() const { return FSkew; }
    void SetSkew(bool Value);
    uint8_t SkewOrientation() const { return FSkewOrient; }
    void SetSkewOrientation(uint8_t Value);
    float SkewDistance() const { return FSkewDistance; }
    void SetSkewDistance(float Value);
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& Value);
    const QString& Fieldname() const { return FFieldname; }
    void SetFieldname(const QString& Value) { FFieldname = Value; }
    int RecNo() const { return FRecNo; }
    void SetRecNo(int Value);
    TColor SelectionColor() const { return FSelectColor; }
    void SetSelectionColor(TColor Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value);
    uint32_t HighlightStart() const { return FHighStart; }
    uint32_t HighlightEnd() const { return FHighEnd; }
    void SetHighlightEnd(uint32_t Value);
    float ScaleParagraph() const { return FScalePara; }
    const QString& ScrollbarName() const { return FScrollbarName; }
    void SetScrollbarName(const QString& Value);
    TXQObjScrollbar* Scrollbar() const; // the linked objects while they are in the scene
    TXQObjODF* Database() const;
    bool Swiping() const { return FSwiping; }
    double SwipeDistance() const { return FSwipeDistance; }

    // The template file as the object finds it: the name inside the scripts' folders, else its
    // bare name in the scene's folder; empty when neither exists.
    QString TemplatePath() const;
    void LoadTemplateFile();
    // Each load is false when it loads nothing: no view, no record, buffer or file, or a block the
    // view refuses, which leaves the shown document as it was. A record without a document clears
    // the view and counts as loaded.
    bool LoadRecordDocument();
    bool LoadDataBuffer(int Handle);
    // Loads a document file into the view (demo pages and tools).
    bool LoadDocumentFile(const QString& FileName);
    void RenderDocument();
    void StartSwipe(double VX, double VY);
    void SwipeStep();
    void StopSwipe() { FSwiping = false; }

    // ---- overrides
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void SizeChanged() override;
    void UpdateLocalRect() override;
    void SetVisible(bool Value) override;
    void Draw(TXQDibContext* ADib) override;
    void Action(TXQDibContext* ADib) override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseMove(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    bool DoubleClick(float X, float Y) override;
    void VScroll(int Dy) override;
    void HScroll(int Dx) override;
    void BeforeFree() override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 4; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

private:
    void CreateView();
    // The view at the object's place, at the size of the picture it renders into; none too small.
    void PlaceView();
    void ApplyViewSettings();
    void ApplyViewMode();
    void RecreateDocDib();
    void DrawPlaceholder();
    void BindSounds();
    void LinkScrollbar();
    void UnlinkScrollbar();
    void LinkDatabase();
    QPointF SceneToLocal(float X, float Y) const;
    bool InPlayedScene() const;
    void DocUpdateScrollbar(int aMax, int aPos, bool aVisible);
    void DocCreateFont(TCharFormatHelper& AFormat);
    void DocHyperlink(const THyperTextInfo* Info);
    void RunMacro(int idx);

    std::unique_ptr<TDocumentView> FDoc;
    std::unique_ptr<TDocGestureSource> FGestureSource;
    std::unique_ptr<TDibObject> FDocDib;
    bool FUseDibFont = false;
    bool FUseTemplate = false;
    QString FTemplateFile;
    uint8_t FViewMode = 0;
    int FFixColWidth = 200;
    int FColSpacing = 10;
    bool FShowLines = true;
    TColor FLineColor = 0;
    float FAngle = 0;
    bool FSkew = false;
    uint8_t FSkewOrient = 0;
    float FSkewDistance = 0;
    QString FDatabaseName;
    TXQObjRef<TXQObjODF> FODF;
    QString FFieldname;
    int FRecNo = 0;
    TColor FSelectColor = 0xA05000;
    TColor FHighlightColor = 0x0000FF;
    uint32_t FHighStart = 0;
    uint32_t FHighEnd = 0;
    float FScalePara = 1;
    QString FScrollbarName;
    TXQObjRef<TXQObjScrollbar> FScrollbar;
    int FMaxScroll = 0;
    double FSwipeDistance = 0;
    int FSwipeDirection = 1;
    bool FSwiping = false;
    std::unique_ptr<TMacroList> macroPageCountChange, macroPageChange, macroCreateFont, macroHyperlink;
};

void RegisterDocumentObject();

} // namespace pimoli
