/*
 * Swaps file descriptor 2 for an in-memory file while a callback runs, puts it back, and then
 * splits what the file gathered into lines for the handler. The handler and the nesting flag are
 * process-wide state without a lock.
 */
#include "kit/stderr_lines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace kit {

namespace {

StderrLineHandler& line_handler() {
  static StderrLineHandler handler;
  return handler;
}

bool g_catching = false;

void write_back(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Everything the file holds, from its start.
std::string read_all(int fd) {
  std::string text;
  std::array<char, 4096> chunk;
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  for (;;) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    text.append(chunk.data(), static_cast<size_t>(n));
  }
  return text;
}

void hand_on(std::string_view text) {
  const StderrLineHandler& handler = line_handler();
  // A final newline adds no empty line, but an empty line in the middle is passed on: "a\n\nb\n"
  // gives "a", "" and "b".
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (handler) {
      handler(line);
    } else {
      write_back(line);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

void set_stderr_line_handler(StderrLineHandler handler) {
  line_handler() = std::move(handler);
}

void catch_stderr_lines(const std::function<void()>& work) {
  const int scratch = g_catching ? -1 : memfd_create("velloran-stderr", MFD_CLOEXEC);
  // Empties stdio's buffer before the descriptor changes, or text written earlier would land in
  // the scratch file.
  std::fflush(stderr);
  const int saved = scratch < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0 || dup2(scratch, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (scratch >= 0) close(scratch);
    work();
    return;
  }
  {
    // Standard error comes back also when `work` throws.
    struct Restore {
      int saved;
      explicit Restore(int fd) : saved(fd) { g_catching = true; }
      ~Restore() {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        g_catching = false;
      }
    } restore(saved);
    work();
  }
  // Runs after Restore has put the descriptor back, so whatever the handler or write_back prints
  // reaches the real standard error.
  const std::string text = read_all(scratch);
  close(scratch);
  hand_on(text);
}

}  // namespace kit
