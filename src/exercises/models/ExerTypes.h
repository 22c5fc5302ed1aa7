// Answer cells of exercise models: single-line and multi-line text, check and option boxes and
// choice lists, painted on the model's canvas, and the list that owns them and routes input.
#pragma once

#include "canvas/DibCanvas.h"
#include "core/GeneralTypes.h"
#include "exercises/models/GenResources.h"
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;
class TExerciseCommonEdit;

// An item region of an exercise page as stored: four signed 32-bit integers in page coordinates,
// Right and Bottom outside the region.
struct TExerRegion {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Widened before subtracting, because the extent of two 32-bit edges may not fit in 32 bits:
    // Left -1 and Right 2147483647 give 2147483648.
    int64_t Width() const { return int64_t(Right) - Left; }
    int64_t Height() const { return int64_t(Bottom) - Top; }
    QRectF ToRectF() const { return QRectF(Left, Top, double(Right) - Left, double(Bottom) - Top); }
    // Half-open, unlike QRectF::contains: with Left 0 and Right 10, x = 9.9 is inside and x = 10
    // is not. A region whose edges coincide or are reversed contains no point.
    bool Contains(double X, double Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool operator==(const TExerRegion&) const = default;
};

// A tracking region was tapped (trackers and complex pages): Sender the object, ARect the
// region, ID its text.
using TTrackerTrackingEvent = std::function<void(TObject* Sender, const TExerRegion& ARect, const QString& ID)>;

// exNormal is editable, exAnswered shows a revealed answer, and exWrong marks a failed check. A
// right answer returns to exNormal and differs from an unchecked cell only by being read-only.
enum class TExerciseStatus : uint8_t { exNormal = 0, exAnswered = 1, exWrong = 2 };
// The mode decides both how a tap changes the value and how Check compares it with the expected
// one.
enum class TExerciseCheckMode : uint8_t { cmNormal = 0, cmOption = 1, cmThreeState = 2 };

using TExerciseEditDeleteControlEvent = std::function<void(TObject* Sender, TExerciseCommonEdit* Item)>;

// Geometry is in the model's content coordinates (scrolling not applied); drawing subtracts the
// model's origin. A cell never owns its live control.
class TExerciseCommonEdit : public TObject {
public:
    explicit TExerciseCommonEdit(const QRectF& ARegion);
    ~TExerciseCommonEdit() override = default;
    TExerciseCommonEdit(const TExerciseCommonEdit&) = delete;
    TExerciseCommonEdit& operator=(const TExerciseCommonEdit&) = delete;

    // Called after the text or the current colour has really changed; the base does nothing with
    // it.
    virtual void ContentChanged() {}
    // Changes only the number, not the behaviour of the class. The list reads it: 1 permits a
    // control on a read-only cell, 3 marks candidates for group clearing.
    virtual void SetStyle(uint8_t Value) { FStyle = Value; }
    virtual void SetStatus(TExerciseStatus Value);
    // The meaning depends on the kind: backslash-separated alternatives for text, a number for
    // boxes, one exact item for choice lists. Setting it does not check the cell again.
    virtual void SetAnswer(const QString& Value) { FAnswer = Value; }
    virtual void SetText(const QString& Value);
    // Besides input, the flag decides whose text wins when a control closes: the control's for an
    // editable cell, the cell's own for a read-only one.
    virtual void SetReadOnly(bool Value) { FReadOnly = Value; }
    virtual void SetColor(TColor Value);
    virtual void DoAnswer();
    // Returns whether the cell is right and leaves it read-only either way; Reset makes it
    // editable again.
    virtual bool Check();
    virtual void Reset();
    virtual void DrawContent(TDibCanvas& Canvas, QPointF AOrigin);
    // A true result claims the event, and the list then asks no further cells.
    virtual bool MouseDown(Qt::KeyboardModifiers Shift, float X, float Y);
    virtual bool MouseMove(Qt::KeyboardModifiers Shift, float X, float Y);
    virtual bool MouseUp(Qt::KeyboardModifiers Shift, float X, float Y);
    // The control is going away: its text becomes the cell's (without SetText), unless the cell
    // is read-only.
    virtual void ControlDestroying(IDibCanvasControl* AControl);
    // Overridden where text can overflow the region; true keeps a read-only cell open to taps.
    virtual bool NeedScrolling() const { return false; }

    void DestroyControl();
    // Pushes the cell's text into the control without comparing, which a newly created control
    // needs.
    void UpdateControlText();
    void Repaint();

