// Vietnamese case and sort-key tables, key comparisons, composition and "&#" character entities.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>

namespace pimoli {

// One lower/upper pair of the case table (106 pairs).
struct TCasePair {
    char16_t Lower;
    char16_t Upper;
};

// One sort-key entry (134 entries): a letter with diacritics and the key text that makes plain
// code-unit comparison order it after its base letter, e.g. 'ấ' -> "a{61", 'Đ' -> "D{".
struct TVietCodeItem {
    char16_t Code;
    const char16_t* ABCStr;
};

// One composition entry (160 entries): a letter followed by a digit key, e.g. "a6" -> 'â'.
struct TComplexItem {
    char16_t ciSet[3];
    char16_t ciCode;
};

std::span<const TCasePair> VietCaseTable();
std::span<const TVietCodeItem> VietCodeTable();
std::span<const TComplexItem> VietComplexTable();

class TCaseList {
public:
    QChar Lowercase(QChar ch) const;   // ch itself when it is no upper member of a pair
    QChar Uppercase(QChar ch) const;
    bool IsLowercase(QChar ch) const;
    bool IsUppercase(QChar ch) const;
};

class TCharSetList {
public:
    QString Title() const { return FTitle; }
    uint16_t Style() const { return FStyle; }
    void SetStyle(uint16_t Value) { FStyle = Value; }
    QString HotKeys() const { return FHotKeys; }

    bool IsHotKey(QChar ch) const;     // a character above 255 counts as 255
    // Style 0 composes the pair PreChar, CurChar; style 1 takes the NUL-terminated PreWord as the
    // key. Buf (two units) receives the composed character and a NUL, or only the NUL when the key
    // is unknown; another style leaves Buf alone. Returns the style.
    uint16_t ProcessChar(QChar PreChar, QChar CurChar, const char16_t* PreWord, char16_t* Buf) const;

private:
    QString FTitle = QStringLiteral("Vietnamese KeyCode");
    uint16_t FStyle = 0;
    QString FHotKeys = QStringLiteral("123456789");
};

// The process-wide instances.
TCaseList& VietCaseList();
TCharSetList& VietCharSetList();

// The composed character of a two-character key; 0 when the key is not in the table.
char16_t VietComposeKey(QStringView Key);

QChar VietLowerChar(QChar ch);
QChar VietUpperChar(QChar ch);
// In place, unit by unit; the pointer forms stop at the NUL.
void VietUpperCaseBuffer(char16_t* P);
void VietLowerCaseBuffer(char16_t* P);
void VietUpperCaseBuffer(QString& S);
void VietLowerCaseBuffer(QString& S);

QString VietCharKey(QChar ch);
QString VietSortKey(const char16_t* P);
QString VietSortKey(QStringView S);

// Comparisons of sort keys, unit by unit; the result is the difference of the first differing
// units (a text that ends first counts as 0 there). Texts end at their first NUL.
int VietStrComp(const char16_t* P, const char16_t* Q);
int VietStrComp(QStringView P, QStringView Q);
// a..z folded to A..Z; a tie is decided by VietStrComp.
int VietStrIComp(const char16_t* P, const char16_t* Q);
int VietStrIComp(QStringView P, QStringView Q);
// Key already is a sort key.
int VietStrCompKey(const char16_t* P, const char16_t* Key);
int VietStrCompKey(QStringView P, QStringView Key);
// a..z folded, no tie-break: texts differing only in case give 0.
int VietStrICompKey(const char16_t* P, const char16_t* Key);
int VietStrICompKey(QStringView P, QStringView Key);

// Character entities: units above 255 (above 126 for the Ascii form) become "&#", the decimal
// code and "#"; decoding undoes them and tolerates a missing closing "#".
QString EncodeCharEntities(QStringView S);
QString EncodeCharEntitiesAscii(QStringView S);
QString DecodeCharEntities(QStringView S);

} // namespace pimoli
