// The string list object: items, the whole-list text, the expression tokeniser, property text and
// script properties.
#include "objects/widgets/StringList.h"

#include "core/GeneralTypes.h"
#include "scene/Types.h"

#include <algorithm>

namespace pimoli {

namespace {

// pnCount ignores writes, and pnExpression has no case in GetValue, so reading it is left to the
// base class.
enum : uint16_t {
    pnText = 131,
    pnItemIndex = 165,
    pnCount = 169,
    pnDataText = 267,
    pnSepChar = 432,
    pnExpression = 433,
};

// SetExpression stores these numbers as the item data of each token, where GetItemData returns
// them, so changing a value changes what callers see.
enum : int { tkBracket = 0, tkOperator = 1, tkNumber = 2, tkFraction = 3, tkWord = 4, tkPower = 5, tkTilde = 6 };

// The slash belongs to a number, so "3/4" stays one token. A minus sign does not: "-5" gives an
// operator and a number.
bool NumberChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'/' || u == u',' || u == u'.';
}

} // namespace

TXQStringList::TXQStringList()
{
    FStyle = StringListStyle;
    FID = -1;
    FActive = false;
}

std::unique_ptr<TXQObjBase> TXQStringList::NewInstance() const { return std::make_unique<TXQStringList>(); }

void TXQStringList::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = StringListStyle;
    FActive = false;
    // Items are not copied; the new list starts empty and takes over only the separator.
    FList.clear();
    FDataList.clear();
    if (const auto* src = dynamic_cast<const TXQStringList*>(AObj); src && src != this) FSepChar = src->FSepChar;
    FSelIndex = -1;
}

bool TXQStringList::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FID = -1;
    FStyle = StringListStyle;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Items

int TXQStringList::AddItem(const QString& st, int AData)
{
    // FList and FDataList run in parallel: entry i of one belongs to entry i of the other, so each
    // change must be made to both.
    FList.append(st);
    FDataList.append(QString::number(AData));
    FSelIndex = Count() - 1;
    return FSelIndex;
}

int TXQStringList::InsertItem(const QString& st, int AData, int AtIndex)
{
    // An index outside the list is moved to the nearest end: with 3 items, 9 inserts at 3 and -1
    // at 0. The result is the place really used.
    const int at = std::clamp(AtIndex, 0, Count());
    FList.insert(at, st);
    FDataList.insert(at, QString::number(AData));
    FSelIndex = at;
    return at;
}

void TXQStringList::DeleteItem(int Idx)
{
    if (!ValidIndex(Idx)) return;
    FList.removeAt(Idx);
    FDataList.removeAt(Idx);
    // Deleting clears the selection, even when another item was selected; an invalid index leaves
    // it alone.
    FSelIndex = -1;
}

void TXQStringList::Clear()
{
    FList.clear();
    FDataList.clear();
    FSelIndex = -1;
}

QString TXQStringList::GetItemText(int idx) const { return ValidIndex(idx) ? FList[idx] : QString(); }

int TXQStringList::GetItemData(int idx) const
{
    // 0 stands for a bad index and for data that is no number, so callers cannot tell these from a
    // stored 0.
    if (!ValidIndex(idx)) return 0;
    bool ok = false;
    const int v = FDataList[idx].toInt(&ok);
    return ok ? v : 0;
}

void TXQStringList::SetDataText(const QString& Text)
{
    QString text = Text;
    // The separator is turned into a line break first, so with ";" the text "a;b" gives two items.
    // Real line breaks still split as well.
    if (!FSepChar.isEmpty()) text.replace(FSepChar, QStringLiteral("\n"));
    // Unlike Clear, this keeps FSelIndex, which may then lie outside the new list; the item
    // accessors check it before use.
    FList.clear();
    FDataList.clear();
    // Lines end at CR LF, CR or LF; a final break adds no empty item.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        FList.append(text.mid(start, i - start));
        // CR LF counts as one break. Two breaks in a row do give an empty item: "a", CR LF, CR LF,
        // "b" becomes "a", "" and "b".
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) FList.append(text.mid(start));
    for (qsizetype i = 0; i < FList.size(); ++i) FDataList.append(QStringLiteral("0"));
}

