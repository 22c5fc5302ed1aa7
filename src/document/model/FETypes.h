// Shared state of one formatted document: the tables it owns, caret, selection, highlight and
// drawing scale, plus the record, option and event types the document engine passes around.
#pragma once

#include "core/GeneralTypes.h"

#include <QPoint>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QWidget;

namespace pimoli {

class TEditorBuffer;
class TEditorFonts;
class TEditorParagraphs;
class TEditorObjects;
class TEditorLines;
class THyperLinks;
class TEditorPages;
struct TCharFormat;
struct TParaFormat;
struct TBullet;
struct TObjectInfo;
struct THyperTextInfo;
struct TCommentInfo;

// Units of the text that carry meaning of their own.
inline constexpr char16_t chNull = 0x0000;
inline constexpr char16_t chObject = 0x0001; // anchor of an embedded object; its format byte is the ID
inline constexpr char16_t chTab = 0x0009;
inline constexpr char16_t chLF = 0x000A;
inline constexpr char16_t chCR = 0x000D;
inline constexpr uint8_t MarkBit = 0x80;     // bit 7 of an ordinary character's format byte

// A set of the ordinals of a small enumeration, bit n standing for ordinal n.
template <class E> class TSmallSet {
public:
    constexpr TSmallSet() = default;
    constexpr TSmallSet(std::initializer_list<E> Items)
    {
        for (E e : Items) Include(e);
    }
    constexpr bool Has(E e) const { return (FBits >> unsigned(e)) & 1u; }
    constexpr void Include(E e) { FBits |= 1u << unsigned(e); }
    constexpr void Exclude(E e) { FBits &= ~(1u << unsigned(e)); }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TSmallSet&) const = default;

private:
    uint32_t FBits = 0;
};

enum class TEditorDocumentType : uint8_t { dtNormal, dtUseTemplate, dtTemplate };
enum class TEditorOption : uint8_t {
    eoNoModify, eoWithHotspot, eoExpert, eoCanLoadSave, eoRespond, eoObjectClick, eoSingleClickWord,
    eoSimple, eoAutoStrokeQuote
};
using TEditorOptions = TSmallSet<TEditorOption>;
enum class TEditorFindOption : uint8_t { efoMatchCase, efoWholeWord };
using TEditorFindOptions = TSmallSet<TEditorFindOption>;
enum class TEditorMarkType : uint8_t { mtZigzag, mtColor };
enum class TEditorHighlightType : uint8_t { htText, htBar };

// Integer rectangle with exclusive right and bottom edges, all zero when new.
struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// Horizontal room of one laid-out line and the extra height floated objects push above it.
struct TLineRegion {
    int16_t Left = 0, Right = 0, MoreHeight = 0;
    bool operator==(const TLineRegion&) const = default;
};

// One laid-out line, as the layout fills it and drawing reads it.
struct TLineInfo {
    int32_t tmLeft = 0;
    int32_t tmRight = 0;
    uint16_t tmWidth = 0;
    uint16_t tmHeight = 0;
    uint16_t tmBaseline = 0;
    uint16_t tmTextHeight = 0;
    bool tmBreakPara = false;
    bool tmEndOfDoc = false;
    uint16_t tmLength = 0;
    bool tmFirstLine = false;
    uint32_t tmIndex = 0;
    TRect tmParaRegion;
    TRect tmRegion;
    bool tmWrapping = false;
    TLineRegion tmLineRegion;
    int32_t tmLeftIndent = 0;
    bool tmEraseBackground = false;
    TRect tmBkgndRegion;
    uint8_t tmAlignment = 0;
    bool tmTopBorder = false;
    bool tmBottomBorder = false;
    bool tmSamePrevPara = false;
    bool tmSameNextPara = false;
    int32_t tmWindowPosition = 0;
    int32_t tmDocPosition = 0;
    uint16_t tmBreakCount = 0;
    int32_t tmJustifyWidth = 0;
    bool operator==(const TLineInfo&) const = default;
};

// Owner of a table whose type is complete only in its own unit: the deleter is taken where the
// table is made, so this header needs no more than the forward declaration.
template <class T> using TOwned = std::unique_ptr<T, void (*)(T*)>;
template <class T, class... A> TOwned<T> MakeOwned(A&&... Args)
{
    return TOwned<T>(new T(std::forward<A>(Args)...), [](T* p) { delete p; });
}

