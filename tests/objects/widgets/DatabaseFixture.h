// A scene whose data folder lies in a temporary folder that scripts may reach, with database files
// of every field type written there by the database engine, and database objects over them.
#pragma once

#include "database/ODFFile.h"
#include "objects/motion/MotionTestUtil.h"
#include "objects/widgets/ODFObj.h"
#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli::test {

class DatabaseScene : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        ASSERT_TRUE(FDir.isValid());
        Data = FDir.filePath(QStringLiteral("Data/"));
        Outside = FDir.filePath(QStringLiteral("Outside/"));
        QDir().mkpath(Data);
        QDir().mkpath(Outside);
        FRoots = ScriptRootFolders();
        SetScriptRootFolders({Data, FDir.filePath(QStringLiteral("User"))});
        Scene.SetDataPath(Data);
    }
    void TearDown() override { SetScriptRootFolders(FRoots); }

    // Fields NAME (text of 20), INITIAL (char), B (byte), W (word), I (smallint), L (longint),
    // R (6-byte real), OK (logical), D (date), M (memo), E (extended), U (UTF-16 text of 10);
    // Records names of "Lan", "Minh", "An", ... in order, each with L = 10 × its number and a
    // 4-byte memo in the first record. With an index, "names.idx" beside it sorts by NAME.
    static void MakeDatabase(const QString& Path, int Records = 3, bool WithIndex = false)
    {
        auto st = std::make_unique<TODFStructure>();
        st->Add(ftString, QStringLiteral("NAME"), 20, 0);
        st->Add(ftChar, QStringLiteral("INITIAL"), 1, 0);
        st->Add(ftByte, QStringLiteral("B"), 1, 0);
        st->Add(ftWord, QStringLiteral("W"), 2, 0);
        st->Add(ftSmallint, QStringLiteral("I"), 2, 0);
        st->Add(ftLongint, QStringLiteral("L"), 4, 0);
        st->Add(ftReal, QStringLiteral("R"), 6, 2);
        st->Add(ftLogical, QStringLiteral("OK"), 1, 0);
        st->Add(ftDate, QStringLiteral("D"), 4, 0);
        st->Add(ftMemo, QStringLiteral("M"), 10, 0);
        st->Add(ftExtended, QStringLiteral("E"), 8, 2);
        st->Add(ftUnicode, QStringLiteral("U"), 10, 0);
        st->UpdatePosition();
        auto file = TODFFile::CreateNew(Path, std::move(st));
        ASSERT_TRUE(file && file->State() == 0) << Path.toStdString();
        const char* names[] = {"Lan", "Minh", "An", "Hoa", "Binh"};
        for (int i = 0; i < Records; ++i) {
            ASSERT_TRUE(file->AppendBlank());
            file->SetFs(QStringLiteral("NAME"), QByteArray(names[i % 5]));
            file->SetFl(QStringLiteral("L"), 10 * (i + 1));
            if (i == 0) file->SaveToMemo(QStringLiteral("M"), "memo", 4, 1);
        }
        ASSERT_TRUE(file->Flush());
        if (WithIndex) {
            const QString index = QFileInfo(Path).absoluteDir().filePath(QStringLiteral("names.idx"));
            ASSERT_EQ(file->IndexOn(QStringLiteral("NAME"), index, 0), 0);
        }
    }

    // The size field of the memo reference of field M in record Rec, as the engine stored it.
    static double MemoReferenceSize(const QString& Path, uint32_t Rec)
    {
        TODFFile file(Path, 0);
        file.Go(Rec);
        return file.State() == 0 ? file.GetFm(QStringLiteral("M")).mfSize : -1;
    }

    // A database object named Name over the file, placed in the scene, not yet open.
    TXQObjODF* PlaceDatabase(const char* Name, const QString& Filename, bool ReadOnly = false)
    {
        auto* db = Place<TXQObjODF>(Name);
        db->SetFilename(Filename);
        db->SetReadOnly(ReadOnly);
        return db;
    }

    // Runs a macro text ("|" between lines, "'" for double quotes) in the scene.
    void Run(const char* Text)
    {
        std::unique_ptr<TMacroList> m = Macro(Text);
        ASSERT_TRUE(m);
        AnalyzeMacroList(&Scene, nullptr, m.get());
        m->Execute(nullptr, 0);
    }

    QTemporaryDir FDir;
    QStringList FRoots;
    QString Data;
    QString Outside;
};

} // namespace pimoli::test
