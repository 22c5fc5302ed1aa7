// The in-window message box: a darkened work area, a coloured panel, a message and up to four buttons.
#pragma once

#include "core/GeneralTypes.h"
#include "exercises/models/DexButton.h"
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace pimoli {

// Message kinds, numbered as the host passes them (1 error, 2 information).
enum class TMsgDlgType : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Button set members; a set holds member n as bit n (mbOK alone is 4). Only the first four have
// a button in the frame.
enum class TMsgDlgBtn : uint8_t {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};

class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> Buttons)
    {
        for (TMsgDlgBtn b : Buttons) FMask |= uint16_t(1u << unsigned(b));
    }
    static constexpr TMsgDlgButtons FromMask(uint16_t Mask)
    {
        TMsgDlgButtons r;
        r.FMask = Mask & 0x0FFF;
        return r;
    }
    constexpr uint16_t Mask() const { return FMask; }
    constexpr bool Contains(TMsgDlgBtn b) const { return FMask & (1u << unsigned(b)); }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    uint16_t FMask = 0;
};

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

using TInputCloseDialogProc = std::function<void(TModalResult AResult)>;

// Panel fills per kind ($AARRGGBB): green for warnings and confirmations, red for errors, blue
// for the rest.
inline constexpr TAlphaColor MessageColorGreen = 0xFF458441;
inline constexpr TAlphaColor MessageColorRed = 0xFFA04212;
inline constexpr TAlphaColor MessageColorBlue = 0xFF256D80;
TAlphaColor MessagePanelColor(TMsgDlgType ADialogType);

// Where the buttons of a set go: the present ones in the order OK, Cancel, Yes, No, touching,
// the row centred on the panel (it may reach past the panel's edges). Left edges are exact; the
// widgets stand at the nearest whole pixel, halves rounded up.
struct TMessageButtonPlace {
    TModalResult Result;
    float Left;
};
std::vector<TMessageButtonPlace> MessageButtonPlaces(TMsgDlgButtons AButtons, float PanelWidth, float ButtonWidth);

// The frame never shows itself: its owner fills it, sets it over the work area, shows it and
// raises it. A new message replaces the one showing; its close procedure is then dropped uncalled.
class TQVMessageFrm : public QWidget, public TObject {
public:
    static constexpr int PanelWidth = 305;
    static constexpr int ButtonWidth = 129;
    static constexpr int ButtonHeight = 50;
    static constexpr int MessageTop = 8;
    static constexpr int MessageSideMargin = 16;
    static constexpr int MessageBottomGap = 16;

    explicit TQVMessageFrm(QWidget* AOwner = nullptr);

    void MessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons);
    void MessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons,
                       TInputCloseDialogProc ACloseDialogProc);
    void ShowMessage(const QString& AMsg);      // information, OK alone
    void ShowErrorMessage(const QString& AMsg); // error, OK alone

    // The buttons' click handlers: hide the frame, then tell the close procedure.
    void cmdOKClick(TObject* Sender);
    void cmdCancelClick(TObject* Sender);
    void cmdYesClick(TObject* Sender);
    void cmdNoClick(TObject* Sender);

    TAdvPanel* AdvPanel1() const { return FAdvPanel1; }
    TAdvPanel* panMessage() const { return FpanMessage; }
    QLabel* lbMessage() const { return FlbMessage; }
    QWidget* ltButtons() const { return FltButtons; }
    QWidget* Line1() const { return FLine1; }
    QToolButton* cmdOK() const { return FcmdOK; }
    QToolButton* cmdCancel() const { return FcmdCancel; }
    QToolButton* cmdYes() const { return FcmdYes; }
    QToolButton* cmdNo() const { return FcmdNo; }
    bool HasCloseProc() const { return bool(FProc); }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Fill(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons);
    void PlacePanel();
    void CloseWith(TModalResult AResult);
    QToolButton* MakeButton(const QString& ACaption, void (TQVMessageFrm::*AHandler)(TObject*));

    TAdvPanel* FAdvPanel1;
    TAdvPanel* FpanMessage;
    QLabel* FlbMessage;
    QWidget* FltButtons;
    QWidget* FLine1;
    QToolButton* FcmdOK;
    QToolButton* FcmdCancel;
    QToolButton* FcmdYes;
    QToolButton* FcmdNo;
    int FPanelHeight = 185;
    TInputCloseDialogProc FProc;
};

} // namespace pimoli
