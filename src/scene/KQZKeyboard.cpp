// The on-screen keyboard: its pages and accent rows, sliding in and out, following the window,
// and delivering keys to the focused widget.
#include "scene/KQZKeyboard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <QVariantAnimation>

#include <cmath>

namespace pimoli {

namespace {

// Module settings, fixed in this program.
constexpr bool AccentRows = true;

// The tags of these three keys equal the character codes they type (32, 13, 8). A key with tag 0
// types the first character of its caption instead, see keyQClick.
constexpr int TagSpace = 32, TagEnter = 13, TagBack = 8;
constexpr TAlphaColor PageKeyColor = 0xFF00A7FD;

// The keyboard becomes a child of the form it is shown on and may be deleted with it. The QPointer
// then turns null, and ShowOnScreenKeyboard builds a new one.
QPointer<TKQZKeyboardControl>& Instance()
{
    static QPointer<TKQZKeyboardControl> keyboard;
    return keyboard;
}

QWidget* ActiveForm() { return QApplication::activeWindow(); }

// Splits an ARGB value, alpha in the top byte, into the form style sheets take, with alpha as a
// fraction: 0xFF00A7FD gives rgba(0,167,253,1.000).
QString CssColor(TAlphaColor C)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((C >> 16) & 0xFF)
        .arg((C >> 8) & 0xFF)
        .arg(C & 0xFF)
        .arg(QString::number(double((C >> 24) & 0xFF) / 255.0, 'f', 3));
}

// Placeholders in the page tables for keys that type no caption of their own.
const QString kShift = QStringLiteral("{Shift}"), kSpace = QStringLiteral("{Space}"),
              kEnter = QStringLiteral("{Enter}"), kBack = QStringLiteral("{Back}"), kABC = QStringLiteral("{ABC}"),
              kNum = QStringLiteral("{123}"), kSym = QStringLiteral("{#+-}");

// The blank separates captions, so the space key cannot be written in such a list and comes in
// through kSpace.
QStringList Split(const char* Keys) { return QString::fromUtf8(Keys).split(QLatin1Char(' ')); }

// The accent rows: the first level by the plain letter typed, the tone rows by the accented
// letter chosen from it.
struct TAccentRow {
    const char16_t* Letter;
    const char* Row;
};
const TAccentRow FirstRows[] = {
    {u"a", "ă â á à ả ã ạ"}, {u"e", "ê é è ẻ ẽ ẹ"}, {u"i", "í ì ỉ ĩ ị"}, {u"o", "ô ơ ó ò ỏ õ ọ"},
    {u"u", "ư ú ù ủ ũ ụ"},   {u"y", "ý ỳ ỷ ỹ ỵ"},   {u"d", "đ"},
    {u"A", "Ă Â Á À Ả Ã Ạ"}, {u"E", "Ê É È Ẻ Ẽ Ẹ"}, {u"I", "Í Ì Ỉ Ĩ Ị"}, {u"O", "Ô Ơ Ó Ò Ỏ Õ Ọ"},
    {u"U", "Ư Ú Ù Ủ Ũ Ụ"},   {u"Y", "Ý Ỳ Ỷ Ỹ Ỵ"},   {u"D", "Đ"},
};
// Capitals have tone rows too, so that every capital letter with every tone can be typed.
const TAccentRow ToneRows[] = {
    {u"â", "ấ ầ ẩ ẫ ậ"}, {u"ê", "ế ề ể ễ ệ"}, {u"ô", "ố ồ ổ ỗ ộ"}, {u"ă", "ắ ằ ẳ ẵ ặ"},
    {u"ơ", "ớ ờ ở ỡ ợ"}, {u"ư", "ứ ừ ử ữ ự"}, {u"Â", "Ấ Ầ Ẩ Ẫ Ậ"}, {u"Ê", "Ế Ề Ể Ễ Ệ"},
    {u"Ô", "Ố Ồ Ổ Ỗ Ộ"}, {u"Ă", "Ắ Ằ Ẳ Ẵ Ặ"}, {u"Ơ", "Ớ Ờ Ở Ỡ Ợ"}, {u"Ư", "Ứ Ừ Ử Ữ Ự"},
};

// The match is exact and case-sensitive, which is why capitals need entries of their own. An empty
// result means the letter has no row; callers test for that.
template <size_t N> QString RowOf(const TAccentRow (&Table)[N], const QString& Letter)
{
    for (const TAccentRow& r : Table)
        if (Letter == QStringView(r.Letter)) return QString::fromUtf8(r.Row);
    return {};
}

// The pictures of the Enter keys by return-key type (plain, done, search, go and next, send).
const char16_t* const EnterPictures[] = {u"⏎", u"✓", u"⌕", u"➜", u"➤"};

// The result indexes EnterPictures, so the two must change together. Go and Next share picture 3,
// and Default falls through to the plain 0.
int EnterPictureIndex(TReturnKeyType T)
{
    switch (T) {
    case TReturnKeyType::Done: return 1;
    case TReturnKeyType::Go:
    case TReturnKeyType::Next: return 3;
    case TReturnKeyType::Search: return 2;
    case TReturnKeyType::Send: return 4;
    case TReturnKeyType::Default: break;
    }
    return 0;
}

// The Qt key of a platform key code (or of the character typed with code 0).
int QtKeyOf(uint16_t Key, QChar KeyChar)
{
    // A known code wins over the character. Other codes fall through and KeyChar decides.
    switch (Key) {
    case 8: return Qt::Key_Backspace;
    case 13: return Qt::Key_Return;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 39: return Qt::Key_Right;
    default: break;
    }
    if (KeyChar == QLatin1Char(' ')) return Qt::Key_Space;
    // The upper-case form is used because Qt numbers letter keys by their capitals: "a" gives 65,
    // Qt::Key_A. An accented letter lies above 126 and gives Key_unknown, so the receiver has to
    // take it from the event's text.
    const char16_t c = KeyChar.toUpper().unicode();
    if (c > 32 && c < 127) return int(c); // Qt's codes of the printable ASCII keys
    return Qt::Key_unknown;
}

} // namespace

