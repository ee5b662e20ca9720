// Reading what another application offers in a drag (its MIME data) into a `DropPayload`, and
// telling which drags the drop destination takes.
#pragma once

#include "ui/desktop/drop_payload.h"

class QMimeData;

namespace desktop::drop {

// The MIME types read besides the files of "text/uri-list".
inline constexpr const char* kMozUrlType = "text/x-moz-url";
inline constexpr const char* kUriListType = "text/uri-list";

// File names: the local entries of "text/uri-list" (their bytes as the URL encodes them);
// web address: the first other entry, else line 1 of "text/x-moz-url" (UTF-16) and its title
// line 2; text: "text/plain"; HTML: "text/html" (UTF-8, or UTF-16 after a byte-order mark);
// picture: "image/png", else "image/tiff", else "image/jpeg".
DropPayload payload_from_mime(const QMimeData& mime);
// Adds what "text/x-moz-url" bytes give: the address when the payload has none yet, and the
// title.
void add_moz_url(DropPayload& payload, std::string_view bytes);

// What a drag carries, as far as the destination cares: content it reads besides files
// (addresses, text, HTML, pictures), and local files. `unread_list`: a uri-list is offered but
// gave nothing when asked, so whether it holds files is not known.
struct DragKinds {
  bool known = false;
  bool files = false;
  bool unread_list = false;
};
DragKinds drag_kinds(const QMimeData& mime);

}  // namespace desktop::drop
