// The program started on a library it cannot open, on a real X server: a message box says why
// before it quits. The library's folder is made read-only by a bind mount in a mount namespace
// that only the program's process sees.
#include <unistd.h>

#include <QProcess>

#include <gtest/gtest.h>

#include "../ui/temp_home.h"
#include "library/store.h"
#include "ui/desktop/alert.h"
#include "x11_support.h"

namespace {

namespace fs = std::filesystem;

// Runs a command to its end; its standard output, trimmed of the last line break.
std::string run_command(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(x11_test::kPatienceMs)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not end";
    return {};
  }
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString()
                                   << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().trimmed().toStdString();
}

bool read_only_mounts_possible() {
  return ::geteuid() == 0 && QProcess::execute("unshare", {"-m", "true"}) == 0;
}

TEST(OpenFailureX11, AReadOnlyDiskIsNamedInABoxAndTheProgramQuitsWhenItCloses) {
  if (!read_only_mounts_possible()) GTEST_SKIP() << "no mount namespace for this test here";
  TempHome home;
  const fs::path library = home.home() / "lib";
  ASSERT_TRUE(store::Store::create(library).ok());

  QProcess program;
  program.setProcessEnvironment(x11_test::program_environment(home.home(), home.root()));
  // unshare and sh hand their process over to the program (exec), so it keeps the same id.
  program.start("unshare", {"-m", "sh", "-c",
                            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" "
                            "&& exec \"$2\" --library \"$1\"",
                            "sh", QString::fromStdString(library.string()), VELLORAN_APP_PATH});
  ASSERT_TRUE(program.waitForStarted());
  const QString pid = QString::number(program.processId());

  const std::string box =
      run_command("xdotool", {"search", "--sync", "--onlyvisible", "--pid", pid, "--name",
                              QString("^%1$").arg(desktop::kAlertTitle)});
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(program.state(), QProcess::Running);  // the box holds the quit
  run_command("xdotool", {"windowactivate", "--sync", QString::fromStdString(box)});
  run_command("xdotool", {"key", "Return"});  // to the box, active now

  ASSERT_TRUE(program.waitForFinished(x11_test::kPatienceMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  // Standard error: the log's lines, and the line for a person (a sanitizer build adds its own
  // report after it).
  const std::string errors = program.readAllStandardError().toStdString();
  EXPECT_NE(errors.find("showing: Velloran can't open the library in \u201c" + library.string() +
                        "\u201d: the folder is on a read-only disk."),
            std::string::npos)
      << errors;
  const std::string lines = "\n" + errors;
  const size_t said = lines.find("\nvelloran: cannot open library at ");
  ASSERT_NE(said, std::string::npos) << errors;
  EXPECT_EQ(lines.substr(said + 1, lines.find('\n', said + 1) - said),
            "velloran: cannot open library at " + library.string() +
                ": the folder is on a read-only disk\n");
  EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
}

}  // namespace