TKQZKey::TKQZKey(QWidget* AParent, const QString& Caption, int ATag) : QToolButton(AParent), Tag(ATag)
{
    setText(Caption);
    // A tap must not take the focus: Deliver and MovingKeyClicked send to
    // QApplication::focusWidget(), which would otherwise be the key itself.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The selectors in ApplyStyle find the keys by this name.
    setObjectName(QStringLiteral("keybutton"));
}

// ---------------------------------------------------------------------------------------------
// Creation

TKQZKeyboardControl::TKQZKeyboardControl() : QFrame(nullptr)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) FScale = float(screen->devicePixelRatio());
    // Written as a negation so that NaN is replaced too. The layout methods divide by FScale, so
    // it must be positive.
    if (!(FScale > 0)) FScale = 1;

    FlayoutScale = new QWidget(this);
    FlayoutScale->setObjectName(QStringLiteral("layoutScale"));
    FlayoutScale->setAutoFillBackground(true);
    BuildTopBar();

    // The page pointer is assigned before BuildPage runs, because BuildPage compares its argument
    // with FltAlphabet to decide whether to record the letter rows.
    FltAlphabet = new QWidget(FlayoutScale);
    BuildPage(FltAlphabet,
              {Split("q w e r t y u i o p"), Split("a s d f g h j k l"),
               QStringList{kShift} + Split("z x c v b n m , ."), {kNum, kSym, kSpace, QStringLiteral("'"),
               QStringLiteral("!"), QStringLiteral("?"), kEnter}});
    FltNumerics = new QWidget(FlayoutScale);
    BuildPage(FltNumerics,
              {Split("1 2 3 4 5 6 7 8 9 0"), Split("@ # ° & * ( ) ' \""), Split("_ % - + = / ; : , ."),
               {kABC, kSym, kSpace, QStringLiteral("\\"), QStringLiteral("!"), QStringLiteral("?"), kEnter}});
    FltSymbols = new QWidget(FlayoutScale);
    BuildPage(FltSymbols,
              {Split("1 2 3 4 5 6 7 8 9 0"), Split("$ ¥ € £ ^ [ ] { }"), Split("_ § | ~ … × ÷ ` , ."),
               {kABC, kNum, kSpace, QStringLiteral("/"), QStringLiteral("!"), QStringLiteral("?"), kEnter}});
    FltSmallNums = new QWidget(FlayoutScale);
    BuildPage(FltSmallNums,
              {Split("1 2 3 4 5 6 7 8 9 0"), Split("_ + - * / = , .") << kBack,
               {QStringLiteral("("), QStringLiteral(")"), kSpace, QStringLiteral(";"), QStringLiteral(":"),
                QStringLiteral("?"), kEnter}});
    FltPhone = new QWidget(FlayoutScale);
    BuildPhone();

    FTimer1 = new QTimer(this);
    FTimer1->setInterval(FollowInterval);
    QObject::connect(FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    FFloatAnimation1 = new QVariantAnimation(this);
    FFloatAnimation1->setDuration(SlideTime);
    FFloatAnimation1->setEasingCurve(QEasingCurve::Linear);
    // The animated value is the top edge in the parent's coordinates; the left edge stays at 0.
    QObject::connect(FFloatAnimation1, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& V) { move(0, V.toInt()); });
    QObject::connect(FFloatAnimation1, &QVariantAnimation::finished, this, [this] { SlideFinished(); });

    // The style and the Enter pictures come after all pages are built: the selectors read the
    // pageKey and spaceKey properties set there, and SetReturnKeyType reaches just the keys
    // already in FEnterKeys.
    ApplyStyle();
    SetReturnKeyType(TReturnKeyType::Default);
    ShowPage(FltAlphabet);
    CloseAccentRow();
    hide();
}

TKQZKeyboardControl::~TKQZKeyboardControl()
{
    // From here on ShowKind and HideKeyboard return at once, so a call arriving during destruction
    // starts no new slide.
    FDestroying = true;
    FFloatAnimation1->stop();
}

// The page owns the key as its Qt parent. Row merely lists it, so a caller that has no use for the
// list can pass a temporary one.
TKQZKey* TKQZKeyboardControl::AddKey(QWidget* Page, std::vector<TKQZKey*>& Row, const QString& Caption, int ATag,
                                     bool Repeat)
{
    auto* key = new TKQZKey(Page, Caption, ATag);
    key->setAutoRepeat(Repeat);
    Row.push_back(key);
    return key;
}

