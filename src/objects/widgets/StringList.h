// The string list object (module Talvo.StringList, scene type 63): an invisible list of strings
// for scripts, each item a text and a whole-number data value, with a selected item, a separator
// for loading the whole list from one text, and a tokeniser (Expression) that splits a formula-like
// text into numbers, fractions, operators, brackets and words with a kind code per token.
#pragma once

#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines:
//   key      value              read when not well-formed
//   SepChar  the separator      taken as it is
// Nothing is appended after the base record. The items are run-time data: neither saved nor
// copied.
//
// Token kind codes of Expression (the items' data):
//   0 "(", ")", "="    1 "*", "+", "-", ":"    2 number    3 fraction (a "/" after the first
//   character)    4 word, or the text between "[" and "]"    5 "^"    6 "~"
class TXQStringList : public TXQObjBase, public IXQStringListKind {
public:
    static constexpr uint8_t StringListStyle = 63;

    TXQStringList(); // Create: no picture, inactive, no items, no selection

    int Count() const { return int(FList.size()); }
    int SelIndex() const { return FSelIndex; }
    const QString& SepChar() const { return FSepChar; }
    void SetSepChar(const QString& Value) { FSepChar = Value; }

    // Replaces the items by the lines of Text (the separator, when set, breaking lines too); all
    // data 0, the selection kept.
    void SetDataText(const QString& Text);
    QString DataText() const;    // every text followed by CR LF
    // Replaces the items by the tokens of Text; the selection ends on the last token.
    void SetExpression(const QString& Text);

    int InsertItem(const QString& st, int AData, int AtIndex);   // AtIndex clamped into 0 .. Count

    // ---- item operations of the scene's item commands and readers ----
    int AddItem(const QString& st, int AData) override;
    void DeleteItem(int Idx) override;
    void Clear() override;
    QString GetItemText(int idx) const override;
    int GetItemData(int idx) const override;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* /*ADib*/) override {}
    void Draw(TXQDibContext* /*ADib*/) override {}
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }

private:
    bool ValidIndex(int idx) const { return idx >= 0 && idx < Count(); }

    QStringList FList;
    QStringList FDataList;   // one decimal text per item, parallel to FList
    QString FSepChar;
    int FSelIndex = -1;
};

void RegisterStringListObject();

} // namespace pimoli
