// The on-screen keyboard (module FMX.KQZKeyboard): a frame that slides up from the bottom of the
// active window and types into the widget that holds the keyboard focus, with accent rows for
// every Vietnamese vowel and tone and the letter đ, pages of digits and symbols, a number pad and
// a phone pad. The module routines at the end are the only way the rest of the program drives it.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/VirtualKeyboardForm.h"

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <cstdint>
#include <vector>

class QLineEdit;
class QTimer;
class QVariantAnimation;

namespace pimoli {

enum class TReturnKeyType : uint8_t { Default, Done, Go, Next, Search, Send };

// One key. Tag 32 types a space, 13 Enter, 8 backspace; any other key types the first character
// of its caption. Keys never take the focus.
class TKQZKey : public QToolButton {
public:
    TKQZKey(QWidget* AParent, const QString& Caption, int ATag = 0);
    int Tag = 0;
};

class TKQZKeyboardControl : public QFrame, public TObject {
public:
    // Kinds as FCurrentType keeps them.
    static constexpr int ktNone = -1, ktNormal = 0, ktNumbers = 1, ktPhone = 2;
    static constexpr int PhoneWidth = 321;
    static constexpr int PhoneHeight = 196;
    static constexpr int SlideTime = 200; // ms
    static constexpr int FollowInterval = 1000; // ms

    TKQZKeyboardControl();
    ~TKQZKeyboardControl() override;

    void ShowNormalKeyboard();
    void ShowNumbersKeyboard();
    void ShowPhoneKeyboard();
    void HideKeyboard();
    // Shown and not sliding out.
    bool IsVisible() const;
    void SetColor(TAlphaColor AColor);
    void SetABCType(bool AEmail);
    void SetReturnKeyType(TReturnKeyType Value);
    // The frame's rectangle on the screen; empty without an active window.
    QRect ScreenRect() const;
    // The active window hears the current state again.
    void NotifyState();

    // ---- what the keys do (bound to the keys' clicks) ----
    void keyQClick(TKQZKey* Key);
    void ExtentKeyClicked(TKQZKey* Key);
    void MovingKeyClicked(TKQZKey* Key);
    void keyShiftMouseUp();
    void keyHideExtendClick();
    void keyShowABCClick();
    void keyShowNumbersClick();
    void keyShowSymbolsClick();
    void Timer1Timer();