void TKQZKeyboardControl::BuildTopBar()
{
    FlayoutTop = new QWidget(FlayoutScale);
    FlayoutTop->setObjectName(QStringLiteral("layoutTop"));
    for (QFrame** line : {&FLine1, &FLine2}) {
        *line = new QFrame(FlayoutTop);
        (*line)->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.4); border: none;"));
    }
    FltControls = new QWidget(FlayoutTop);
    std::vector<TKQZKey*> row;
    FkeyHome = AddKey(FltControls, row, QStringLiteral("⇤"), 0, true);
    FkeyEnd = AddKey(FltControls, row, QStringLiteral("⇥"), 0, true);
    FkeyLeft = AddKey(FltControls, row, QStringLiteral("←"), 0, true);
    FkeyRight = AddKey(FltControls, row, QStringLiteral("→"), 0, true);
    // This loop runs before FkeyBack joins the row, so the four caret keys move the caret while
    // FkeyBack goes through keyQClick like a typing key.
    for (TKQZKey* k : row) QObject::connect(k, &QToolButton::clicked, this, [this, k] { MovingKeyClicked(k); });
    FkeyBack = AddKey(FltControls, row, QStringLiteral("⌫"), TagBack, true);
    QObject::connect(FkeyBack, &QToolButton::clicked, this, [this] { keyQClick(FkeyBack); });

    FltExtended = new QWidget(FlayoutTop);
    // Seven buttons hold the longest accent row, such as the one for "a". ShowAccentRow fills no
    // more than these, so a longer row would lose its end.
    for (int i = 0; i < 7; ++i) {
        TKQZKey* k = AddKey(FltExtended, FExtButtons, QString(), 0, false);
        QObject::connect(k, &QToolButton::clicked, this, [this, k] { ExtentKeyClicked(k); });
    }
    // The close key goes into a throwaway list and stays out of FExtButtons; otherwise
    // ShowAccentRow would give it a letter.
    std::vector<TKQZKey*> close;
    FkeyHideExtend = AddKey(FlayoutTop, close, QStringLiteral("✕"), 0, false);
    QObject::connect(FkeyHideExtend, &QToolButton::clicked, this, [this] { keyHideExtendClick(); });
}

void TKQZKeyboardControl::BuildPage(QWidget* Page, const std::vector<QStringList>& Captions)
{
    // Just the alphabet page keeps its rows in members, for SetLetterCase. There are four of them,
    // so that page may not have more than four caption lists. The other pages use a scratch list.
    const bool alphabet = Page == FltAlphabet;
    std::vector<TKQZKey*>* abcRows[] = {&FABCRow1, &FABCRow2, &FABCRow3, &FABCRow4};
    int rowIndex = 0;
    for (const QStringList& captions : Captions) {
        std::vector<TKQZKey*> scratch;
        std::vector<TKQZKey*>& row = alphabet ? *abcRows[rowIndex] : scratch;
        for (const QString& c : captions) {
            TKQZKey* k = nullptr;
            if (c == kShift) {
                k = AddKey(Page, row, QStringLiteral("⇧"), 0, false);
                k->setCheckable(true);
                FkeyShift = k;
                // Qt toggles a checkable button before it emits released, so the slot already sees
                // the new state. It applies that state rather than flipping anything, so a release
                // that left the check unchanged does no harm.
                QObject::connect(k, &QToolButton::released, this, [this] { keyShiftMouseUp(); });
            } else if (c == kABC || c == kNum || c == kSym) {
                // Cuts the braces off the placeholder: "{123}" becomes the caption "123".
                k = AddKey(Page, row, c.mid(1, c.size() - 2), 0, false);
                k->setProperty("pageKey", true);
                if (c == kABC)
                    QObject::connect(k, &QToolButton::clicked, this, [this] { keyShowABCClick(); });
                else if (c == kNum)
                    QObject::connect(k, &QToolButton::clicked, this, [this] { keyShowNumbersClick(); });
                else
                    QObject::connect(k, &QToolButton::clicked, this, [this] { keyShowSymbolsClick(); });
            } else {
                const int tag = c == kSpace ? TagSpace : c == kEnter ? TagEnter : c == kBack ? TagBack : 0;
                const QString caption = c == kSpace ? QStringLiteral("Space")
                    : c == kEnter                   ? QString()
                    : c == kBack                    ? QStringLiteral("⌫")
                                                    : c;
                // Enter is the one typing key here without auto-repeat, so holding it does not
                // send a series of returns.
                k = AddKey(Page, row, caption, tag, tag != TagEnter);
                if (tag == TagEnter) FEnterKeys.push_back(k);
                if (tag == TagSpace) k->setProperty("spaceKey", true);
                if (alphabet && c == u"'") FkeyQuote = k;
                QObject::connect(k, &QToolButton::clicked, this, [this, k] { keyQClick(k); });
            }
            // Rows() rebuilds the page's rows from this property when the keys are laid out.
            k->setProperty("row", rowIndex);
        }
        ++rowIndex;
    }
}

