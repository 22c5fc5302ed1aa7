// What the host answers to its scenes: messages, queries, the part table and store pages.
#include "app/HostRules.h"

#include "app/MainData.h"

namespace pimoli {

// Pure lookups and text handling for the host: unknown codes, unknown names and malformed list
// entries give an empty result or false rather than an error.
std::optional<QString> LoadErrorMessage(int ErrorCode, const QString& Msg)
{
    if (ErrorCode != 1 && ErrorCode != 2) return std::nullopt;
    QString name = Msg;
    // Both separators count, whatever the platform, and only the last dot is cut:
    // "data\part.one.pak" becomes "part.one".
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0) name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return MsgDataOpenError + QStringLiteral(" (") + name + u')';
}

bool AnswerQueryValue(const QString& ID, float& AValue)
{
    if (ID != u"ShowApp") return false;
    AValue = 1;
    return true;
}

bool AnswerQueryString(const QString& ID, QString& AValue, const QString& Username, const QString& ConfigFile)
{
    if (ID == u"Username") {
        AValue = Username;
        return true;
    }
    if (ID == u"ConfigFile") {
        AValue = ConfigFile;
        return true;
    }
    return false;
}

QString ConfigFilePath(const TMainDataObj& Data) { return Data.UserAlias()->GetFullPath(QStringLiteral("users.inf")); }

QStringList AppListLines(const QString& Setting)
{
    // Splitting an empty string would give one empty line, which would count as an entry.
    if (Setting.isEmpty()) return {};
    return Setting.split(u'|');
}

QString StorePageAddress(const QStringList& AppList, int N, const QString& StoreBase)
{
    // N counts from 1 while the list counts from 0, so this check must come before AppList[N - 1].
    if (N <= 0 || N > AppList.size() || StoreBase.isEmpty()) return {};
    const QStringList fields = AppList[N - 1].split(u';');
    if (fields.size() < 4) return {};
    return StoreBase + fields[3];
}

} // namespace pimoli
