// Text elements of equations: a plain text run, a run with a bar along its top (a value) and a
// run with a stretched angle mark above it.
#pragma once

#include "canvas/EquationItem.h"
#include <QString>

namespace pimoli {

// Own fields after the element frame: the text as a string of the form (text form: with
// character entities). Own size in GetObjectSize: 2 x length + 6.
class TEQSimpleExpression : public TEquationItem {
public:
    TEQSimpleExpression() { TEQSimpleExpression::InitItem(); }
    explicit TEQSimpleExpression(const QString& Text) : TEQSimpleExpression() { SetExpression(Text); }
    void InitItem() override;
    QString Expression() const override { return FExpr; }
    // Stored typographic: apostrophes and hyphen-minus become quotation marks and en dashes.
    void SetExpression(const QString& Value) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    uint32_t GetObjectSize() const override;
    void Read(TEQStreamIn& S) override;
    void Write(TEQStreamOut& S) const override;
    void LoadObj(TEQBufferIn& B) override;
    void SaveObj(TEQBufferOut& B) override;
    void ExportObj(TEQTextOut& T) const override;
    void ImportObj(TEQTextIn& T) override;

protected:
    QString FExpr;
};

// A value run: the text, then int32 Style in every form (Style changes nothing drawn).
class TEQSimpleValue : public TEQSimpleExpression {
public:
    TEQSimpleValue() { TEQSimpleValue::InitItem(); }
    void InitItem() override;
    int32_t Style() const { return FStyle; }
    void SetStyle(int32_t Value) { FStyle = Value; }
    void Paint(TDibCanvas& ACanvas) override;
    uint32_t GetObjectSize() const override;
    void Read(TEQStreamIn& S) override;
    void Write(TEQStreamOut& S) const override;
    void LoadObj(TEQBufferIn& B) override;
    void SaveObj(TEQBufferOut& B) override;
    void ExportObj(TEQTextOut& T) const override;
    void ImportObj(TEQTextIn& T) override;

private:
    int32_t FStyle = 1;
};

// An angle run: its rectangle reaches up over the mark and one spacing further right.
class TEQSimpleAngle : public TEQSimpleExpression {
public:
    TEQSimpleAngle() { TEQSimpleAngle::InitItem(); }
    void InitItem() override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
};

} // namespace pimoli
