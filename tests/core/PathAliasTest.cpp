// Path aliases: the default base folder, delimiter handling and file-name resolution.
#include "core/PathAlias.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {
QString S(const char* text) { return QString::fromUtf8(text); }
}

TEST(PathAlias, DefaultsToTheExecutableFolder)
{
    // Qt returns the folder without a trailing slash, while a stored alias path carries one, so it
    // is added before comparing.
    const QString exeFolder = QCoreApplication::applicationDirPath() + u'/';
    EXPECT_EQ(TPathAlias::GetDefaultPath(), exeFolder);
    QObject owner;
    auto* alias = new TPathAlias(&owner); // freed with its owner
    EXPECT_EQ(alias->Path(), exeFolder);
    EXPECT_EQ(alias->SubPath(), QString());
    EXPECT_EQ(alias->Folder(), exeFolder);
    EXPECT_EQ(alias->GetFullPath(S("User.gmf")), exeFolder + S("User.gmf"));
}

TEST(PathAlias, SettingThePath)
{
    struct Case { const char* value; const char* stored; };
    // Backslashes become slashes and one closing slash is added if missing, so "/" stays as it is.
    // An empty path must stay empty, because adding the slash would turn it into the root folder.
    const Case cases[] = {
        {"C:\\App", "C:/App/"}, {"C:\\App\\", "C:/App/"}, {"/srv/app", "/srv/app/"},
        {"/srv/app/", "/srv/app/"}, {"/", "/"}, {"", ""}, {"rel\\dir", "rel/dir/"},
    };
    for (const Case& c : cases) {
        TPathAlias alias;
        alias.SetPath(S(c.value));
        EXPECT_EQ(alias.Path(), S(c.stored)) << c.value;
    }
}

TEST(PathAlias, Resolution)
{
    struct Case { const char* path; const char* subPath; const char* file; const char* full; const char* folder; };
    // A full name is the base path, the sub-path with its delimiters normalised, a slash if
    // needed, then the file name. Folder joins base and sub-path without adding a closing slash,
    // so callers appending a name to it must supply one unless the sub-path ends in one or is
    // empty.
    const Case cases[] = {
        {"C:\\App\\", "Data", "Start.gmf", "C:/App/Data/Start.gmf", "C:/App/Data"},
        // "\" in the sub-path works for file names, while Folder gives the sub-path as written
        {"/app/", "Data\\English", "Start.gmf", "/app/Data/English/Start.gmf", "/app/Data\\English"},
        {"/app", "", "a.gmf", "/app/a.gmf", "/app/"},
        {"/app/", "Data/", "x.odf", "/app/Data/x.odf", "/app/Data/"},
        {"/app/", "Data", "sub\\f.gmf", "/app/Data/sub\\f.gmf", "/app/Data"}, // file name unchanged
        {"/app/", "/abs", "x", "/app//abs/x", "/abs"}, // a rooted sub-path stands alone as a folder
        {"", "Data", "a.gmf", "Data/a.gmf", "Data"},
    };
    for (const Case& c : cases) {
        TPathAlias alias;
        alias.SetPath(S(c.path));
        alias.SetSubPath(S(c.subPath));
        // The sub-path is stored as written; its delimiters are converted when a full name is
        // built.
        EXPECT_EQ(alias.SubPath(), S(c.subPath));
        EXPECT_EQ(alias.GetFullPath(S(c.file)), S(c.full)) << c.path << " + " << c.subPath;
        EXPECT_EQ(alias.Folder(), S(c.folder)) << c.path << " + " << c.subPath;
    }
}

TEST(PathAlias, EmptyAliasResolvesBelowTheCurrentDirectory)
{
    TPathAlias alias;
    // A new alias starts at the executable's folder, so the path has to be cleared explicitly to
    // reach this case.
    alias.SetPath(QString());
    const QDir current = QDir::current();
    EXPECT_EQ(alias.GetFullPath(S("rel.gmf")), current.absoluteFilePath(S("rel.gmf")));
    // With path and sub-path both empty the name is made absolute and its ".." parts are folded.
    // With a sub-path alone, as in the last row of the table above, the result stays relative.
    EXPECT_EQ(alias.GetFullPath(S("a/../b.gmf")), current.absoluteFilePath(S("b.gmf")));
    EXPECT_EQ(alias.GetFullPath(S("/abs/c.gmf")), S("/abs/c.gmf"));
    EXPECT_EQ(alias.Folder(), QString());
}
