// A temporary folder for one benchmark run, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <optional>

#include "library/util/remove_guard.h"

namespace bench {

class ScratchDir {
 public:
  ScratchDir() {
    if (auto made = util::TempDir::create("velloran-bench-"); made.ok()) dir_ = std::move(*made);
  }

  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return dir_ ? dir_->path() : kNone; }

 private:
  static inline const std::filesystem::path kNone;
  std::optional<util::TempDir> dir_;
};

}  // namespace bench
