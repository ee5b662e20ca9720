// The API key through a real Secret Service: a private session bus and gnome-keyring, started by
// the test in a temporary home.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "library/claude.h"
#include "library/util/process.h"
#include "support/env_guard.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<fs::path> program(const char* name) {
  for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    fs::path path = fs::path(folder) / name;
    if (fs::exists(path)) return path;
  }
  return std::nullopt;
}

// True when some process's command line holds the text.
bool on_any_command_line(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    if (!in) continue;
    std::string line{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(ClaudeSecretService, SavesReadsAndRemovesTheKeyInProcess) {
  auto dbus = program("dbus-daemon");
  auto keyring = program("gnome-keyring-daemon");
  if (!dbus || !keyring) {
    GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed (packages dbus, "
                    "gnome-keyring)";
  }
  claude::set_key_store_for_testing(nullptr);
  test_support::TempDir home("vl-keyring-");
  fs::create_directories(home / "data");
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  test_support::EnvGuard env;
  env.set(claude::kKeyVariable, std::nullopt);

  // No bus at all: reading finds no key, saving says why.
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string());
  EXPECT_EQ(claude::key(), std::nullopt);
  EXPECT_EQ(claude::save_key("sk-nowhere").error().full(),
            "this desktop has no secret store to keep the key in");

  std::vector<std::string> daemon_env = {
      "HOME=" + home.path().string(), "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_RUNTIME_DIR=" + (home / "run").string(), "PATH=/usr/bin:/bin"};
  util::process::Options bus;
  bus.program = *dbus;
  bus.args = {"--session", "--fork", "--print-address=1", "--print-pid=1"};
  bus.env = daemon_env;
  auto started = util::process::run(bus, 20s);
  ASSERT_TRUE(started.ok()) << started.error().full();
  std::istringstream lines(started->out);
  std::string address, pid_text;
  std::getline(lines, address);
  std::getline(lines, pid_text);
  ASSERT_FALSE(address.empty()) << started->err;
  const pid_t bus_pid = static_cast<pid_t>(std::stol(pid_text));
  struct BusStop {
    pid_t pid;
    ~BusStop() { ::kill(pid, SIGTERM); }
  } stop{bus_pid};

  env.set("DBUS_SESSION_BUS_ADDRESS", address);
  daemon_env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  util::process::Options daemon;
  daemon.program = *keyring;
  daemon.args = {"--daemonize", "--unlock", "--components=secrets"};
  daemon.env = daemon_env;
  daemon.input = "keyring-password";
  auto unlocked = util::process::run(daemon, 20s);
  ASSERT_TRUE(unlocked.ok()) << unlocked.error().full();
  ASSERT_EQ(unlocked->exit_code, 0) << unlocked->err;

  const std::string key = "sk-ant-test-" + std::to_string(::getpid()) + "-secret";
  ASSERT_TRUE(claude::save_key("  " + key + "  ").ok());
  EXPECT_FALSE(on_any_command_line(key));
  EXPECT_EQ(claude::key(), key);

  ASSERT_TRUE(claude::save_key(key + "-2").ok());  // replaces the item
  EXPECT_EQ(claude::key(), key + "-2");

  ASSERT_TRUE(claude::forget_key().ok());
  EXPECT_EQ(claude::key(), std::nullopt);
  ASSERT_TRUE(claude::forget_key().ok());
  EXPECT_FALSE(on_any_command_line(key));
}

}  // namespace
