// Web links opened through a stand-in xdg-open: its exit status says whether they opened.
#include "kit/url_opener.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit/app.h"

namespace kit {
namespace {

// How long a test waits for a stand-in to get going or to end before it fails.
constexpr int kPatienceMs = 20000;

// A folder holding a stand-in xdg-open, put first on PATH while the fixture lives. Each stand-in
// writes its address and process id to files, then does what its case says; `release` lets a
// stand-in that waits for it go on.
class UrlOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    saved_path_ = qgetenv("PATH");
    qputenv("PATH", dir_.path().toLocal8Bit());
  }
  void TearDown() override { qputenv("PATH", saved_path_); }

  // Writes the stand-in xdg-open with `then` as the end of its script.
  void stand_in(const std::string& then) {
    QFile script(dir_.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string text = "#!/bin/sh\nPATH=/usr/bin:/bin\ncd '" + dir_.path().toStdString() +
                             "'\nprintf '%s' \"$1\" > address.tmp && mv address.tmp address\n"
                             "cut -d' ' -f6 /proc/$$/stat > sid.tmp && mv sid.tmp sid\n"
                             "echo $$ > pid.tmp && mv pid.tmp pid\n" +
                             then + "\n";
    script.write(text.data(), static_cast<qint64>(text.size()));
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(dir_.filePath("pid"));
    QFile::remove(dir_.filePath("sid"));
    QFile::remove(dir_.filePath("go"));
  }
  // Keeps the event loop and the executor going until `done` holds; whether it did.
  bool wait_until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(kPatienceMs);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      app_.run_until_idle();
    }
    return true;
  }
  std::string read(const char* name) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().trimmed().toStdString();
  }
  // The running stand-in's process id, once it has started.
  pid_t started() {
    EXPECT_TRUE(wait_until([&] { return !read("pid").empty(); }));
    return static_cast<pid_t>(std::stoi(read("pid").empty() ? "0" : read("pid")));
  }
  void release() {
    QFile go(dir_.filePath("go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
  }
  std::string wait_for_go() const { return "while [ ! -e go ]; do sleep 0.02; done"; }

  App app_{AppOptions::for_testing()};
  QTemporaryDir dir_;
  QByteArray saved_path_;
};

TEST_F(UrlOpener, TheOpenersExitStatusSaysWhetherAWebLinkOpened) {
  struct Case {
    const char* what;
    std::string then;
    bool waits;  // ends only when released
    bool opened;
  };
  const std::vector<Case> cases = {
      {"exit 0", "exit 0", false, true},
      {"no browser set: a tool is missing", "exit 3", false, false},
      {"fails after a while", wait_for_go() + "; exit 4", true, false},
      {"waits for its browser, then ends well", wait_for_go() + "; exit 0", true, true},
  };
  std::unique_ptr<Platform> platform = make_qt_platform();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stand_in(c.then);
    const Future<bool> opened = platform->open_url("https://example.org/a?b=1&c");
    const pid_t pid = started();
    EXPECT_EQ(read("address"), "https://example.org/a?b=1&c");
    // Read by the stand-in itself: a quick one may be gone and reaped already.
    EXPECT_EQ(read("sid"), std::to_string(pid)) << "the opener leads a session of its own";
    if (c.waits) {
      app_.run_until_idle();
      EXPECT_FALSE(opened.ready()) << "no answer while the opener runs";
      release();
    }
    ASSERT_TRUE(wait_until([&] { return opened.ready(); }));
    EXPECT_EQ(opened.get(), c.opened);
    EXPECT_EQ(::kill(pid, 0), -1) << "the ended opener is reaped";
  }
}

TEST_F(UrlOpener, AnOpenerThatKeepsRunningBlocksNothingAndIsLeftRunning) {
  std::unique_ptr<Platform> platform = make_qt_platform();
  stand_in(wait_for_go() + "; exit 0");
  const Future<bool> slow = platform->open_url("https://example.org/slow");
  const pid_t pid = started();

  // Another link opens meanwhile.
  stand_in("exit 0");
  const Future<bool> quick = platform->open_url("https://example.org/quick");
  ASSERT_TRUE(wait_until([&] { return quick.ready(); }));
  EXPECT_TRUE(quick.get());
  EXPECT_FALSE(slow.ready());

  // The program ends before the opener: the opener (and the browser it waits for) runs on.
  platform.reset();
  app_.run_until_idle();
  EXPECT_EQ(::kill(pid, 0), 0);
  release();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(UrlOpener, WithoutXdgOpenNoProgramIsSaidAtOnce) {
  std::unique_ptr<Platform> platform = make_qt_platform();
  const Future<bool> opened = platform->open_url("https://example.org/");
  ASSERT_TRUE(opened.ready());
  EXPECT_FALSE(opened.get());
}

}  // namespace
}  // namespace kit