void TKQZKeyboardControl::BuildPhone()
{
    const QStringList captions = Split("1 2 3 * 4 5 6 # 7 8 9") << kBack << QStringLiteral("0") << kSpace << kEnter;
    std::vector<TKQZKey*> row;
    int i = 0;
    for (const QString& c : captions) {
        const int tag = c == kSpace ? TagSpace : c == kEnter ? TagEnter : c == kBack ? TagBack : 0;
        const QString caption = c == kSpace ? QStringLiteral("Space") : c == kEnter ? QString()
            : c == kBack                                                ? QStringLiteral("⌫")
                                                                        : c;
        // The phone pad's Enter repeats like its other keys.
        TKQZKey* k = AddKey(FltPhone, row, caption, tag, true);
        if (tag == TagEnter) FEnterKeys.push_back(k);
        if (tag == TagSpace) k->setProperty("spaceKey", true);
        // Indices 0 to 11 fill three rows of four, so the backspace at 11 ends row 2. The "0",
        // space and Enter keys at 12 to 14 form row 3.
        k->setProperty("row", i < 12 ? i / 4 : 3);
        QObject::connect(k, &QToolButton::clicked, this, [this, k] { keyQClick(k); });
        ++i;
    }
}

void TKQZKeyboardControl::ApplyStyle()
{
    const QString bg = CssColor(FColor);
    FlayoutScale->setStyleSheet(
        QStringLiteral("QWidget#layoutScale { background: %1; }"
                       "QToolButton#keybutton { background: #2b3a4a; color: white; border: 1px solid #3d5166;"
                       " border-radius: 5px; font-size: 18px; }"
                       "QToolButton#keybutton:pressed, QToolButton#keybutton:checked { background: #4d6a86; }"
                       "QToolButton#keybutton[pageKey=\"true\"] { font-size: 14px; color: %2; }"
                       "QToolButton#keybutton[spaceKey=\"true\"] { font-size: 14px; }")
            .arg(bg, CssColor(PageKeyColor)));
    QPalette pal = FlayoutScale->palette();
    // The panel fills its own background from the palette, so the colour is set there as well as
    // in the style sheet.
    pal.setColor(QPalette::Window, QColor::fromRgba(FColor));
    FlayoutScale->setPalette(pal);
}

// ---------------------------------------------------------------------------------------------
// Settings

void TKQZKeyboardControl::SetColor(TAlphaColor AColor)
{
    FColor = AColor;
    ApplyStyle();
}

void TKQZKeyboardControl::SetABCType(bool AEmail)
{
    // keyQClick types whatever the caption shows, so changing the caption is enough to change the
    // character typed.
    if (FkeyQuote) FkeyQuote->setText(AEmail ? QStringLiteral("@") : QStringLiteral("'"));
}

void TKQZKeyboardControl::SetReturnKeyType(TReturnKeyType Value)
{
    FReturnKeyType = Value;
    const QString picture = QString::fromUtf16(EnterPictures[EnterPictureIndex(Value)]);
    for (TKQZKey* k : FEnterKeys) k->setText(picture);
}

bool TKQZKeyboardControl::ShiftDown() const { return FkeyShift && FkeyShift->isChecked(); }

// ---------------------------------------------------------------------------------------------
// Sizes and layout

void TKQZKeyboardControl::ChooseKeySize(int ClientHeight)
{
    // From a client height of 400 up, keys are 44 high with gaps of 4, below that 40 with gaps of
    // 2. These are unscaled units; FScale is applied later, in Scaled and in the total height.
    if (ClientHeight >= 400) {
        FButtonHeight = 44;
        FVSpace = 4;
    } else {
        FButtonHeight = 40;
        FVSpace = 2;
    }
}

int TKQZKeyboardControl::KindHeight(int Kind) const
{
    // With keys of 44 and gaps of 4 the top bar takes 52, so the normal keyboard is 52 + 4 * 48 +
    // 8 = 252 high. The numbers keyboard has three rows and no top bar: 12 + 132 + 8 = 152.
    const int h = FButtonHeight, v = FVSpace, top = 2 * v + h;
    switch (Kind) {
    case ktNumbers: return 3 * v + 3 * h + 8;
    case ktPhone: return PhoneHeight;
    default: return top + 4 * (h + v) + 8;
    }
}

// Both edges are rounded and the width is their difference, so adjoining rectangles neither
// overlap nor leave a gap. At scale 1.5, X 3 and W 3 run from 5 to 9, and a neighbour at X 6
// starts at 9; rounding the width by itself would give 5 and overlap it.
QRect TKQZKeyboardControl::Scaled(double X, double Y, double W, double H) const
{
    const double s = FScale;
    const int left = int(std::lround(X * s)), top = int(std::lround(Y * s));
    return QRect(left, top, int(std::lround((X + W) * s)) - left, int(std::lround((Y + H) * s)) - top);
}

void TKQZKeyboardControl::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    LayoutAll();
}

void TKQZKeyboardControl::LayoutAll()
{
    FlayoutScale->setGeometry(rect());
    LayoutTopBar();
    for (QWidget* page : {FltAlphabet, FltNumerics, FltSymbols, FltSmallNums}) LayoutPage(page);
    LayoutPhone();
}

