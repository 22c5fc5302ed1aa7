// Kills of database writers where the system can cut a write: at a page crossing (a seccomp
// trap does every write itself and cuts the chosen one there, then the process is killed), or
// when the overwrite note's mark is written.
#pragma once

#include "DatabaseFixtures.h"
#include <QFileInfo>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace pimoli::test {

// The file whose first write across a page the trap below cuts, as a kill does: at the page
// crossing number TearCrossing of the write (1 the first), or before its first byte when 0.
inline char TearPath[4096];
inline int TearCrossing = 1;
inline int TearSkip = 0; // writes across a page on TearPath done whole before the one cut

// write() and pwrite64() trap here and are done by writev/pwritev instead.
inline void TearAtPageCrossing(int, siginfo_t* Info, void* Context)
{
    greg_t* r = static_cast<ucontext_t*>(Context)->uc_mcontext.gregs;
    const bool positioned = Info->si_syscall == __NR_pwrite64;
    const int fd = int(r[REG_RDI]);
    iovec piece{reinterpret_cast<void*>(r[REG_RSI]), size_t(r[REG_RDX])};
    const off_t at = positioned ? off_t(r[REG_R10]) : lseek(fd, 0, SEEK_CUR);
    char link[64], path[sizeof TearPath] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t named = readlink(link, path, sizeof path - 1);
    const size_t first = at < 0 ? 0 : size_t(4096 - at % 4096);
    const size_t room = TearCrossing == 0 ? 0 : first + size_t(TearCrossing - 1) * 4096;
    if (at >= 0 && named > 0 && std::strcmp(path, TearPath) == 0 && first < piece.iov_len && room < piece.iov_len &&
        TearSkip-- <= 0) {
        piece.iov_len = room;
        if (room) {
            if (positioned) pwritev(fd, &piece, 1, at);
            else writev(fd, &piece, 1);
        }
        kill(getpid(), SIGKILL);
    }
    r[REG_RAX] = greg_t(positioned ? pwritev(fd, &piece, 1, at) : writev(fd, &piece, 1));
}

inline bool TrapWrites(bool Positioned)
{
    struct sigaction action {};
    action.sa_sigaction = TearAtPageCrossing;
    action.sa_flags = SA_SIGINFO;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(Positioned ? __NR_pwrite64 : __NR_write), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{uint16_t(std::size(code)), code};
    return sigaction(SIGSYS, &action, nullptr) == 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The process ends at its first pwrite64 of Size bytes (the note's mark is written so).
inline bool DieAtPwriteOfSize(uint32_t Size)
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(uint64_t)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Size, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{uint16_t(std::size(code)), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

enum class TKill { Tear, TearPositioned, Mark };

// Runs Act in a child on the file at Path open for writing, with the kill Kill armed for the file
// Target (Crossing: see TearCrossing); fails unless the child died of it.
inline void KilledWhile(const QString& Path, const QString& Target, TKill Kill, int Crossing,
                 const std::function<void(TODFFile&)>& Act)
{
    std::memset(TearPath, 0, sizeof TearPath);
    std::strncpy(TearPath, QFile::encodeName(QFileInfo(Target).canonicalFilePath()).constData(), sizeof TearPath - 1);
    TearCrossing = Crossing;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TODFFile f(Path, 2);
        TearSkip = 0;
        if (f.State() != 0) _exit(8);
        const bool armed = Kill == TKill::Mark ? DieAtPwriteOfSize(8) : TrapWrites(Kill == TKill::TearPositioned);
        if (!armed) _exit(9);
        Act(f);
        _exit(10);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "no system call filter here";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
}

} // namespace pimoli::test
