// Script property names: the fixed table whose 1-based positions are the property ids, and lookups.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <string_view>
#include <vector>

namespace pimoli {

// Ids are stored in compiled macros and formulas and every object class switches on them: the order
// of the table never changes. Names beginning with "@" are scene-wide values, not object settings.
inline constexpr int MacroPropertyCount = 445;
extern const std::array<std::string_view, MacroPropertyCount> MacroPropertyNames; // [Id - 1]

QString PropertyName(int Index);        // the name of id Index; empty outside 1..445
bool IsSceneValueProperty(int Index);   // the name of id Index begins with "@"

// The id of the entry equal to Name with the ASCII letters a to z compared without case (other
// characters must match exactly); 0 when there is none, also for the empty name.
int FindPropertyIndex(QStringView Name);

// What an object lists of its script properties: name and id, in the order the class adds them.
struct TPropertyListItem {
    QString Name;
    int Id = 0;
    bool operator==(const TPropertyListItem&) const = default;
};
using TPropertyList = std::vector<TPropertyListItem>;

// Appends entry Index (name and id); an index outside 1..445 adds nothing.
void AddPropertyToList(TPropertyList& List, int Index);

} // namespace pimoli
