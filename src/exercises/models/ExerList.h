// The list model: a scrollable, numbered list in rows or columns, each row (or column) rendered
// once into a cached picture, with a current item, selection flags, sort and prefix search.
#pragma once

#include "core/CheckedRef.h"
#include "exercises/models/ExerciseModel.h"
#include "exercises/models/GenResources.h"
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;
class TKQZListModel;

// Colour meaning "none" (row background) or "the list's text colour" (row text).
inline constexpr TColor clListDefault = TColor(0xFFFFFFFF);

// The fields of an item; all but Index and Enabled move when items are swapped or copied.
struct TKQZListItemRec {
    int32_t Index = 0;
    QString Content;
    int32_t Data = 0;
    TObject* ObjectData = nullptr;
    int32_t y = 0;
    int32_t Height = 0;
    int32_t TextHeight = 0;
    int32_t Number = 0;
    int32_t Indent = 0;
    TColor Color = clListDefault;
    TColor TextColor = clListDefault;
    bool Enabled = false;
    int32_t TrailIconIndex = -1;
};

// One entry; "---" as its text makes a separator row. Layout fields are written by the layout.
class TKQZListItem : public TObject, public TKQZListItemRec, public TSerialed {
public:
    const QImage* Bitmap() const { return FBitmap.get(); }
    bool Selected() const { return FSelected; }
    void SetSelected(bool Value);
    void ClearCache() { FBitmap.reset(); }
    // Copies the stored fields and drops the selection silently; Enabled, x and Index stay.
    void Assign(const TKQZListItem& p) { AssignFrom(p.GetStructure()); }
    void AssignFrom(const TKQZListItemRec& rec);
    TKQZListItemRec GetStructure() const { return *this; }
    // Renders the row cache through the model's drawing canvas; an empty cache on any failure.
    void RedrawItem(TKQZListModel& AModel);

    TNotifyEvent OnSelectedChanged;
    int32_t x = 0;

private:
    std::unique_ptr<QImage> FBitmap;
    bool FSelected = false;
};

// One column of the column layout and its cached picture. endIndex may be startIndex - 1.
class TKQZListColumnInfo : public TObject {
public:
    TKQZListColumnInfo(int32_t AStart, int32_t AEnd, int32_t APos) : startIndex(AStart), endIndex(AEnd), position(APos) {}
    const QImage* Bitmap() const { return FBitmap.get(); }
    void BuildContent(TKQZListModel& AModel);
    void Draw(QPainter& ACanvas, const QRectF& ADest, float AOpacity) const;
    void ClearBitmap() { FBitmap.reset(); }
    // Re-renders item p inside the column picture (only when the picture exists).
    void RedrawItem(TKQZListModel& AModel, TKQZListItem& p);

    int32_t startIndex;
    int32_t endIndex;
    int32_t position;

private:
    std::unique_ptr<QImage> FBitmap;
};

using TKQZListDrawItem =
    std::function<void(TObject* Sender, TDibCanvas& ACanvas, int32_t Index, TKQZListItem& p, bool ASelected)>;
using TKQZListDrawNumber = std::function<void(TObject* Sender, TDibCanvas& ACanvas, TKQZListItem& p, bool& handled)>;
using TKQZMeasureItem = std::function<void(TObject* Sender, int32_t Index, TKQZListItem& p, int32_t& h)>;
using TKQZListSortProc = std::function<int(const QString& A, const QString& B)>;

// Sizes are logical pixels; the content position of a row is (x, y). Layout runs only in
// UpdateControl; additions while EnableUpdated is off stay unmeasured until the next one.
class TKQZListModel : public TExerciseModel {
public:
    explicit TKQZListModel(const QRectF& ARegion);
    ~TKQZListModel() override;

    // ---- virtual operations the kinds override ----
    virtual void DrawItem(TDibCanvas& ACanvas, int32_t Index, TKQZListItem& p, bool ASelected);
    virtual void Renumbering();
    virtual void DrawNumber(TDibCanvas& ACanvas, TKQZListItem& item);
    // Shift extends, Control or Meta (the command key) adds to the selection.
    virtual void DoTapped(Qt::KeyboardModifiers Shift, float X, float Y);

    void SetOrigin(QPointF Value) override;
    void FontChanged() override;
    void PrepareContext() override;
    void UpdateScrollbar() override;
    void DrawControl(TDibCanvas&) override {}
    void ClearCaches() override;
    int GetExerciseHeight() override { return FMaxHeight; }
    void UpdateControl() override;

