// What preparing the image-text model reaches outside the main thread: the model folder, the
// installer's options, how the clip thread opens the model, and the thread the install runs on.
// Tests point them at a loopback server, a folder of their own and stand-in models.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "library/clip_files.h"
#include "library/clip_worker.h"
#include "library/util/error.h"

namespace intel {

struct ModelServices {
  // The model folder; empty: `clip::default_dir`.
  std::function<util::Result<std::filesystem::path>()> folder;
  // The installer's options; nothing: the download root of `clip::download_root` (the
  // environment, else the settings file's "clipModelSource") with the installer's own time-outs. The stop token is the preparation's own in every case.
  std::optional<clip::InstallOptions> install;
  // How the clip thread opens the model (the real model by default).
  worker::Options worker;
  // Runs the install on a thread of its own; empty: a new detached thread.
  std::function<void(std::function<void()>)> start_thread;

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