// Events of the document view. Pointers stay owned by whoever raises the event.
using TEditorHyperLinkEvent = std::function<void(TObject* Sender, const THyperTextInfo* Info)>;
using TEditorCommentEvent = std::function<void(TObject* Sender, int X, int Y, const TCommentInfo& Info)>;
using TEditorObjectClick = std::function<void(TObject* Sender, void* AData, TObjectInfo* Attr)>;
using TEditorQueryObjectData = std::function<void(TObject* Sender, const QString& AText, uint16_t AStyle,
                                                  void*& AHandle, uint32_t& dataSize)>;
using TEditorSelectEvent = std::function<void(TObject* Sender, int X, int Y)>;
using TEditorGetFontGlyphDescent = std::function<void(TObject* Sender, float& ADescent)>;

// Character classes of the text.
bool IsWordDelimiter(char16_t Ch);
bool IsLineEnd(char16_t Ch);
bool IsSentenceEndChar(char16_t Ch);
bool IsBreakChar(char16_t Ch);
void SwapIntegers(int32_t& A, int32_t& B);
void SwapCardinals(uint32_t& A, uint32_t& B);

// The state every part of the document engine shares. The layout engine derives from it and
// overrides the virtual operations; the tables live exactly as long as the state.
class TEditorInfo : public TObject {
public:
    TEditorInfo(QWidget* AEditor, const QRectF& ABoundRect);
    ~TEditorInfo() override;
    TEditorInfo(const TEditorInfo&) = delete;
    TEditorInfo& operator=(const TEditorInfo&) = delete;

    virtual void RepaintParent();
    virtual void* ObjectGetData(TObjectInfo* Info, uint32_t& dataSize);
    virtual void ObjectClick(TObject* Obj, int32_t x, int32_t y);
    virtual TCharFormat GetDefaultCharFormat();
    virtual TParaFormat GetDefaultParaFormat();

    const char16_t* TextBuffer() const;
    const uint8_t* FormatBuffer() const;
    uint32_t TextLength() const;
    int32_t AbsTopLinePos() const;
    int32_t GetLinePos(uint32_t Idx) const;
    uint32_t GetAbsPosition(int32_t AtLine) const;

    const TEditorGetFontGlyphDescent& OnGetDescent() const { return FOnGetDescent; }
    void SetOnGetDescent(TEditorGetFontGlyphDescent Value) { FOnGetDescent = std::move(Value); }

private:
    TEditorGetFontGlyphDescent FOnGetDescent;

public:
    QWidget* eiDocument = nullptr;
    TColor eiBackgroundColor = 0xFFFFFF;
    bool eiTransparent = true;
    uint32_t eiIndex = 0;
    TEditorDocumentType eiEditorType = TEditorDocumentType::dtNormal;
    std::unique_ptr<TEditorBuffer> eiBuffers;
    TOwned<TEditorFonts> eiFonts{nullptr, nullptr};
    TOwned<TEditorParagraphs> eiParas{nullptr, nullptr};
    std::unique_ptr<TEditorObjects> eiObjects;
    std::unique_ptr<TEditorLines> eiLines;
    std::unique_ptr<THyperLinks> eiLinks;
    std::unique_ptr<TEditorPages> eiPages;
    TRect eiBoundRect;
    bool eiSelecting = false;
    uint32_t eiSelStart = 0, eiSelEnd = 0;
    bool eiPrinting = false;
    int32_t eiHighStart = 0, eiHighEnd = 0;
    TColor eiHighColor = 255;
    uint8_t eiState = 0;
    TColor eiStateColor = 255;
    TLineInfo eiCurrentLine;
    bool eiUndoing = false;
    bool eiFitting = true;
    uint8_t eiHighlightStyle = 0;
    bool eiUseDibFont = false;
    float eiScale = DefaultScaleFactor;
    bool eiExpert = true;
    QPoint eiViewportOrigin;
    // The bullet record, like the format tables, belongs to its own unit; holding it by pointer
    // keeps this header, which every unit of the engine includes, free of the format headers.
    TOwned<TBullet> LastBullet{nullptr, nullptr};
    float ObjectOpacity = 1.0f;

protected:
    // Fills the font and paragraph tables afresh with their defaults and copies paragraph 0's
    // bullet into LastBullet. The constructor calls it with this class's defaults; a derived
    // engine calls it again from its own constructor once its defaults are in place, since a
    // base constructor cannot reach the derived overrides.
    void FillTables();
};

} // namespace pimoli