    // ---- items (0-based; reads out of range give empty values, writes do nothing) ----
    TKQZListItem* AddItem(const QString& st, bool AUpdate);
    TKQZListItem* InsertItem(const QString& st, int32_t AtIndex, bool AUpdate); // nil outside 0..Count
    TKQZListItem* AddItemData(const QString& st, int32_t AData);
    TKQZListItem* AddItemObject(const QString& st, TObject* AObj);
    TKQZListItem* InsertItemData(const QString& st, int32_t AData, int32_t AtIndex);
    TKQZListItem* InsertItemObject(const QString& st, TObject* AObject, int32_t AtIndex);
    void MoveItem(int32_t CurIndex, int32_t NewIndex); // nothing unless both are 0..Count-1
    void DeleteItem(int32_t Idx);
    void Clear();
    TKQZListItem* GetListItem(int32_t Index) const;
    QString GetItem(int32_t Index) const;
    void SetItem(int32_t Index, const QString& Value);
    int32_t GetItemData(int32_t Index) const;
    void SetItemData(int32_t Index, int32_t Value);
    TObject* GetItemObject(int32_t Index) const;
    void SetItemObject(int32_t Index, TObject* Value);
    QString Text() const;
    void SetText(const QString& Value);
    int32_t Count() const { return int32_t(FList.size()); }

    // ---- selection and current item ----
    int32_t ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int32_t Value) { SetItemIndex(Value, false, false); }
    void SetItemIndex(int32_t Value, bool IsShift, bool IsCtrl);
    bool GetSelected(int32_t Index) const;
    void SetSelected(int32_t Index, bool Value);
    void ClearSelection();
    int32_t SelCount() const;
    void MoveUpItem();
    void MoveDownItem();
    void MoveHomeItem();
    void MoveEndItem();
    void ItemSelectionChanged(TKQZListItem& p);

    // ---- geometry and scrolling ----
    QRectF GetItemRect(int32_t Index) const;
    int32_t GetItemAt(float x, float y) const;
    void SetOrgX(float Value);
    void SetOrgY(float Value);
    bool ChangeOrigin(int32_t Delta);

    // ---- search and order ----
    int32_t IndexOf(const QString& st) const;
    int32_t SeekNear(const QString& wst) const;
    int32_t ScrollSeekNear(const QString& wst);
    void Sort(const TKQZListSortProc& Proc);
    void AutoSort();

    // ---- painting from the caches ----
    // pt: the list's top-left on ACanvas in logical units; SubScale: logical units to pixels.
    void PaintContent(QPainter& ACanvas, QPointF pt, float AOpacity, float SubScale);

    // ---- properties ----
    int32_t ColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(int32_t Value);
    int32_t ColumnSpacing() const { return FColumSpacing; }
    void SetColumnSpacing(int32_t Value);
    bool ColumnLines() const { return FColumnLines; }
    void SetColumnLines(bool Value);
    int32_t ColumnCount() const { return FColumnWidth == 0 ? 1 : int32_t(FColumns.size()); }
    const TKQZListColumnInfo* Column(int32_t Index) const;
    int32_t Indent() const { return FIndent; }
    void SetIndent(int32_t Value);
    bool ShowNumber() const { return FShowNumber; }
    void SetShowNumber(bool Value);
    TColor NumberColor() const { return FNumColor; }
    void SetNumberColor(TColor Value);
    TColor HighNumberColor() const { return FHighNumColor; }
    void SetHighNumberColor(TColor Value) { FHighNumColor = Value; }
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    TColor HighTextColor() const { return FHighTextColor; }
    void SetHighTextColor(TColor Value);
    TColor HighlightBarColor() const { return FBarColor; }
    void SetHighlightBarColor(TColor Value) { FBarColor = Value; }
    TColor SpecialMColor() const { return FMColor; }
    void SetSpecialMColor(TColor Value) { FMColor = Value; }
    TColor SpecialNColor() const { return FNColor; }
    void SetSpecialNColor(TColor Value) { FNColor = Value; }
    TColor SpecialMHighColor() const { return FMHColor; }
    void SetSpecialMHighColor(TColor Value) { FMHColor = Value; }
    TColor SpecialNHighColor() const { return FNHColor; }
    void SetSpecialNHighColor(TColor Value) { FNHColor = Value; }
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    bool AutoLineHeight() const { return FAutoLineHeight; }
    void SetAutoLineHeight(bool Value) { FAutoLineHeight = Value; }
    bool MultiSelect() const { return FMultipleSelect; }
    void SetMultiSelect(bool Value) { FMultipleSelect = Value; }
    bool UseSpecText() const { return FUseSpecText; }
    void SetUseSpecText(bool Value) { FUseSpecText = Value; }
    int32_t MaxHeight() const { return FMaxHeight; }
    int32_t MaxWidth() const { return FMaxWidth; }
    int32_t MinimumHeight() const { return FMinimumHeight; }
    void SetMinimumHeight(int32_t Value);
    bool AutoNumbering() const { return FAutoNumbering; }
    void SetAutoNumbering(bool Value) { FAutoNumbering = Value; }
    int32_t TopSpacing() const { return FTopSpacing; }
    void SetTopSpacing(int32_t Value);
    int32_t BottomSpacing() const { return FBottomSpacing; }
    void SetBottomSpacing(int32_t Value);
    int32_t ItemSpacing() const { return FItemSpacing; }
    void SetItemSpacing(int32_t Value) { FItemSpacing = Value; }
    float DisableOpacity() const { return FDisableOpacity; }
    void SetDisableOpacity(float Value) { FDisableOpacity = Value; }
    const TDEXImage* Icons() const { return FIcons; }
    void SetIcons(const TDEXImage* Value) { FIcons = Value; }
    const TDEXImage* TrailIcons() const { return FTrailIcons; }
    void SetTrailIcons(const TDEXImage* Value) { FTrailIcons = Value; }
    int32_t IconMargin() const { return FIconMargin; }
    void SetIconMargin(int32_t Value) { FIconMargin = Value; }
    TTextAlign TextAlignment() const { return FAlignment; }
    void SetTextAlignment(TTextAlign Value);
    bool EnableUpdated() const { return FListUpdated; }
    void SetEnableUpdated(bool Value);
    bool SpecialDrawing() const { return FSpecial; }
    float ItemWidth() const { return FColumnWidth != 0 ? float(FColumnWidth) : Width(); }
    TObject* Parent() const { return FParent; }
    void SetParent(TObject* Value) { FParent = Value; }

    TKQZListDrawItem OnDrawItem;
    TKQZListDrawNumber OnDrawNumber;
    TKQZMeasureItem OnMeasureItem;
    TNotifyEvent OnChanged;       // the list's own, beside the base's of the same name
    TNotifyEvent OnColumnChanged;

