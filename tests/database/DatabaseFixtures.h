// Shared fixtures of the database tests: a scratch folder and small files made by our writers.
#pragma once

#include "database/ODFFile.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The AddressSanitizer build runs the kill and sweep tests on fewer rounds and offsets.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIMOLI_DB_TESTS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PIMOLI_DB_TESTS_UNDER_ASAN 1
#endif

// Fields of packed records are compared as +(field): a copy, as a reference to them may be
// misaligned.
namespace pimoli::test {

inline QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(Bytes), Bytes.size());
}

// One round of a kill test: Writer runs in a child process and reports through its pipe end
// (records of type Note), and is killed with SIGKILL after Delay microseconds. Gives the notes it
// wrote, whether the kill found it still running, and else its exit code (-1: no child).
template <class Note> struct TKillRound {
    bool Killed = false;
    int ExitCode = 0;
    std::vector<Note> Notes;
};
template <class Note> TKillRound<Note> KillWriterAfter(useconds_t Delay, const std::function<void(int Pipe)>& Writer)
{
    TKillRound<Note> r;
    int fds[2];
    if (pipe(fds) != 0) return {false, -1, {}};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Writer(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    if (child > 0) {
        usleep(Delay);
        kill(child, SIGKILL);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) r.ExitCode = -1;
    else if (WIFSIGNALED(status)) r.Killed = true;
    else r.ExitCode = WEXITSTATUS(status);
    Note n;
    while (read(fds[0], &n, sizeof n) == sizeof n) r.Notes.push_back(n);
    close(fds[0]);
    return r;
}

template <class T> T At(const QByteArray& Bytes, qsizetype Offset)
{
    T v{};
    if (Offset >= 0 && Offset + qsizetype(sizeof(T)) <= Bytes.size()) std::memcpy(&v, Bytes.constData() + Offset, sizeof(T));
    return v;
}

// A key file of text keys (kind 0): record i + 1 keyed by Keys[i].
inline void WriteTextKeys(const QString& Path, const QStringList& Keys)
{
    QByteArray b;
    for (int i = 0; i < Keys.size(); ++i) {
        TIdxRec r{};
        r.Position = uint32_t(i + 1);
        std::strncpy(r.Contents, Keys[i].toLatin1().constData(), 255);
        b.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    WriteAll(Path, b);
}

struct TFieldSpec {
    uint8_t Type;
    const char* Name;
    uint16_t Len;
    uint16_t Dec;
};

inline std::unique_ptr<TODFStructure> MakeStructure(std::initializer_list<TFieldSpec> Fields)
{
    auto s = std::make_unique<TODFStructure>();
    for (const TFieldSpec& f : Fields) s->Add(f.Type, QString::fromLatin1(f.Name), f.Len, f.Dec);
    s->UpdatePosition();
    return s;
}

class DatabaseTest : public ::testing::Test {
protected:
    QString Path(const QString& Name) const { return FDir.filePath(Name); }

    // The NAME field of every position, in order.
    static QStringList Names(TODFFile& F)
    {
        QStringList out;
        for (uint32_t p = 1; p <= F.Reccount(); ++p) {
            F.Go(p);
            out << F.GetStringValue("NAME");
        }
        return out;
    }

    // A file of NAME (string 10) and NUM (longint) records, Names[i] with number i + 1.
    std::unique_ptr<TODFFile> MakeNumbered(const QString& Name, const QStringList& Names, bool WithMemo = false)
    {
        auto s = WithMemo ? MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0}, {ftMemo, "DATA", 0, 0}})
                          : MakeStructure({{ftString, "NAME", 10, 0}, {ftLongint, "NUM", 0, 0}});
        auto f = TODFFile::CreateNew(Path(Name), std::move(s));
        for (int i = 0; i < Names.size(); ++i) {
            f->AppendBlank();
            f->SetStringValue("NAME", Names[i]);
            f->SetFl("NUM", i + 1);
        }
        f->Flush();
        return f;
    }

    QTemporaryDir FDir;
};

} // namespace pimoli::test
