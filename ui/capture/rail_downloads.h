// Saving a drop into the user's Downloads folder as a browser would, without adding anything
// to the library: the dropped files, else the picture, else the address as a link file, else
// the text. Names never overwrite an existing file, even with several writers at once.
#pragma once

#include <filesystem>
#include <string>

#include "library/util/error.h"
#include "ui/desktop/drop_payload.h"

namespace kit {
class App;
}

namespace rail {

namespace fs = std::filesystem;

// The freedesktop link file ("Type=Link") for an address and its shown name; values are
// escaped as desktop entries want, so no text can start a line of its own.
std::string link_file_text(const std::string& address, const std::string& name);

// Writes the payload's one kind of content into `folder` (see above); the first failure ends
// the work, is logged as "could not save to Downloads: {}" and returned. Files written before
// it stay. Runs on a background thread: it touches only the file system.
util::Status write_to_downloads(const fs::path& folder, const desktop::drop::DropPayload& payload);

// Hands the payload to a background job that writes it into the Downloads folder; without a
// known home folder the payload is dropped.
void save_to_downloads(desktop::drop::DropPayload payload, kit::App& app);

}  // namespace rail
