// Named pipes in the script folders: every way a script opens a file by name refuses one at once
// instead of waiting for a writer or reader that never comes.
#include "ScriptSceneFixture.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pimoli;

namespace {

// Opens the other ends of Fifo after Delay, again and again until stopped, so that an open that
// waits on the pipe returns and the test ends either way.
class TPipeRelease {
public:
    TPipeRelease(const QByteArray& Fifo, std::chrono::milliseconds Delay)
        : FThread([this, Fifo, Delay] {
              const auto start = std::chrono::steady_clock::now();
              while (!FStop) {
                  if (std::chrono::steady_clock::now() - start >= Delay) {
                      for (int mode : {O_WRONLY, O_RDONLY})
                          if (const int fd = ::open(Fifo.constData(), mode | O_NONBLOCK); fd >= 0) ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~TPipeRelease()
    {
        FStop = true;
        FThread.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

using ScriptPipes = script_test::ScriptScene;

TEST_F(ScriptPipes, AScriptOpeningANamedPipeIsRefusedAtOnce)
{
    std::signal(SIGPIPE, SIG_IGN); // a released writer must not end the test
    for (const QString& folder : {Data, User}) {
        const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("pipe.txt"));
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        const std::string where = (folder == Data ? "pipe.txt" : (User + QStringLiteral("pipe.txt")).toStdString());
        struct TCase {
            std::string Formula;
            double Expected;
        };
        const TCase cases[] = {
            {"FILEOPEN('" + where + "', 0)", 0},
            {"FILEOPEN('" + where + "', 1)", 0},
            {"FILECREATE('" + where + "')", 0},
            {"LEN(FILEREADTEXT(FILEOPEN('" + where + "', 0), 4))", 0},
            {"DIBFROMLIB('" + where + "', 1)", 0},
        };
        for (const TCase& c : cases) {
            TPipeRelease release(fifo, std::chrono::milliseconds(2000));
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(Eval(c.Formula), c.Expected) << c.Formula;
            EXPECT_LT(clock.elapsed(), 1000) << c.Formula << ": waited on the pipe";
            Scene.ObjectManager()->Clear();
        }
        // A regular file of the same folder still opens.
        test::WriteAll(folder + QStringLiteral("plain.txt"), QByteArray("abcd"));
        const std::string plain = (folder == Data ? "plain.txt" : (User + QStringLiteral("plain.txt")).toStdString());
        EXPECT_EQ(Text("FILEREADTEXT(FILEOPEN('" + plain + "', 0), 4)"), QStringLiteral("abcd"));
        Scene.ObjectManager()->Clear();
    }
}

} // namespace