void TKQZKeyboardControl::LayoutTopBar()
{
    // The width is turned back into unscaled units here, since Scaled multiplies by FScale again.
    const double w = width() / FScale, h = FButtonHeight, v = FVSpace, top = 2 * v + h;
    // Ten columns share the width left after margins of 4. A width of 488 gives a pitch of 48,
    // gaps of 4 and keys of 44; a width of 408 gives 40, 2 and 38. LayoutPage repeats this
    // formula, so the top bar and the pages line up.
    const double a = (w - 8) / 10, b = a < 48 ? 2 : 4, c = a - b;
    FlayoutTop->setGeometry(Scaled(0, 0, w, top));
    FLine1->setGeometry(Scaled(0, 0, w, 2));
    FLine2->setGeometry(Scaled(0, top - 2, w, 2));
    FltExtended->setGeometry(Scaled(0, v, w, h));
    for (size_t i = 0; i < FExtButtons.size(); ++i) FExtButtons[i]->setGeometry(Scaled(4 + double(i) * (c + b), 0, c, h));
    // Five columns plus the right margin, which puts the backspace key straight above the tenth
    // key of a page's first row.
    const double controls = 5 * (c + b) + 4;
    FltControls->setGeometry(Scaled(w - controls, v, controls, h));
    TKQZKey* const keys[] = {FkeyHome, FkeyEnd, FkeyLeft, FkeyRight, FkeyBack};
    for (int i = 0; i < 5; ++i) keys[i]->setGeometry(Scaled(i * (c + b), 0, c, h));
    FkeyHideExtend->setGeometry(Scaled(w - 4 - c, v, c, h));
}

void TKQZKeyboardControl::LayoutPage(QWidget* Page)
{
    const double w = width() / FScale, h = FButtonHeight, v = FVSpace;
    // ShowPage hides the top bar for the small number page, so that page starts at the very top.
    const double top = Page == FltSmallNums ? 0 : 2 * v + h;
    Page->setGeometry(Scaled(0, top, w, height() / FScale - top));
    const double a = (w - 8) / 10, b = a < 48 ? 2 : 4, c = a - b;
    const auto rows = Rows(Page);
    for (size_t r = 0; r < rows.size(); ++r) {
        const double y = 4 + double(r) * (h + v);
        const std::vector<TKQZKey*>& row = rows[r];
        if (r + 1 < rows.size()) {
            // The second row holds nine keys and is indented by half a key; with keys of 44 it
            // starts at 26 instead of 4.
            const double x0 = r == 1 ? c / 2 + 4 : 4;
            for (size_t i = 0; i < row.size(); ++i) row[i]->setGeometry(Scaled(x0 + double(i) * (c + b), y, c, h));
            continue;
        }
        // The last row: two keys at the left, Enter ending under row 1's end, three keys left of
        // it, and the space key filling what remains.
        if (row.size() != 7) continue;
        // For a width of 488 (keys 44, gaps 4) Enter starts at 414 and is 66 wide, ending at 480
        // like the tenth key of the first row.
        const double enterLeft = w - 4 - (c + b + c / 2);
        row[0]->setGeometry(Scaled(4, y, c, h));
        row[1]->setGeometry(Scaled(4 + c + b, y, c, h));
        row[6]->setGeometry(Scaled(enterLeft, y, 1.5 * c, h));
        double x = enterLeft;
        // Places keys 5, 4 and 3 from right to left; in the same example they start at 366, 318
        // and 270. The index is unsigned, but the loop ends at 2, before it could wrap.
        for (size_t i = 5; i >= 3; --i) {
            x -= b + c;
            row[i]->setGeometry(Scaled(x, y, c, h));
        }
        const double spaceLeft = 4 + 2 * (c + b);
        // Space takes the rest up to one gap before key 3: from 100, 270 - 4 - 100 = 166 wide.
        row[2]->setGeometry(Scaled(spaceLeft, y, x - b - spaceLeft, h));
    }
}

void TKQZKeyboardControl::LayoutPhone()
{
    const double w = width() / FScale, h = FButtonHeight, v = FVSpace;
    // The pad has a fixed width and is centred in the keyboard.
    FltPhone->setGeometry(Scaled((w - PhoneWidth) / 2, 0, PhoneWidth, height() / FScale));
    const double a = (PhoneWidth - 8) / 4.0, b = 4, c = a - b;
    const auto rows = Rows(FltPhone);
    for (size_t r = 0; r < rows.size(); ++r) {
        const double y = 4 + double(r) * (h + v);
        double x = 4;
        for (TKQZKey* k : rows[r]) {
            // The last row's space key takes two places.
            const double span = k->Tag == TagSpace ? 2 * c + b : c;
            k->setGeometry(Scaled(x, y, span, h));
            x += span + b;
        }
    }
}

