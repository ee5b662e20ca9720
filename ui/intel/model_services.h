// What preparing the image-text model reaches outside the main thread: the model folder, the
// installer's options, how the clip thread opens the model, and the thread the install runs on.
// Tests point them at a loopback server, a folder of their own and stand-in models.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/clip/files.h"
#include "library/clip/worker.h"
#include "library/util/error.h"

namespace intel {

struct ModelServices {
  // The model folder; empty: `clip::default_dir`.
  std::function<util::Result<std::filesystem::path>()> folder;
  // The installer's options; nothing: the installer's own. Their sources are replaced by
  // `sources` and their stop token by the preparation's own at each preparation.
  std::optional<clip::InstallOptions> install;
  // The download roots, in the order tried, asked at each preparation; empty: the sources of
  // `install` when it is given, else `clip::configured_sources` over the settings file's
  // "clipModelSource" as it is then (the environment first, the default last), so a changed
  // source needs no restart.
  std::function<std::vector<std::string>()> sources;
  // How the clip thread opens the model (the real model by default).
  worker::Options worker;
  // Runs the install on a thread of its own; an error when none could be made. Empty: a new
  // thread the services keep, which the last copy's end waits for (the install is asked to
  // stop first).
  std::function<util::Status(std::function<void()>)> start_thread;

  // The same, with the defaults where a member is empty.
  ModelServices with_defaults() const;
};

// The throttle of the install's progress: which byte counts are worth a message to the main
// thread. Passes a count equal to the total, and a count more than a hundredth of the total
// past the last count passed; so about a hundred messages reach the main thread per install.
class InstallProgress {
 public:
  // True when (done, total) should be sent; remembers it as the last count sent.
  bool pass(uint64_t done, uint64_t total);

 private:
  uint64_t last_sent_ = 0;
};

}  // namespace intel
