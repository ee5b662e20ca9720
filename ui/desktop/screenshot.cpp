/*
 * Takes an interactive screenshot through the desktop portal over D-Bus, or by running a
 * command-line tool. capture asks the portal first; once the portal has accepted the request, its
 * outcome is final, even when cancelled, and the tools are tried only when it gave none. The
 * portal answers in two steps, a method reply and a later Response signal, which a local event
 * loop waits for on the calling thread. Its file is then moved to the caller's path, while a tool
 * writes there itself.
 */
#include "ui/desktop/screenshot.h"

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <system_error>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include "library/util/process.h"

namespace screenshot {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

std::vector<fs::path> path_folders() {
  std::vector<fs::path> folders;
  const char* path = std::getenv("PATH");
  // The fallback list serves an unset PATH; one that is set but empty gives no folders at all.
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view part = rest.substr(0, colon);
    // Empty parts are skipped: "/usr/bin::/bin" gives two folders.
    if (!part.empty()) folders.emplace_back(part);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

bool is_executable_file(const fs::path& file) {
  std::error_code ec;
  // The file type is checked too, because access() with X_OK also succeeds on a folder that may be
  // searched.
  return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

std::string new_token() {
  std::random_device random;
  // Letters and digits only, because the token becomes the last element of a D-Bus object path.
  return "velloran" + std::to_string(random());
}

// Moves the portal's file to where the caller wants it; a copy when they are on different
// file systems.
bool move_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
  // The picture is already in place, so a source that cannot be removed does not count as a
  // failure.
  fs::remove(from, ec);
  return true;
}

// Waits for the Response signal of one portal request.
class PortalResponse : public QObject {
  Q_OBJECT

 public:
  // Keeps a reference, so the loop has to outlive this object.
  explicit PortalResponse(QEventLoop& loop) : loop_(loop) {}

  bool answered = false;
  uint code = 2;
  QVariantMap results;

 public Q_SLOTS:
  void on_response(uint response, const QVariantMap& values) {
    answered = true;
    code = response;
    results = values;
    loop_.quit();
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

std::vector<Tool> default_tools() {
  return {
      {"gnome-screenshot", {"-a", "-f"}},
      {"spectacle", {"-b", "-n", "-r", "-o"}},
      {"maim", {"-s"}},
  };
}

std::optional<Tool> find_tool(const Options& options) {
  std::vector<fs::path> folders =
      options.search_path.empty() ? path_folders() : options.search_path;
  // The order of tools outweighs the order of folders: the first tool in the last folder wins over
  // the second tool in the first folder.
  for (const Tool& tool : options.tools) {
    for (const fs::path& folder : folders) {
      fs::path program = folder / tool.program;
      if (is_executable_file(program)) return Tool{program.string(), tool.args};
    }
  }
  return std::nullopt;
}

std::optional<Outcome> capture_with_portal(const fs::path& file, std::chrono::milliseconds wait) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;

  QString token = QString::fromStdString(new_token());
  // The portal builds the request path from the caller's bus name without its colon and with dots
  // as underscores: ":1.42" becomes "1_42", giving ".../request/1_42/<token>".
  QString sender = bus.baseService().mid(1).replace('.', '_');
  QString request = QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token);

  QEventLoop loop;
  PortalResponse response(loop);
  // Subscribe before asking, so that a quick answer is not missed.
  bus.connect(kPortalService, request, kRequestInterface, "Response", &response,
              SLOT(on_response(uint, QVariantMap)));

  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, "org.freedesktop.portal.Screenshot", "Screenshot");
  QVariantMap options{{"handle_token", token}, {"interactive", true}, {"modal", true}};
  call << QString() << options;
  // The 5000 ms limit covers only the portal's acceptance of the request; the time the user takes
  // is bounded by `wait` below.
  QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    bus.disconnect(kPortalService, request, kRequestInterface, "Response", &response,
                   SLOT(on_response(uint, QVariantMap)));
    return std::nullopt;
  }
  // Older portals name the request object themselves.
  QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
  if (!handle.isEmpty() && handle != request) {
    bus.disconnect(kPortalService, request, kRequestInterface, "Response", &response,
                   SLOT(on_response(uint, QVariantMap)));
    request = handle;
    bus.connect(kPortalService, request, kRequestInterface, "Response", &response,
                SLOT(on_response(uint, QVariantMap)));
  }

  // quit() has no effect on a loop that is not running, so after an answer that has already come,
  // exec() would sit out the whole `wait`.
  if (!response.answered) {
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    loop.exec();
  }
  bus.disconnect(kPortalService, request, kRequestInterface, "Response", &response,
                 SLOT(on_response(uint, QVariantMap)));

  // A timeout, a cancelled capture or an address that is no local file leaves `succeeded` false,
  // yet an outcome is returned, which keeps capture from starting a tool as well.
  Outcome outcome;
  if (response.answered && response.code == 0) {
    QUrl uri(response.results.value("uri").toString());
    if (uri.isLocalFile()) {
      outcome.succeeded = move_file(fs::path(uri.toLocalFile().toStdString()), file);
    }
  }
  return outcome;
}

util::Result<Outcome> capture(const fs::path& file, const Options& options) {
  if (options.use_portal) {
    if (auto outcome = capture_with_portal(file, options.portal_wait)) return *outcome;
  }
  auto tool = find_tool(options);
  if (!tool) return Outcome{.no_tool = true};
  util::process::Options run;
  run.program = tool->program;
  run.args = tool->args;
  // The output path goes last, since each default tool's arguments end where it is expected, such
  // as after "-f" or "-o".
  run.args.push_back(file.string());
  auto ended = util::process::run(run, options.portal_wait);
  if (!ended.ok()) return std::move(ended).error().context("run " + tool->program);
  // A tool that ran and exited with another status is an outcome without success, not an error.
  return Outcome{ended->exit_code == 0};
}

}  // namespace screenshot

#include "screenshot.moc"
