// Whether this process has a shared library loaded, by its SONAME (the file name it was loaded
// by: util::soname's names).
#pragma once

#include <link.h>

#include <cstddef>
#include <string_view>

namespace test_support {

inline bool library_loaded(std::string_view soname) {
  struct Search {
    std::string_view soname;
    bool found = false;
  } search{soname};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        const size_t slash = path.rfind('/');
        if (slash != std::string_view::npos && path.substr(slash + 1) == s->soname) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace test_support
