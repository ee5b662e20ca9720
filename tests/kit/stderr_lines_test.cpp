/*
 * Runs code under catch_stderr_lines and checks where its standard error goes: line by line to the
 * handler when one is set, else back to standard error. A StderrFile made before the catch stands
 * in as that standard error, so what comes out again can be read with text().
 */
#include "kit/stderr_lines.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kit/stderr_file.h"

namespace kit {
namespace {

TEST(StderrLines, LinesWrittenMeanwhileGoToTheHandlerInOrder) {
  std::vector<std::string> lines;
  set_stderr_line_handler([&](std::string_view line) { lines.emplace_back(line); });
  StderrFile stderr_file;
  catch_stderr_lines([] {
    std::fputs("[AVHWDeviceContext @ 0x55] Cannot load libcuda.so.1\n", stderr);
    const std::string direct = "Failed to open VDPAU backend\n";
    // Goes to the descriptor itself, past stdio, as a library with its own output path might.
    ASSERT_EQ(write(STDERR_FILENO, direct.data(), direct.size()),
              static_cast<ssize_t>(direct.size()));
    std::thread([] { std::fputs("from another thread\n", stderr); }).join();
    catch_stderr_lines([] { std::fputs("caught within a catch\n", stderr); });
    std::fputs("a last line without its end", stderr);
  });
  std::fputs("after the catch\n", stderr);
  // The handler holds a reference to the local `lines`, so it is taken away before that goes.
  set_stderr_line_handler({});

  EXPECT_EQ(lines,
            (std::vector<std::string>{"[AVHWDeviceContext @ 0x55] Cannot load libcuda.so.1",
                                      "Failed to open VDPAU backend", "from another thread",
                                      "caught within a catch", "a last line without its end"}));
  EXPECT_EQ(stderr_file.text(), "after the catch\n") << "standard error is back after the catch";
}

TEST(StderrLines, WithoutAHandlerTheLinesGoBackToStandardError) {
  StderrFile stderr_file;
  catch_stderr_lines([] { std::fputs("one\ntwo\n", stderr); });
  EXPECT_EQ(stderr_file.text(), "one\ntwo\n");
}

}  // namespace
}  // namespace kit
