// One running instance per library folder and user: the first start on a folder holds a lock
// and listens on a local socket; a later start on the same folder (decided on its real path)
// asks the running one to show its library window and then ends. The lock is released by the
// system when its process dies, so a killed instance never blocks the next start.
//
// Ownership: the `InstanceLock` returned by `claim_instance` owns the lock file's descriptor and
// the listening socket for as long as it lives (normally the whole run). Needs the UI
// framework's application to exist (the socket runs on its event loop). Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace desktop {

namespace fs = std::filesystem;

// The key of a library folder: its real path, also when the folder does not exist yet (the
// longest existing part is resolved, links included).
std::string instance_key(const fs::path& library);

// Where the lock and the socket of a key live: "velloran-<uid>-<digest>" under
// $XDG_RUNTIME_DIR, else under the system's temporary folder. `stem` has no extension; the
// socket is `stem` + ".sock", the lock `stem` + ".lock".
fs::path instance_stem(const std::string& key);

// The running instance's side: it hears later starts on its folder.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Called once for every later start on the same folder. Starts that arrived before the
  // handler was set are delivered when it is set.
  virtual void on_activate(std::function<void()> handler) = 0;
};

// What a start found.
struct InstanceClaim {
  // Set when this process is now the folder's running instance.
  std::unique_ptr<InstanceLock> lock;
  // True when another process runs on the folder and was asked to show itself: this start
  // should end.
  bool handed_over = false;
  // Why neither happened (the start then runs on its own), else empty.
  std::string problem;
};

// Takes the folder's lock, or hands over to the process holding it.
InstanceClaim claim_instance(const fs::path& library);

}  // namespace desktop