    const QRectF& Region() const { return FRegion; }
    // Only stores the rectangle; no repaint is requested and a live control is not told.
    void SetRegion(const QRectF& Value) { FRegion = Value; }
    TColor NormalColor() const { return FNormalColor; }
    // Takes effect the next time the status becomes exNormal; the colour in use does not change
    // here. The answer and wrong colours work the same way with their own statuses.
    void SetNormalColor(TColor Value) { FNormalColor = Value; }
    TColor AnswerColor() const { return FAnswerColor; }
    void SetAnswerColor(TColor Value) { FAnswerColor = Value; }
    TColor WrongColor() const { return FWrongColor; }
    void SetWrongColor(TColor Value) { FWrongColor = Value; }
    uint8_t Style() const { return FStyle; }
    TExerciseStatus Status() const { return FStatus; }
    const QString& Answer() const { return FAnswer; }
    TColor Color() const { return FCurrentColor; }
    bool ReadOnly() const { return FReadOnly; }
    uint8_t Mark() const { return FMark; }
    // When false, the list does not make the cell current after a tap.
    bool RequireControl() const { return FRequireControl; }
    bool Visible() const { return FVisible; }
    // The list skips hidden cells when routing the pointer. No repaint is requested here.
    void SetVisible(bool Value) { FVisible = Value; }
    TTextAlign Alignment() const { return FAlign; }
    void SetAlignment(TTextAlign Value) { FAlign = Value; }
    TObject* Control() const { return FControl; }
    // Stores the pointer only. TExerciseEditList::SetCurrent sets it to null after the host's
    // removal event, so the cell does not keep a dangling pointer.
    void SetControl(TObject* Value) { FControl = Value; }
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    const QString& Text() const { return FCurrentText; }
    // Measured while painting, so it is 0 before the first paint and can lag behind a changed
    // text.
    float TextWidth() const { return FTextWidth; }
    bool UseFormatText() const { return FUseFormatText; }
    void SetUseFormatText(bool Value) { FUseFormatText = Value; }

    TNotifyEvent OnClick;
    TNotifyEvent OnRepaint;

protected:
    bool HitTest(float X, float Y) const;
    // Checks the text against the answer alternatives (text kinds).
    bool CheckText();
    void AnswerText();
    void ResetText();
    // Null both when no control is attached and when the object does not implement the interface,
    // so each user tests the result.
    IDibCanvasControl* CanvasControl() const { return dynamic_cast<IDibCanvasControl*>(FControl); }

    TExerciseStatus FStatus = TExerciseStatus::exNormal;
    uint8_t FStyle = 1;
    bool FReadOnly = false;
    // While an editable cell has a live control this can be behind what was typed; the text is
    // brought back when the control closes.
    QString FCurrentText;
    QString FAnswer;
    // 1 until the answer is revealed, then 0 until Reset. A failed check does not change it.
    uint8_t FMark = 1;
    TColor FNormalColor = 0x02945000;
    TColor FAnswerColor = 0x028000A6;
    TColor FWrongColor = 0x020000D0;
    // Starts equal to FNormalColor, so that a new cell has the colour of its exNormal status
    // without a SetStatus call.
    TColor FCurrentColor = 0x02945000;
    QRectF FRegion;
    TTextAlign FAlign = TTextAlign::Leading;
    bool FVisible = true;
    int FTag = 0;
    // Held as a plain TObject and not owned; text is exchanged only through CanvasControl.
    TObject* FControl = nullptr;
    bool FRequireControl = true;
    float FTextWidth = 0;
    bool FUseFormatText = false;
};

// Single-line text cell (style 1).
class TExerciseEdit : public TExerciseCommonEdit {
public:
    explicit TExerciseEdit(const QRectF& ARegion);
    void DrawContent(TDibCanvas& Canvas, QPointF AOrigin) override;
    // Compares the last painted width with the region: 120 in a region of 100 overflows, 100 in
    // 100 does not.
    bool NeedScrolling() const override { return FTextWidth > FRegion.width(); }

    bool DrawDots() const { return FDrawDots; }
    void SetDrawDots(bool Value) { FDrawDots = Value; }
    TColor DotColor() const { return FDotColor; }
    void SetDotColor(TColor Value) { FDotColor = Value; }
    bool OneChar() const { return FOneChar; }
    void SetOneChar(bool Value) { FOneChar = Value; }

private:
    bool FDrawDots = false;
    TColor FDotColor = 12486196;
    // Limits painting to the first character; the stored text and its check are not shortened.
    bool FOneChar = false;
};

// Multi-line text cell (style 2).
class TExerciseMultilineEdit : public TExerciseCommonEdit {
public:
    explicit TExerciseMultilineEdit(const QRectF& ARegion);
    void DrawContent(TDibCanvas& Canvas, QPointF AOrigin) override;
    int LineHeightPts() const { return FLineHeightPts; }
    void SetLineHeightPts(int Value) { FLineHeightPts = Value; }

private:
    int FLineHeightPts = 0;
};

// Check or option box (style 3). Its answer is the expected value as a number.
class TExerciseCheck : public TExerciseCommonEdit {
public:
    explicit TExerciseCheck(const QRectF& ARegion);
    void DoAnswer() override;
    bool Check() override;
    void Reset() override;
    void DrawContent(TDibCanvas& Canvas, QPointF AOrigin) override;
    bool MouseDown(Qt::KeyboardModifiers Shift, float X, float Y) override;

