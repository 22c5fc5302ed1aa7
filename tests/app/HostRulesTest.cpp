// The host's answers: load-error texts, queries, the part table, store pages; the data module.
#include "app/HostRules.h"
#include "app/MainData.h"

#include "core/DibProcs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {
QString S(const char* text) { return QString::fromUtf8(text); }
}

// Only codes 1 and 2 produce a text. The name in it is what follows the last slash or backslash,
// less the last extension only, so "Sub Scene.v2.gmf" keeps its ".v2". An empty path still gives
// the message, with nothing between the brackets.
TEST(HostRules, LoadErrorMessages)
{
    struct Case {
        int code;
        const char* msg;
        const char* name; // nullptr: no message
    };
    const Case cases[] = {
        {1, "/opt/pimoli/Data/English/Start.gmf", "Start"},
        {2, "/opt/pimoli/Data/Sub Scene.v2.gmf", "Sub Scene.v2"},
        {1, "Data\\ABC\\Bai1.gmf", "Bai1"},
        {1, "NoFolder.gmf", "NoFolder"},
        {1, "/tmp/noext", "noext"},
        {2, "", ""},
        {0, "/x/y.gmf", nullptr},
        {3, "/x/y.gmf", nullptr},
        {-1, "/x/y.gmf", nullptr},
        {101, "/x/y.gmf", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = LoadErrorMessage(c.code, S(c.msg));
        // A null name marks a code without a message; the loop has to move on here, before S is
        // given that pointer.
        if (!c.name) {
            EXPECT_FALSE(text.has_value()) << c.code;
            continue;
        }
        ASSERT_TRUE(text.has_value()) << c.msg;
        EXPECT_EQ(*text, S("Không mở được file dữ liệu. Có thể do cài đặt hoặc tải bị lỗi. Bạn vui lòng tải và cài đặt "
                           "lại. (") + S(c.name) + u')')
            << c.msg;
    }
}

// Query names match exactly: another letter case or a trailing blank is a different name. An
// unanswered string query must leave the caller's variable alone, which the preset "keep" shows.
TEST(HostRules, Queries)
{
    struct StrCase {
        const char* id;
        bool answered;
        const char* value;
    };
    const StrCase strCases[] = {
        {"Username", true, "Bé Na"},   {"ConfigFile", true, "/base/User/users.inf"},
        {"username", false, "keep"},   {"CONFIGFILE", false, "keep"},
        {"Username ", false, "keep"},  {"ShowApp", false, "keep"},
        {"", false, "keep"},
    };
    for (const StrCase& c : strCases) {
        QString v = S("keep");
        EXPECT_EQ(AnswerQueryString(S(c.id), v, S("Bé Na"), S("/base/User/users.inf")), c.answered) << c.id;
        EXPECT_EQ(v, S(c.value)) << c.id;
    }
    struct ValCase {
        const char* id;
        float value;
    };
    // The value column also serves as the expected return: 1 means answered, 0 means refused with
    // v still at its initial 0.
    const ValCase valCases[] = {{"ShowApp", 1}, {"showapp", 0}, {"SHOWAPP", 0}, {"Username", 0}, {"", 0}};
    for (const ValCase& c : valCases) {
        float v = 0;
        EXPECT_EQ(AnswerQueryValue(S(c.id), v), c.value == 1) << c.id;
        EXPECT_EQ(v, c.value) << c.id;
    }
}

TEST(HostRules, StorePages)
{
    // Entries are separated by "|" and their fields by ";". The fourth field is appended to the
    // base address and later fields are ignored. The second entry is too short to have a page but
    // still takes its place in the numbering, so the third stays number 3.
    const QStringList list = AppListLines(S("Bé học toán;111;math;pimoli-math|Short;222;s|Chữ;333;abc;pimoli-abc;extra"));
    ASSERT_EQ(list.size(), 3);
    const QString base = S("https://store.example/app/");
    struct Case {
        int n;
        const char* address;
    };
    const Case cases[] = {
        {1, "https://store.example/app/pimoli-math"},
        {2, ""},  // three fields only
        {3, "https://store.example/app/pimoli-abc"},
        {4, ""}, {0, ""}, {-1, ""},
    };
    // Numbers count from 1; 0, negatives and numbers past the end give an empty address instead of
    // indexing the list.
    for (const Case& c : cases) EXPECT_EQ(StorePageAddress(list, c.n, base), S(c.address)) << c.n;
    EXPECT_EQ(StorePageAddress(list, 1, QString()), QString());
    EXPECT_TRUE(AppListLines(QString()).isEmpty());
}

TEST(MainData, FoldersAndPartTable)
{
    // Declared before the data object, so it is destroyed after it and the folders outlive their
    // user.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = tmp.path() + u'/';
    TMainDataObj data(nullptr, tmp.path(), TVersionCheckSettings{});

    // The constructor alone has created both folders; nothing else has touched the temporary
    // directory yet.
    EXPECT_TRUE(QDir(base + S("Data")).exists());
    EXPECT_TRUE(QDir(base + S("User")).exists());
    EXPECT_EQ(data.DataAlias()->Folder(), base + S("Data"));
    EXPECT_EQ(data.AppAlias()->Folder(), base + S("Data"));
    EXPECT_EQ(data.UserAlias()->Folder(), base + S("User"));
    EXPECT_EQ(data.EnglishPath()->GetFullPath(S("Start.gmf")), base + S("Data/English/Start.gmf"));
    EXPECT_EQ(data.ABCPath()->GetFullPath(S("Start.gmf")), base + S("Data/ABC/Start.gmf"));
    EXPECT_EQ(data.MathPath()->GetFullPath(S("Start.gmf")), base + S("Data/Math/Start.gmf"));
    EXPECT_EQ(ConfigFilePath(data), base + S("User/users.inf"));
    EXPECT_FALSE(data.AppVersionChecked());
    EXPECT_FALSE(data.HasNewVersion());
    EXPECT_FALSE(data.PhoneDevice());

    struct Case {
        int part;
        TPathAlias* alias;
        const char* scene;
    };
    // A null alias marks a part number that must have no start scene. Part 0 starts in the
    // application folder with User.gmf, while parts 1 to 3 each open Start.gmf in their own
    // subfolder of Data.
    const Case cases[] = {
        {0, data.AppAlias(), "User.gmf"},      {1, data.EnglishPath(), "Start.gmf"},
        {2, data.ABCPath(), "Start.gmf"},      {3, data.MathPath(), "Start.gmf"},
        {4, nullptr, nullptr},                 {7, nullptr, nullptr},
        {-1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<TPartStart> p = PartStart(c.part, data.PartFolders());
        ASSERT_EQ(p.has_value(), c.alias != nullptr) << c.part;
        if (!p) continue;
        // Compares pointers, not paths: the table must hand out the data module's own alias
        // objects. This also tells AppAlias from DataAlias, whose folders are equal.
        EXPECT_EQ(p->Alias, c.alias) << c.part;
        EXPECT_EQ(p->StartSceneName, S(c.scene)) << c.part;
    }
}

// Starts with a Data tree already in place and no User folder. The constructor must add the
// missing folder without emptying or replacing the existing one, which the one-byte file would
// reveal.
TEST(MainData, ExistingFoldersAreKept)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(S("Data/English")));
    QFile keep(tmp.path() + S("/Data/English/Start.gmf"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("x");
    keep.close();
    TMainDataObj data(nullptr, tmp.path(), TVersionCheckSettings{});
    EXPECT_TRUE(QFile::exists(tmp.path() + S("/Data/English/Start.gmf")));
    EXPECT_TRUE(QDir(tmp.path() + S("/User")).exists());
}

// One data object is asked three times while the file on disk goes from missing to garbage to
// valid, so a failed open must not be remembered. Both failures are reported as a null pointer.
TEST(MainData, ResourceFile)
{
    QTemporaryDir tmp;
    TMainDataObj data(nullptr, tmp.path(), TVersionCheckSettings{});
    EXPECT_EQ(data.GUIFilename(), tmp.path() + S("/Data/GUI.rsf"));
    EXPECT_EQ(data.OpenResourceFile(), nullptr); // missing

    // Opening for writing works because the data object's constructor has already made the Data
    // folder.
    QFile bad(data.GUIFilename());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(64, 'z'));
    bad.close();
    EXPECT_EQ(data.OpenResourceFile(), nullptr); // not a package

    // An empty package: header with the known ID and the file's size.
    TResourceFileHeader h{};
    h.ID = ResourceFileID;
    // The extra 1 counts the zero byte written after the header, so the stored size equals the
    // real file length.
    h.FileSize = sizeof(h) + 1;
    QFile good(data.GUIFilename());
    ASSERT_TRUE(good.open(QIODevice::WriteOnly | QIODevice::Truncate));
    good.write(reinterpret_cast<const char*>(&h), sizeof(h));
    // The length is given explicitly because the overload without one stops at the first zero and
    // would write nothing.
    good.write("\0", 1);
    // Closing flushes the buffered bytes, so the package is complete on disk before it is opened
    // for reading.
    good.close();
    std::unique_ptr<TKQZResourceFile> res = data.OpenResourceFile();
    ASSERT_NE(res, nullptr);
    EXPECT_TRUE(res->IsValid());
}
