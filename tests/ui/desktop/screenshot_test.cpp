/*
 * Runs the screenshot capture with small shell scripts in place of real tools, so no screen is
 * involved. The scripts live in a folder under the temporary home, and the options limit the
 * search to that folder. A test then looks at the outcome, at the arguments the script recorded
 * and at the file it wrote, to tell apart success, a cancelled capture, no tool and an error.
 */
#include "ui/desktop/screenshot.h"

#include <gtest/gtest.h>

#include "../temp_home.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

class Screenshot : public ::testing::Test {
 protected:
  fs::path tools() const { return home_.root() / "tools"; }
  // A stand-in tool that records its arguments and runs `body` with the last one as "$last".
  void install(const std::string& name, const std::string& body) {
    fs::path tool = tools() / name;
    // The empty loop walks over the arguments and leaves the final one, the output file, in $last.
    // The arguments are recorded before the body runs, so they are there even when the body exits
    // early.
    write_file(tool, "#!/bin/sh\necho \"$@\" > '" + (home_.root() / "args").string() +
                         "'\nfor last; do :; done\n" + body + "\n");
    // Without the execute permission the script could not be started.
    fs::permissions(tool, fs::perms::owner_all);
  }
  // The portal is off and the search path holds one folder, so tools installed on the machine
  // cannot change the result.
  screenshot::Options options() const {
    screenshot::Options o;
    o.use_portal = false;
    o.search_path = {tools()};
    return o;
  }
  std::string args() const { return read_file(home_.root() / "args"); }

  TempHome home_;
};

TEST_F(Screenshot, TheFirstInstalledToolCapturesIntoTheFile) {
  install("maim", "echo maim > \"$last\"");
  install("spectacle", "echo spectacle > \"$last\"");
  write_file(tools() / "gnome-screenshot", "not executable");
  fs::path file = home_.root() / "shot.png";

  auto found = screenshot::find_tool(options());
  ASSERT_TRUE(found);
  // Spectacle wins although maim was installed first, and the file without execute permission is
  // not picked.
  EXPECT_EQ(found->program, (tools() / "spectacle").string());

  auto outcome = screenshot::capture(file, options());
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_TRUE(outcome->succeeded);
  EXPECT_EQ(read_file(file), "spectacle\n");
  EXPECT_EQ(args(), "-b -n -r -o " + file.string() + "\n");
}

TEST_F(Screenshot, ACancelledCaptureIsNoError) {
  // Exiting with 1 and writing no file plays the part of a user who cancels. Both flags stay
  // false, which sets this apart from having no tool.
  install("maim", "exit 1");
  auto outcome = screenshot::capture(home_.root() / "shot.png", options());
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome->succeeded);
  EXPECT_FALSE(outcome->no_tool);
  EXPECT_EQ(args(), "-s " + (home_.root() / "shot.png").string() + "\n");
}

TEST_F(Screenshot, WithoutAToolTheCaptureSaysSo) {
  EXPECT_FALSE(screenshot::find_tool(options()));
  auto outcome = screenshot::capture(home_.root() / "shot.png", options());
  ASSERT_TRUE(outcome.ok()) << outcome.error().full();
  EXPECT_TRUE(outcome->no_tool);
  EXPECT_FALSE(outcome->succeeded);
}

TEST_F(Screenshot, AToolThatCannotStartIsAnError) {
  // The script exists and is executable, so it is found, but its interpreter does not exist and
  // starting it fails. That is an error naming the tool, unlike a tool that runs and exits with 1.
  write_file(tools() / "maim", "#!/no/such/interpreter\n");
  fs::permissions(tools() / "maim", fs::perms::owner_all);
  auto outcome = screenshot::capture(home_.root() / "shot.png", options());
  ASSERT_FALSE(outcome.ok());
  EXPECT_NE(outcome.error().full().find("maim"), std::string::npos) << outcome.error().full();
}

}  // namespace