QString TXQStringList::DataText() const
{
    QString out;
    // Each item, the last included, ends with CR LF, and the separator is not put back.
    // SetDataText restores the same items if none contains a line break or the separator.
    for (const QString& s : FList) out += s + QStringLiteral("\r\n");
    return out;
}

// Splits a formula into tokens, one item each with its kind as data. "2*x^3/4" gives 2 (number), *
// (operator), x (word), ^ (power) and 3/4 (fraction), leaving item 4 selected.
void TXQStringList::SetExpression(const QString& Text)
{
    // The lists are emptied without touching the selection: it ends on the last token added, or
    // stays as it was when there is none.
    FList.clear();
    FDataList.clear();
    QString number, word;
    bool inBrackets = false;
    auto flushNumber = [&] {
        if (number.isEmpty()) return;
        // The search starts at the second character, so a leading slash does not make a fraction:
        // "/4" is a number.
        AddItem(number, number.indexOf(u'/', 1) > 0 ? tkFraction : tkNumber);
        number.clear();
    };
    auto flushWord = [&] {
        if (word.isEmpty()) return;
        AddItem(word, tkWord);
        word.clear();
    };
    for (const QChar c : Text) {
        // Between square brackets all characters up to the closing one are taken literally, so
        // "[a+b c]" gives the single word "a+b c".
        if (inBrackets) {
            if (c == u']') {
                flushWord();
                inBrackets = false;
            } else {
                word += c;
            }
            continue;
        }
        switch (c.unicode()) {
        // Blanks are dropped without ending a token: "1 000" gives the number "1000".
        case u' ': break;
        case u'(':
        case u')':
        case u'=':
            // The pending token is added before the symbol to keep the items in text order.
            flushNumber();
            flushWord();
            AddItem(QString(c), tkBracket);
            break;
        case u'*':
        case u'+':
        case u'-':
        case u':':
        case u'^':
        case u'~':
            flushNumber();
            flushWord();
            AddItem(QString(c), c == u'^' ? tkPower : c == u'~' ? tkTilde : tkOperator);
            break;
        case u'[': inBrackets = true; break;
        default:
            if (NumberChar(c)) {
                number += c;
                // A change between digits and other characters also ends a token: "x2" gives the
                // word "x" and the number "2".
                flushWord();
            } else {
                flushNumber();
                word += c;
            }
            break;
        }
    }
    // The last token has no symbol after it to flush it; this also adds the word of a bracket left
    // open.
    flushNumber();
    flushWord();
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQStringList::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    // Only the separator is added here, not the items.
    AddPropLine(out, "SepChar", FSepChar);
    return out;
}

void TXQStringList::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"SepChar")
        FSepChar = Value;
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQStringList::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnText:
        // Changes the text of the selected item and keeps its data; without a valid selection
        // nothing happens.
        if (ValidIndex(FSelIndex)) FList[FSelIndex] = SValue;
        break;
    // Stored unchecked; an index outside the list acts as no selection when the text is read or
    // written.
    case pnItemIndex: FSelIndex = RoundInt(IValue); break;
    case pnCount: break;
    case pnDataText: SetDataText(SValue); break;
    case pnSepChar: FSepChar = SValue; break;
    case pnExpression: SetExpression(SValue); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQStringList::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnText: SValue = GetItemText(FSelIndex); return vkString;
    case pnItemIndex: Value = FSelIndex; return vkNumber;
    case pnCount: Value = Count(); return vkNumber;
    case pnDataText: SValue = DataText(); return vkString;
    case pnSepChar: SValue = FSepChar; return vkString;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
}

void TXQStringList::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (const int id : {pnItemIndex, pnText, pnDataText, pnExpression, pnSepChar, pnCount}) AddPropertyToList(List, id);
}

void RegisterStringListObject()
{
    RegisterSceneObjectKind(TXQStringList::StringListStyle,
                            SceneObjectKindOf<TXQStringList>("TXQStringList", true));
}

} // namespace pimoli