protected:
    friend class TKQZListItem;
    friend class TKQZListColumnInfo;

    void BindItem(TKQZListItem& p);
    void MeasureItem(TKQZListItem& p);
    void LayoutRows();
    void LayoutColumns();
    void ClearColumns() { FColumns.clear(); }
    void DeselectAll();
    void SelectRange(int32_t a, int32_t b);
    void ExtendSelection(int32_t Value, bool IsShift, bool IsCtrl);
    void ScrollIntoView(int32_t Value);
    void QuickSortItems(const TKQZListSortProc& Proc, int32_t L, int32_t R);
    void SwapItems(int32_t i, int32_t j); // 1-based positions
    void PaintRows(QPainter& ACanvas, QPointF pt, float AOpacity, float SubScale);
    void PaintColumns(QPainter& ACanvas, QPointF pt, float AOpacity);
    // Draws p through OnDrawItem or DrawItem on ACanvas, which the caller has prepared.
    void RenderItem(TDibCanvas& ACanvas, TKQZListItem& p);
    int32_t TextTopOf(TKQZListItem& p);
    void SetSpecial(bool Value) { FSpecial = Value; }
    // Whether the host control has the keyboard focus; a model has no control of its own.
    virtual bool IsOwnerFocused() const { return false; }

    int32_t FColumnWidth = 0;
    std::vector<std::unique_ptr<TKQZListColumnInfo>> FColumns;
    int32_t FColumSpacing = 8;
    bool FColumnLines = true;
    int32_t FIndent = 30;
    bool FShowNumber = true;
    TColor FNumColor = 0x00000080;
    TColor FHighNumColor = 0x00FFFFFF;
    TColor FLineColor = 15915696;
    TColor FHighTextColor = 0x00FFFFFF;
    TColor FBarColor = 0x00CB6C00;
    TColor FMColor = 0x000036C2;
    TColor FNColor = 0x009400BE;
    TColor FMHColor = 0x00B2FCFF;
    TColor FNHColor = 0x0000FF8B;
    int32_t FItemIndex = -1;
    bool FShowLines = true;
    bool FAutoLineHeight = true;
    bool FMultipleSelect = false;
    bool FUseSpecText = false;
    int32_t FMaxHeight = 0;
    int32_t FMaxWidth = 0;
    int32_t FMinimumHeight = 44;
    bool FAutoNumbering = true;
    int32_t FTopSpacing = 0;
    int32_t FBottomSpacing = 0;
    int32_t FItemSpacing = 0;
    float FDisableOpacity = 1.0f;
    const TDEXImage* FIcons = nullptr;
    const TDEXImage* FTrailIcons = nullptr;
    int32_t FIconMargin = 4;
    TTextAlign FAlignment = TTextAlign::Leading;
    bool FListUpdated = false;
    std::vector<std::unique_ptr<TKQZListItem>> FList;
    bool FSpecial = false;
    TObject* FParent = nullptr;
};

} // namespace pimoli