    uint8_t CheckValue() const { return FCheck; }
    // Sets the value alone: neither the repair box nor the screen is updated.
    void SetCheckValue(uint8_t Value) { FCheck = Value; }
    TExerciseCheckMode Mode() const { return FMode; }
    void SetMode(TExerciseCheckMode Value) { FMode = Value; }
    int GroupID() const { return FGroupID; }
    // Options with equal numbers exclude each other. The default is 0, so options left at it form
    // one group.
    void SetGroupID(int Value) { FGroupID = Value; }
    TDEXImage* CheckBitmap() const { return FCheckBitmap; }
    // The box does not delete the bitmap, so it must outlive the painting. With a null or empty
    // one the box paints nothing.
    void SetCheckBitmap(TDEXImage* Value) { FCheckBitmap = Value; }
    int ExpectedValue() const;

    TExerciseEdit* RepairBox = nullptr; // shown while the box holds a cross; not owned

private:
    void UpdateRepairBox();

    // 0 is unset, 1 ticked and 2 crossed. The value is also the frame number, except for an option
    // holding 2.
    uint8_t FCheck = 0;
    TExerciseCheckMode FMode = TExerciseCheckMode::cmNormal;
    int FGroupID = 0;
    TDEXImage* FCheckBitmap = nullptr;
};

// Choice list (style 5).
class TExerciseList : public TExerciseCommonEdit {
public:
    explicit TExerciseList(const QRectF& ARegion);
    // The answer comes from the marked item in the same string. Without a mark the former answer
    // stays, which is "0" in a new list.
    void SetItemText(const QString& Value);
    void DoAnswer() override;
    bool Check() override;
    void DrawContent(TDibCanvas& Canvas, QPointF AOrigin) override;
    const QStringList& Items() const { return FItems; }
    // Changing the items here leaves the answer as it is, even when the item it names is removed.
    QStringList& Items() { return FItems; }

private:
    QStringList FItems;
};

// The cells of one model, in insertion order; owns them.
class TExerciseEditList : public TObject {
public:
    TExerciseEditList() = default;
    ~TExerciseEditList() override; // frees the cells without events
    TExerciseEditList(const TExerciseEditList&) = delete;
    TExerciseEditList& operator=(const TExerciseEditList&) = delete;

    int Count() const { return int(FList.size()); }
    TExerciseCommonEdit* ActiveItem() const { return FCurrentItem; }
    // Stays set after the release, until the next press or Clear.
    TExerciseCommonEdit* MouseDownItem() const { return FMouseDownItem; }

    TExerciseCommonEdit* Add(std::unique_ptr<TExerciseCommonEdit> Item);
    void Clear();
    TExerciseCommonEdit* GetItems(int Index) const;
    void DrawContent(TDibCanvas& Canvas, QPointF AOrigin);
    void SetCurrent(TExerciseCommonEdit* Value);
    bool MouseDown(Qt::KeyboardModifiers Shift, float X, float Y);
    bool MouseMove(Qt::KeyboardModifiers Shift, float X, float Y);
    bool MouseUp(Qt::KeyboardModifiers Shift, float X, float Y);
    // Also the way to bring typed text back into the cell before reading it.
    void DestroyCurrentControl() { SetCurrent(nullptr); }
    bool DoHint();

    // The handler creates the control and attaches it to the item with SetControl; the list fills
    // in the text right after it returns.
    TExerciseEditDeleteControlEvent OnCreateControl;
    // Clear raises this for cells without a control as well, so a handler must accept those.
    TExerciseEditDeleteControlEvent OnDeleteControl;
    TNotifyEvent OnRepaint;

private:
    void ItemClick(TObject* Sender);
    void ItemRepaint(TObject* Sender);

    // Held by pointer so that a cell's address survives growth of the vector; FMouseDownItem and
    // FCurrentItem point at these cells.
    std::vector<std::unique_ptr<TExerciseCommonEdit>> FList;
    TExerciseCommonEdit* FMouseDownItem = nullptr;
    TExerciseCommonEdit* FCurrentItem = nullptr;
    // Set only when a cell accepted the press; without it MouseUp ignores the release.
    bool FMouseDowned = false;
};

} // namespace pimoli
