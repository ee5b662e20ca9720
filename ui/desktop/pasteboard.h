// Copying items to the clipboard for other applications: one write of all copied items as MIME
// data ("text/uri-list" of every file, the first picture's bytes, "text/plain" of links and
// notes joined by line feeds, "text/x-moz-url" of the links with their titles,
// "x-special/gnome-copied-files" for file managers).
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "kit/platform.h"
#include "library/util/error.h"

namespace desktop {

// One copied item, built by the library window from an item.
struct CopyPicture {
  std::string path;  // absolute path of the picture file
  std::string type;  // its MIME type, e.g. "image/png"
};
struct CopyFile {
  std::string path;
};
struct CopyLink {
  std::string address;
  std::string title;
};
struct CopyNote {
  std::string text;
};
using CopyEntry = std::variant<CopyPicture, CopyFile, CopyLink, CopyNote>;

// What the entries put on the clipboard. The first picture's bytes go under its type; a TIFF is
// converted to PNG, and a picture of a type other applications rarely read (WebP, HEIC, BMP)
// gets a PNG copy as well. A picture file that cannot be read is an error.
util::Result<kit::ClipboardWrite> pasteboard_contents(const std::vector<CopyEntry>& entries);

// Replaces the clipboard with the entries in one write; on an error (an unreadable picture, or
// "the pasteboard refused the items") the clipboard keeps what it held. An empty list clears it.
util::Status write_pasteboard(const std::vector<CopyEntry>& entries, kit::Platform& platform);

}  // namespace desktop
