// Symbol elements of equations: one glyph of the symbol database as an element of a row, picked
// by a Symbol-font character code, by a special-arrow style or by a sign style.
#pragma once

#include "canvas/EquationItem.h"
#include <cstdint>
#include <memory>

namespace pimoli {

class TSymbolObject;

// Own fields after the element frame (no child rows):
//   stream / buffer  uint8 CharCode, int32 FontHeight, uint8 LockFontSize
//   text             three integer fields: code, font height, lock flag (1 or 0)
// Own size in GetObjectSize: 6. FontHeight and LockFontSize are carried, never read by layout.
class TEQSymbolChar : public TEquationItem {
public:
    TEQSymbolChar();
    ~TEQSymbolChar() override;
    void InitItem() override;
    void SetFontSize(float Value) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    uint32_t GetObjectSize() const override { return TEquationItem::GetObjectSize() + SymbolFieldsSize(); }
    void Read(TEQStreamIn& S) override;
    void Write(TEQStreamOut& S) const override;
    void LoadObj(TEQBufferIn& B) override;
    void SaveObj(TEQBufferOut& B) override;
    void ExportObj(TEQTextOut& T) const override;
    void ImportObj(TEQTextIn& T) override;

    virtual void UpdateCharID();
    virtual void ReadSymbolFields(TEQStreamIn& S);
    virtual void WriteSymbolFields(TEQStreamOut& S) const;
    virtual void LoadSymbolFields(TEQBufferIn& B);
    virtual void SaveSymbolFields(TEQBufferOut& B) const;
    virtual void ExportSymbolFields(TEQTextOut& T) const;
    virtual void ImportSymbolFields(TEQTextIn& T);
    virtual uint32_t SymbolFieldsSize() const { return 6; }

    // The glyph at FontSize x the scale it was built for; none for glyph number 0.
    void BuildSymbol();
    const TSymbolObject* Symbol() const { return FSymbol.get(); }
    // Glyph width in logical units; 0 without a glyph.
    float SymbolWidth() const;
    uint8_t CharCode() const { return FCharCode; }
    void SetCharCode(uint8_t Value);
    int CharID() const { return FCharID; }
    int FontHeight() const { return FFontHeight; }
    void SetFontHeight(int Value) { FFontHeight = Value; }
    bool LockFontSize() const { return FLockFontSize; }
    void SetLockFontSize(bool Value) { FLockFontSize = Value; }
    bool LockPosition = false;

    // The glyph number of a Symbol-font character code; 0 for codes without a glyph.
    static int GlyphOfCharCode(uint8_t Code);

protected:
    std::unique_ptr<TSymbolObject> FSymbol;
    uint8_t FCharCode = 32;
    float FScaleFactor = 2;
    int32_t FFontHeight = 16;
    bool FLockFontSize = true;
    uint16_t FScale = 0;
    int FCharID = 0;
};

// One of six special arrows by Style; own field uint8 Style (text form: one integer field),
// own size 1.
class TEQSpecialArrow : public TEQSymbolChar {
public:
    TEQSpecialArrow();
    void InitItem() override;
    void UpdateCharID() override;
    void ReadSymbolFields(TEQStreamIn& S) override;
    void WriteSymbolFields(TEQStreamOut& S) const override;
    void LoadSymbolFields(TEQBufferIn& B) override;
    void SaveSymbolFields(TEQBufferOut& B) const override;
    void ExportSymbolFields(TEQTextOut& T) const override;
    void ImportSymbolFields(TEQTextIn& T) override;
    uint32_t SymbolFieldsSize() const override { return 1; }

    uint8_t Style() const { return FStyle; }
    void SetStyle(uint8_t Value);
    static int GlyphOfArrowStyle(int Style);

protected:
    uint8_t FStyle = 1;
};

// One of nine signs by Style, stored as the special arrow.
class TEQSign : public TEQSpecialArrow {
public:
    TEQSign();
    void InitItem() override;
    void UpdateCharID() override;
    static int GlyphOfSignStyle(int Style);
};

} // namespace pimoli
