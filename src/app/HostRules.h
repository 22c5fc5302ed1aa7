// What the host answers to its scenes: messages, queries, the part table and store pages.
#pragma once

#include "scene/HostParts.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pimoli {

class TMainDataObj;
class TPathAlias;

inline const QString MsgSoundInitError = QStringLiteral("Không khởi tạo được thư viện xử lý âm thanh!");
inline const QString MsgDataOpenError = QStringLiteral(
    "Không mở được file dữ liệu. Có thể do cài đặt hoặc tải bị lỗi. Bạn vui lòng tải và cài đặt lại.");
inline const QString MsgInstallError =
    QStringLiteral("Quá trình tải và cài đặt đã có lỗi. Bạn vui lòng gỡ bỏ ứng dụng và tải lại.");
inline const QString MsgNewVersion = QStringLiteral(
    "Đã có phiên bản mới. Hãy cập nhật ngay để trải nghiệm hết các tính năng của ứng dụng.");

// Scene events the host acts on, besides the part events of scene/HostParts.h.
inline constexpr int EventSetUsername = 100;   // string event
inline constexpr int EventStorePage = 500;     // user event, app-list entry in the second value

// Load errors of the main (1) and the sub scene (2): the data error text, " (", the file's name
// without folder and extension, ")". Other codes come from scripts: no message.
std::optional<QString> LoadErrorMessage(int ErrorCode, const QString& Msg);

// "ShowApp" (exactly) answers 1; false leaves the value as the scene set it.
bool AnswerQueryValue(const QString& ID, float& AValue);
// "Username" and "ConfigFile" (exactly); false leaves the value as it was.
bool AnswerQueryString(const QString& ID, QString& AValue, const QString& Username, const QString& ConfigFile);
QString ConfigFilePath(const TMainDataObj& Data); // "users.inf" in the User folder

// The recommended-application list: lines "name;store id;short name;page", the lines of the
// setting joined by "|". Entry N (from 1) opens StoreBase + its fourth field; empty when N is
// out of range, the line has fewer than four fields or there is no store address.
QStringList AppListLines(const QString& Setting);
QString StorePageAddress(const QStringList& AppList, int N, const QString& StoreBase);

} // namespace pimoli
