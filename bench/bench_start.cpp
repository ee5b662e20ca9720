// Start-up on a library of 100,000 items: the time from the start of the program's process to
// the first frame of its first window, against the store's open and load alone.
//
// The program is this benchmark itself, started again with "--child <library>": it then runs
// the application's start-up as `velloran --library <library>` does, with a home folder of its
// own, and quits after the first frame, whose log line the parent waits for. The open and load
// are timed in a fresh process too ("--open <library>"), so that both sides start from the same
// state of the memory allocator.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/start.h"
#include "bench/library_gen.h"
#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "library/store.h"
#include "ui/core/log_output.h"
#include "ui/core/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 9;
// The most tiles or rows a first frame may build: a screenful of the smallest tiles with the
// viewport below it that a frame builds ahead, on a large screen. A first frame over more has
// built what nobody sees.
constexpr unsigned long kScreenfulElements = 500;

using bench::Clock;
using bench::median;
using bench::ms_since;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_start: %s\n", what.c_str());
  std::exit(1);
}

int run_child(const char* library) {
  core::setup_log_output();
  return app::run_app(app::launch_options(fs::path(library), settings::Settings{}));
}

int run_open_child(const char* library) {
  const auto start = Clock::now();
  auto store = store::Store::open(library);
  const double ms = ms_since(start);
  if (!store.ok()) fail("open: " + store.error().full());
  if (store->library()->size() != static_cast<size_t>(bench::kItems)) fail("open: wrong size");
  std::printf("open_ms: %f\n", ms);
  return 0;
}

struct ChildRun {
  std::string out;   // what it wrote to standard output and standard error (its log)
  double marker_ms;  // from the start of the process to the first `marker` in it
};

// Runs this program again with `args`, a home folder of its own and the environment of a
// plain run that quits after its first frame.
ChildRun run_self(const std::vector<std::string>& args, const fs::path& home,
                  const std::string& marker) {
  int out[2];
  if (pipe(out) != 0) fail("pipe");
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "VELLORAN_DEMO"})
      unsetenv(name);
    setenv("VELLORAN_EXIT_AFTER_FIRST_FRAME", "1", 1);
    setenv("VELLORAN_LOG", "info", 1);
    setenv("NO_COLOR", "1", 1);
    std::vector<char*> argv{const_cast<char*>("bench_start")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(out[1]);
  ChildRun run{{}, -1};
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<size_t>(n));
    if (run.marker_ms < 0 && run.out.find(marker) != std::string::npos) {
      run.marker_ms = ms_since(start);
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (run.marker_ms < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("child run:\n" + run.out);
  }
  return run;
}

// The store's open and load, timed inside a fresh process.
double open_load_ms(const fs::path& root, const fs::path& home) {
  const std::string out = run_self({"--open", root.string()}, home, "open_ms: ").out;
  return std::strtod(out.c_str() + out.find("open_ms: ") + 9, nullptr);
}

struct FirstFrame {
  double ms;               // from the start of the program's process
  unsigned long elements;  // the tiles or rows the frame built
};

// The program's first frame, which must show the library's items (a frame of an empty list is
// no start-up) and build no more of them than a screenful.
FirstFrame first_frame(const fs::path& root, const fs::path& home) {
  constexpr const char* kMarker = "first frame: ";
  const ChildRun run = run_self({"--child", root.string()}, home, kMarker);
  // "first frame: {rows} rows of {items} items"; the listed items leave out hidden and trashed.
  const size_t line = run.out.find(kMarker) + std::strlen(kMarker);
  char* rest = nullptr;
  const unsigned long rows = std::strtoul(run.out.c_str() + line, &rest, 10);
  const unsigned long items = std::strtoul(rest + std::strlen(" rows of "), nullptr, 10);
  const std::string said = run.out.substr(line, run.out.find('\n', line) - line);
  if (rows == 0 || items == 0) fail("the first frame did not show the items: " + said);
  if (rows > kScreenfulElements) fail("the first frame built more than a screenful: " + said);
  return {run.marker_ms, rows};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return run_open_child(argv[2]);

  const bench::ScratchDir scratch;
  if (scratch.path().empty()) return 1;
  const fs::path& dir = scratch.path();
  const fs::path root = dir / "lib";
  const fs::path home = dir / "home";
  fs::create_directories(home);
  {
    auto created = store::Store::create(root);
    if (!created.ok()) fail("create: " + created.error().full());
  }
  bench::generate(root);

  // One warm-up of each, then alternating runs.
  open_load_ms(root, home);
  first_frame(root, home);
  std::vector<double> opens, frames;
  unsigned long elements = 0;
  for (int run = 0; run < kRuns; ++run) {
    opens.push_back(open_load_ms(root, home));
    const FirstFrame frame = first_frame(root, home);
    frames.push_back(frame.ms);
    elements = std::max(elements, frame.elements);
  }
  const double open = median(opens);
  const double frame = median(frames);
  std::printf("start.open_load_ms: %.1f\n", open);
  std::printf("start.first_frame_ms: %.1f\n", frame);
  std::printf("start.first_frame_ratio: %.2f\n", frame / open);
  std::printf("start.first_frame_elements: %lu\n", elements);
  return 0;
}
