#include "ui/desktop/session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QGuiApplication>
#include <QSocketNotifier>

#include "kit/app.h"
#include "ui/core/log_target.h"
#include "ui/desktop/hotkeys.h"
#include "ui/desktop/status_item.h"

namespace desktop {

namespace {

constexpr const char* kDesktopEntry = "velloran";

// The signals a desktop ends a program with: a session manager's and a logout's.
constexpr std::array<int, 2> kEndSignals{SIGTERM, SIGHUP};

// The write end of the pipe the signal handler notes signals in; -1 until there is one.
int g_end_signal_pipe = -1;

const char* signal_name(int number) {
  return number == SIGHUP ? "SIGHUP" : "SIGTERM";
}

// The handler: async-signal-safe, it writes the signal's number and nothing else.
void note_end_signal(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  // A full pipe already holds a signal, which is all the main thread needs to know.
  [[maybe_unused]] const ssize_t written = ::write(g_end_signal_pipe, &byte, 1);
  errno = saved;
}

void set_end_signal_handler(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kEndSignals) ::sigaction(number, &action, nullptr);
}

// Takes the signals noted in the pipe on the main thread: the first one ends the program through
// `quit`, and gives the signals back their default, so that a second one ends it at once.
void watch_end_signals(kit::App& app, QuitFn quit) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    core::log_target("velloran::desktop")
        ->warn("no pipe for the session's signals ({}): they end the program at once",
               std::strerror(errno));
    return;
  }
  g_end_signal_pipe = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated,
                   [notifier, read_end = fds[0], &app, quit = std::move(quit)] {
                     unsigned char byte = 0;
                     int number = 0;
                     while (::read(read_end, &byte, 1) == 1) number = byte;
                     if (number == 0) return;
                     notifier->setEnabled(false);
                     set_end_signal_handler(SIG_DFL);
                     core::log_target("velloran::desktop")
                         ->info("{} from the session: quitting", signal_name(number));
                     quit(QuitBy::Session, app);
                   });
  set_end_signal_handler(note_end_signal);
}

}  // namespace

void prefer_x11() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if ((chosen && *chosen) || !wayland || !*wayland || !x11 || !*x11) return;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void join_session(kit::App& app, QuitFn quit) {
  QGuiApplication::setDesktopFileName(kDesktopEntry);
  QObject::connect(static_cast<QGuiApplication*>(QCoreApplication::instance()),
                   &QGuiApplication::lastWindowClosed, [&app, quit] {
                     if (!desktop::status_item_on_tray() && !desktop::hotkeys_grabbed()) {
                       quit(QuitBy::Person, app);
                     }
                   });
  watch_end_signals(app, std::move(quit));
}

}  // namespace desktop
