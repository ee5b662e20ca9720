// A temporary folder for one test, with every program folder sent under its "home".
#pragma once

#include <filesystem>

#include "library/util/folders.h"
#include "support/files.h"

class TempHome {
 public:
  TempHome() : dir_("velloran-ui-") {
    std::filesystem::create_directories(home());
    util::folders::set_root_for_testing(home());
  }
  ~TempHome() { util::folders::clear_root_for_testing(); }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path home() const { return root() / "home"; }

 private:
  test_support::TempDir dir_;
};