    // ---- state and parts ----
    int CurrentType() const { return FCurrentType; }
    int ButtonHeight() const { return FButtonHeight; }
    int VSpace() const { return FVSpace; }
    float Scale() const { return FScale; }
    bool HidingAnimation() const { return FHidingAnimation; }
    TAlphaColor Color() const { return FColor; }
    TReturnKeyType ReturnKeyType() const { return FReturnKeyType; }
    bool ShiftDown() const;
    // The page that shows: one of the five pages below.
    QWidget* CurrentPage() const;
    QWidget* ltAlphabet() const { return FltAlphabet; }
    QWidget* ltNumerics() const { return FltNumerics; }
    QWidget* ltSymbols() const { return FltSymbols; }
    QWidget* ltSmallNums() const { return FltSmallNums; }
    QWidget* ltPhone() const { return FltPhone; }
    QWidget* layoutTop() const { return FlayoutTop; }
    QWidget* ltExtended() const { return FltExtended; }
    QWidget* ltControls() const { return FltControls; }
    TKQZKey* keyShift() const { return FkeyShift; }
    TKQZKey* keyHideExtend() const { return FkeyHideExtend; }
    TKQZKey* keyHome() const { return FkeyHome; }
    TKQZKey* keyEnd() const { return FkeyEnd; }
    TKQZKey* keyLeft() const { return FkeyLeft; }
    TKQZKey* keyRight() const { return FkeyRight; }
    TKQZKey* keyBack() const { return FkeyBack; }
    const std::vector<TKQZKey*>& ExtButtons() const { return FExtButtons; }
    // The captions of the accent keys that show (empty when the accent row is closed).
    QStringList AccentRow() const;
    // The keys of a page, row by row (the top bar's keys belong to no page).
    std::vector<std::vector<TKQZKey*>> Rows(const QWidget* Page) const;
    QTimer* Timer1() const { return FTimer1; }
    QVariantAnimation* FloatAnimation1() const { return FFloatAnimation1; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildTopBar();
    TKQZKey* AddKey(QWidget* Page, std::vector<TKQZKey*>& Row, const QString& Caption, int ATag, bool Repeat);
    void BuildPage(QWidget* Page, const std::vector<QStringList>& Captions);
    void BuildPhone();
    void ShowKind(int Kind);
    void ChooseKeySize(int ClientHeight);
    int KindHeight(int Kind) const; // in the keyboard's own units
    void ShowPage(QWidget* Page);
    void LayoutAll();
    void LayoutPage(QWidget* Page);
    void LayoutTopBar();
    void LayoutPhone();
    QRect Scaled(double X, double Y, double W, double H) const;
    void Slide(int From, int To);
    void SlideFinished();
    void RaiseShown();
    void RaiseHidden();
    void ShowAccentRow(const QString& Letters);
    void CloseAccentRow();
    void SetLetterCase(bool Upper);
    void ApplyStyle();
    // Hands one key to the focused widget: a backspace first when Replace, and after every key
    // press its release, so that no key stays held.
    void Deliver(uint16_t Key, QChar KeyChar, bool Replace);
    void EditLine(QLineEdit* Edit, QChar KeyChar, bool Replace);
    static void SendKey(QWidget* Target, uint16_t Key, QChar KeyChar);

    int FButtonHeight = 44;
    int FVSpace = 4;
    std::vector<TKQZKey*> FABCRow1, FABCRow2, FABCRow3, FABCRow4;
    std::vector<TKQZKey*> FExtButtons;
    int FCurrentType = ktNone;
    float FScale = 1;
    bool FHidingAnimation = false;
    bool FDestroying = false;
    bool FAccentRowOpen = false;
    TAlphaColor FColor = 0xFF000A14;
    TReturnKeyType FReturnKeyType = TReturnKeyType::Default;

    QWidget* FlayoutScale = nullptr;
    QWidget* FlayoutTop = nullptr;
    QFrame* FLine1 = nullptr;
    QFrame* FLine2 = nullptr;
    QWidget* FltControls = nullptr;
    QWidget* FltExtended = nullptr;
    TKQZKey* FkeyHideExtend = nullptr;
    TKQZKey* FkeyHome = nullptr;
    TKQZKey* FkeyEnd = nullptr;
    TKQZKey* FkeyLeft = nullptr;
    TKQZKey* FkeyRight = nullptr;
    TKQZKey* FkeyBack = nullptr;
    TKQZKey* FkeyShift = nullptr;
    TKQZKey* FkeyQuote = nullptr;
    QWidget* FltAlphabet = nullptr;
    QWidget* FltNumerics = nullptr;
    QWidget* FltSymbols = nullptr;
    QWidget* FltSmallNums = nullptr;
    QWidget* FltPhone = nullptr;
    std::vector<TKQZKey*> FEnterKeys;
    QTimer* FTimer1 = nullptr;
    QVariantAnimation* FFloatAnimation1 = nullptr;
};

// ---- module routines ----
// Whether the program uses the keyboard: always on Linux and on phones; elsewhere when forced,
// or when a touch screen is present and the keyboard is not suppressed.
bool UseOnScreenKeyboard();
// Makes the keyboard on first use. Kind 0 hides it, 2 shows the number pad, 3 the phone pad, any
// other value the normal keyboard. Small has no effect.
void ShowOnScreenKeyboard(uint8_t Kind, bool Small);
void HideOnScreenKeyboard();
bool OnScreenKeyboardVisible();
void NotifyOnScreenKeyboardState();
QRect OnScreenKeyboardBounds();
// The keyboard, none before the first show request (or after it was freed).
TKQZKeyboardControl* OnScreenKeyboard();
// Frees the keyboard; the next show request makes a new one. The application does this when it
// quits.
void FreeOnScreenKeyboard();

} // namespace pimoli
