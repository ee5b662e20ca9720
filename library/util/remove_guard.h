// Paths removed when a scope ends: a file or folder that a failed step must not leave behind,
// and temporary folders. The guard owns the path (not the caller) until `keep()` or a move.
#pragma once

#include <filesystem>
#include <string_view>

#include "library/util/error.h"

namespace util {

// Removes its path, with everything in it when a folder, when dropped unless kept. Errors while
// removing are ignored: a destructor has no one to tell.
class RemoveGuard {
 public:
  RemoveGuard() = default;
  explicit RemoveGuard(std::filesystem::path path) : path_(std::move(path)) {}
  ~RemoveGuard();
  RemoveGuard(RemoveGuard&& other) noexcept;
  RemoveGuard& operator=(RemoveGuard&& other) noexcept;
  RemoveGuard(const RemoveGuard&) = delete;
  RemoveGuard& operator=(const RemoveGuard&) = delete;

  // Leaves the path in place; the guard no longer owns it.
  void keep() { path_.clear(); }
  // Empty once kept.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A new empty folder, removed with its contents when dropped.
class TempDir {
 public:
  // Makes "<parent>/<prefix>XXXXXX" (six random characters) under `parent`, the system's
  // temporary folder when empty.
  static Result<TempDir> create(std::string_view prefix, const std::filesystem::path& parent = {});

  const std::filesystem::path& path() const { return guard_.path(); }
  // Leaves the folder in place and hands it over: the caller removes it.
  std::filesystem::path keep() {
    std::filesystem::path kept = guard_.path();
    guard_.keep();
    return kept;
  }

 private:
  explicit TempDir(std::filesystem::path path) : guard_(std::move(path)) {}
  RemoveGuard guard_;
};

}  // namespace util
