// What a video is opened from: a local file of the library or an address on the web.
#pragma once

#include <string>
#include <variant>

namespace video {

struct Source {
  struct File {
    std::string path;  // absolute
    bool operator==(const File&) const = default;
  };
  struct Url {
    std::string address;  // a media address, or a stream address found for a page
    bool operator==(const Url&) const = default;
  };
  std::variant<File, Url> value;

  bool is_file() const { return std::holds_alternative<File>(value); }
  bool operator==(const Source&) const = default;
};

}  // namespace video