// Keys come in the order of the page's child list, which is their creation order, so the order of
// the captions sets the columns. Raising a single key would move it to the end of that list. A
// null page gives no rows.
std::vector<std::vector<TKQZKey*>> TKQZKeyboardControl::Rows(const QWidget* Page) const
{
    std::vector<std::vector<TKQZKey*>> rows;
    if (!Page) return rows;
    for (QObject* child : Page->children()) {
        auto* k = dynamic_cast<TKQZKey*>(child);
        if (!k) continue;
        const int r = k->property("row").toInt();
        if (r < 0) continue;
        if (size_t(r) >= rows.size()) rows.resize(size_t(r) + 1);
        rows[size_t(r)].push_back(k);
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Pages and accent rows

QWidget* TKQZKeyboardControl::CurrentPage() const
{
    // isHidden looks at the page's own flag. isVisible would be false for every page while the
    // keyboard itself is hidden.
    for (QWidget* page : {FltAlphabet, FltNumerics, FltSymbols, FltSmallNums, FltPhone})
        if (!page->isHidden()) return page;
    return nullptr;
}

void TKQZKeyboardControl::ShowPage(QWidget* Page)
{
    for (QWidget* page : {FltAlphabet, FltNumerics, FltSymbols, FltSmallNums, FltPhone}) page->setVisible(page == Page);
    // The small number and phone pages have their own backspace key and start at the top edge,
    // where the bar would cover them.
    FlayoutTop->setVisible(Page != FltSmallNums && Page != FltPhone);
}

void TKQZKeyboardControl::ShowAccentRow(const QString& Letters)
{
    const QStringList letters = Letters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Unused buttons are emptied and hidden: AccentRow lists the ones not hidden, and
    // ExtentKeyClicked ignores an empty caption.
    for (size_t i = 0; i < FExtButtons.size(); ++i) {
        const bool used = i < size_t(letters.size());
        FExtButtons[i]->setText(used ? letters[qsizetype(i)] : QString());
        FExtButtons[i]->setVisible(used);
    }
    FltExtended->show();
    FkeyHideExtend->show();
    FltControls->hide();
    FAccentRowOpen = true;
}

void TKQZKeyboardControl::CloseAccentRow()
{
    FltExtended->hide();
    FkeyHideExtend->hide();
    FltControls->show();
    FAccentRowOpen = false;
}

QStringList TKQZKeyboardControl::AccentRow() const
{
    QStringList out;
    if (!FAccentRowOpen) return out;
    for (const TKQZKey* k : FExtButtons)
        if (!k->isHidden()) out << k->text();
    return out;
}

void TKQZKeyboardControl::SetLetterCase(bool Upper)
{
    // The fourth row is left out because its captions include words such as "Space", which must
    // keep their spelling.
    for (const auto* row : {&FABCRow1, &FABCRow2, &FABCRow3})
        for (TKQZKey* k : *row) {
            if (k == FkeyShift || k->text() == u"," || k->text() == u".") continue;
            k->setText(Upper ? k->text().toUpper() : k->text().toLower());
        }
}

void TKQZKeyboardControl::keyShiftMouseUp() { SetLetterCase(ShiftDown()); }

void TKQZKeyboardControl::keyHideExtendClick() { CloseAccentRow(); }

void TKQZKeyboardControl::keyShowABCClick()
{
    ShowPage(FltAlphabet);
    CloseAccentRow();
}

void TKQZKeyboardControl::keyShowNumbersClick()
{
    ShowPage(FltNumerics);
    CloseAccentRow();
}

void TKQZKeyboardControl::keyShowSymbolsClick()
{
    ShowPage(FltSymbols);
    CloseAccentRow();
}

// ---------------------------------------------------------------------------------------------
// Typing

void TKQZKeyboardControl::keyQClick(TKQZKey* Key)
{
    if (!Key) return;
    QChar typed;
    if (Key->Tag == TagSpace)
        typed = QLatin1Char(' ');
    else if (Key->Tag == TagEnter)
        typed = QChar(13);
    else if (Key->Tag == TagBack)
        typed = QChar(8);
    else if (!Key->text().isEmpty())
        typed = Key->text().at(0);
    // Reached with a null character when an untagged key has an empty caption; nothing is typed
    // and the accent row stays as it is.
    if (typed.isNull()) return;

    // The row is looked up by the character as typed, so with Shift down "A" opens the capital
    // row. Space, Enter, backspace and letters without accents find no row and close an open one.
    const QString row = AccentRows ? RowOf(FirstRows, QString(typed)) : QString();
    if (!row.isEmpty())
        ShowAccentRow(row);
    else
        CloseAccentRow();
    // Just backspace and Enter carry a key code. Everything else, space included, goes with code
    // 0, and QtKeyOf works out the key from the character.
    const uint16_t code = typed.unicode() == 8 ? 8 : typed.unicode() == 13 ? 13 : 0;
    Deliver(code, typed, false);
    // Shift holds for one character. It is released after delivery, and just on the alphabet page,
    // so a digit typed on another page leaves it down.
    if (!FltAlphabet->isHidden() && FkeyShift) {
        FkeyShift->setChecked(false);
        SetLetterCase(false);
    }
}

void TKQZKeyboardControl::ExtentKeyClicked(TKQZKey* Key)
{
    if (!Key || Key->text().isEmpty()) return;
    const QString letter = Key->text();
    // The chosen letter replaces the one before the caret: "a" becomes "â", whose tone row then
    // opens, and "ấ" replaces "â" in turn.
    Deliver(0, letter.at(0), true);
    const QString tones = RowOf(ToneRows, letter);
    // Without a tone row the present row stays open, so a further tap swaps the letter again, for
    // example "á" for "ạ".
    if (!tones.isEmpty()) ShowAccentRow(tones);
}

void TKQZKeyboardControl::MovingKeyClicked(TKQZKey* Key)
{
    QWidget* target = QApplication::focusWidget();
    if (!target || !Key) return;
    const uint16_t code = Key == FkeyHome ? 36 : Key == FkeyEnd ? 35 : Key == FkeyLeft ? 37 : Key == FkeyRight ? 39 : 0;
    // The null character makes an event without text, so the receiver sees a bare key.
    if (code) SendKey(target, code, QChar());
}

void TKQZKeyboardControl::SendKey(QWidget* Target, uint16_t Key, QChar KeyChar)
{
    const int qtKey = QtKeyOf(Key, KeyChar);
    const QString text = KeyChar.isNull() ? QString() : QString(KeyChar);
    // The press may delete the target, for instance when Enter closes a dialog. The guarded
    // pointer then turns null and the release is not sent.
    QPointer<QWidget> target(Target);
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void TKQZKeyboardControl::Deliver(uint16_t Key, QChar KeyChar, bool Replace)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    // Enter is handled before the line edit branch, so a QLineEdit receives real key events and
    // can react to Return. EditLine would insert the character as text.
    if (Key == 13) {
        SendKey(target, 13, QChar(13));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        EditLine(edit, KeyChar, Replace);
        return;
    }
    // Other widgets are driven by key events alone, so replacing means a backspace followed by the
    // new letter. The backspace may delete the widget, hence the second check.
    QPointer<QWidget> alive(target);
    if (Replace) SendKey(target, 8, QChar());
    if (alive) SendKey(target, Key, KeyChar);
}

// A platform text control is edited directly: its text, caret and selection, and its validator
// as the filter that may refuse the new text.
void TKQZKeyboardControl::EditLine(QLineEdit* Edit, QChar KeyChar, bool Replace)
{
    QString text = Edit->text();
    int caret = Edit->cursorPosition();
    if (Edit->hasSelectedText()) {
        const int start = Edit->selectionStart();
        text.remove(start, Edit->selectedText().size());
        Edit->setText(text);
        caret = start;
        Edit->setCursorPosition(caret);
    }
    if (KeyChar.unicode() == 8) {
        if (caret > 0) text.remove(--caret, 1);
    } else {
        // For "ba" with the caret at 2 and "ă" as the replacement, the caret drops to 1 as "a"
        // goes, then "ă" is inserted there, giving "bă" with the caret at 2 again. At position 0
        // there is nothing to replace and the letter is simply inserted.
        if (Replace && caret > 0) text.remove(--caret, 1);
        text.insert(caret++, KeyChar);
    }
    // setText does not consult the validator, so it is asked here. validate may rewrite its
    // arguments, hence the copies; a rewritten text counts as a refusal, while an Intermediate
    // result is accepted so that a value can be typed step by step.
    if (const QValidator* filter = Edit->validator()) {
        QString probe = text;
        int pos = caret;
        if (filter->validate(probe, pos) == QValidator::Invalid || probe != text) return;
    }
    Edit->setText(text);
    // setText moves the caret to the end, so it is put back. The bound covers a text that the
    // field's maximum length has cut short.
    Edit->setCursorPosition(std::min(caret, int(text.size())));
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

void TKQZKeyboardControl::ShowNormalKeyboard() { ShowKind(ktNormal); }
void TKQZKeyboardControl::ShowNumbersKeyboard() { ShowKind(ktNumbers); }
void TKQZKeyboardControl::ShowPhoneKeyboard() { ShowKind(ktPhone); }

// False from the moment hiding starts, although the widget is still on screen sliding out. A show
// request during that slide therefore takes the full path in ShowKind.
bool TKQZKeyboardControl::IsVisible() const { return !isHidden() && parentWidget() && !FHidingAnimation; }

void TKQZKeyboardControl::ShowKind(int Kind)
{
    if (FDestroying) return;
    if (IsVisible() && FCurrentType == Kind) {
        RaiseShown();
        return;
    }
    // A slide still running would go on moving the keyboard after it is placed below. Stopping it
    // midway does not emit finished, so an interrupted hide does not detach the keyboard.
    FFloatAnimation1->stop();
    QWidget* form = ActiveForm();
    if (!form || form == this) return;
    // setParent hides the widget, so the show() further down is needed even if it was visible on
    // another form.
    if (parentWidget() != form) setParent(form);
    FCurrentType = Kind;
    const int clientW = form->width(), clientH = form->height();
    // The numbers and phone keyboards keep the key size chosen last.
    if (Kind == ktNormal) ChooseKeySize(clientH);
    // It starts just below the client area. In a form 600 high at scale 1, a keyboard of 252
    // slides from 600 up to 348.
    setGeometry(0, clientH, clientW, int(std::lround(KindHeight(Kind) * FScale)));
    // Needed besides resizeEvent: a hidden widget gets that event when it is shown, and an
    // unchanged size brings none even if the key size differs.
    LayoutAll();
    ShowPage(Kind == ktNumbers ? FltSmallNums : Kind == ktPhone ? FltPhone : FltAlphabet);
    CloseAccentRow();
    show();
    raise();
    // Cleared before the slide starts, or SlideFinished would hide the keyboard on arrival.
    FHidingAnimation = false;
    FTimer1->start();
    Slide(y(), clientH - height());
    RaiseShown();
}

void TKQZKeyboardControl::HideKeyboard()
{
    if (FDestroying) return;
    // Set before the slide, as SlideFinished uses it to tell a slide out from a slide in.
    // IsVisible turns false at once too.
    FHidingAnimation = true;
    FTimer1->stop();
    if (!isHidden() && parentWidget()) {
        FFloatAnimation1->stop();
        Slide(y(), y() + height());
    }
    // The form is told when the slide begins, not when it ends, and also when the keyboard was
    // hidden already.
    RaiseHidden();
}

void TKQZKeyboardControl::Slide(int From, int To)
{
    FFloatAnimation1->stop();
    FFloatAnimation1->setStartValue(From);
    FFloatAnimation1->setEndValue(To);
    FFloatAnimation1->start();
}

void TKQZKeyboardControl::SlideFinished()
{
    if (!FHidingAnimation) return;
    hide();
    // Once detached, the keyboard no longer dies with the form and can be shown on another one.
    setParent(nullptr);
}

void TKQZKeyboardControl::Timer1Timer()
{
    if (!IsVisible()) return;
    QWidget* form = ActiveForm();
    // A difference in width is what triggers the work; with equal widths the keyboard stays as it
    // is.
    if (!form || form == this || width() == form->width()) return;
    // The keyboard jumps straight to its resting place here, so a slide in progress must not move
    // it afterwards.
    FFloatAnimation1->stop();
    if (parentWidget() != form) {
        setParent(form);
        show();
    }
    ChooseKeySize(form->height());
    const int h = int(std::lround(KindHeight(FCurrentType) * FScale));
    setGeometry(0, form->height() - h, form->width(), h);
    LayoutAll();
    raise();
}

// Computed from the bottom of the active form rather than the current position, so during a slide
// it already gives the resting place. Empty when no form is active.
QRect TKQZKeyboardControl::ScreenRect() const
{
    const QWidget* form = ActiveForm();
    if (!form || form == this) return QRect();
    const QPoint topLeft = form->mapToGlobal(QPoint(0, form->height() - height()));
    return QRect(topLeft, QSize(width(), height()));
}

void TKQZKeyboardControl::RaiseShown()
{
    // The cast gives null both for no active window and for a form that does not implement the
    // interface; neither is told anything.
    if (auto* form = dynamic_cast<IVirtualKeyboardForm*>(ActiveForm())) form->VirtualKeyboardShown(this, true, ScreenRect());
}

void TKQZKeyboardControl::RaiseHidden()
{
    if (auto* form = dynamic_cast<IVirtualKeyboardForm*>(ActiveForm())) form->VirtualKeyboardHidden(this, true, ScreenRect());
}

void TKQZKeyboardControl::NotifyState()
{
    if (IsVisible())
        RaiseShown();
    else
        RaiseHidden();
}

// ---------------------------------------------------------------------------------------------
// Module routines

bool UseOnScreenKeyboard()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return true;
#else
    constexpr bool ForceKeyboard = false, SuppressKeyboard = false;
    if (ForceKeyboard) return true;
    if (SuppressKeyboard) return false;
    // On other platforms the keyboard is used when at least one touch screen is attached.
    for (const QInputDevice* device : QInputDevice::devices())
        if (device->type() == QInputDevice::DeviceType::TouchScreen) return true;
    return false;
#endif
}

// Builds the keyboard on the first call, even for Kind 0, which hides it. Kind 2 shows the
// numbers, 3 the phone pad, and other values the normal keyboard.
void ShowOnScreenKeyboard(uint8_t Kind, bool /*Small*/)
{
    QPointer<TKQZKeyboardControl>& keyboard = Instance();
    if (!keyboard) {
        keyboard = new TKQZKeyboardControl;
        // The widget has to go while the application object still exists. With the keyboard as
        // context, the connection ends if it is deleted earlier.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, keyboard.data(), [] { FreeOnScreenKeyboard(); });
    }
    switch (Kind) {
    case 0: keyboard->HideKeyboard(); break;
    case 2: keyboard->ShowNumbersKeyboard(); break;
    case 3: keyboard->ShowPhoneKeyboard(); break;
    default: keyboard->ShowNormalKeyboard(); break;
    }
}

void HideOnScreenKeyboard()
{
    // Does not create a keyboard just to hide it.
    if (TKQZKeyboardControl* keyboard = Instance()) keyboard->HideKeyboard();
}

bool OnScreenKeyboardVisible()
{
    const TKQZKeyboardControl* keyboard = Instance();
    return keyboard && keyboard->IsVisible();
}

void NotifyOnScreenKeyboardState()
{
    if (TKQZKeyboardControl* keyboard = Instance()) keyboard->NotifyState();
}

QRect OnScreenKeyboardBounds()
{
    const TKQZKeyboardControl* keyboard = Instance();
    return keyboard ? keyboard->ScreenRect() : QRect();
}

TKQZKeyboardControl* OnScreenKeyboard() { return Instance(); }

void FreeOnScreenKeyboard()
{
    // Deleting null does nothing, so repeated calls are harmless. A keyboard still on a form is
    // taken out of it by Qt as it is deleted.
    delete Instance().data();
    Instance() = nullptr;
}

} // namespace pimoli
