/*
 * Reads the MIME data of a drag at two depths: one function tells only which kinds are offered and
 * fetches nothing but the uri-list, the other fetches the contents. Both split the uri-list into
 * local files and other addresses. For the address, the text and the picture the first usable
 * source wins, so the order of the reads is the order of preference.
 */
#include "ui/desktop/drop_mime.h"

#include <QMimeData>
#include <QUrl>

#include "kit/platform.h"

namespace desktop::drop {

namespace {

// In order of preference: the payload takes the first type that gives any bytes.
constexpr const char* kImageTypes[] = {"image/png", "image/tiff", "image/jpeg"};
constexpr const char* kTextTypes[] = {"text/plain", "text/plain;charset=utf-8", "text/html"};

std::optional<std::string> present(std::string text) {
  if (!has_content(text)) return std::nullopt;
  return text;
}

// A view, not a copy. The byte arrays passed in below are temporaries that live until the end of
// the full expression, so the result must be used up there and not stored.
std::string_view bytes_of(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

std::vector<QUrl> uri_list(const QMimeData& mime) {
  if (!mime.hasFormat(kUriListType)) return {};
  return kit::uri_list_entries(mime.data(kUriListType));
}

// The path's own bytes: names need not be UTF-8, and decoding them would change them.
std::string local_path(const QUrl& url) {
  // The fully encoded path is plain ASCII, so toLatin1 loses nothing; "/tmp/%E9" ends in the
  // single byte E9.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace

DropPayload payload_from_mime(const QMimeData& mime) {
  DropPayload payload;
  for (const QString& format : mime.formats()) payload.types.push_back(format.toStdString());

  for (const QUrl& url : uri_list(mime)) {
    if (url.isLocalFile()) {
      payload.paths.push_back(local_path(url));
    } else if (!payload.url) {
      payload.url = present(url.toString(QUrl::FullyEncoded).toStdString());
    }
  }
  if (mime.hasFormat(kMozUrlType)) add_moz_url(payload, bytes_of(mime.data(kMozUrlType)));
  // The type that names its charset is asked first; the other is read only when that one is absent
  // or blank.
  for (const char* type : {"text/plain;charset=utf-8", "text/plain"}) {
    if (payload.text || !mime.hasFormat(type)) continue;
    payload.text = present(decode_text(bytes_of(mime.data(type))));
  }
  if (mime.hasFormat("text/html")) {
    payload.html = present(decode_text(bytes_of(mime.data("text/html"))));
  }
  for (const char* type : kImageTypes) {
    if (payload.image || !mime.hasFormat(type)) continue;
    const QByteArray bytes = mime.data(type);
    if (!bytes.isEmpty()) payload.image = std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  return payload;
}

void add_moz_url(DropPayload& payload, std::string_view bytes) {
  MozUrl moz = split_moz_url(decode_text(bytes));
  // An address already read from the uri-list stays. The title is set whenever there is a second
  // line, and a blank one resets it to nothing.
  if (!payload.url) payload.url = present(std::move(moz.url));
  if (moz.title) payload.url_name = present(std::move(*moz.title));
}

DragKinds drag_kinds(const QMimeData& mime) {
  DragKinds kinds;
  if (mime.hasFormat(kUriListType)) {
    const QByteArray list = mime.data(kUriListType);
    kinds.unread_list = list.isEmpty();
    for (const QUrl& url : kit::uri_list_entries(list)) {
      (url.isLocalFile() ? kinds.files : kinds.known) = true;
    }
  }
  if (mime.hasFormat(kMozUrlType)) kinds.known = true;
  for (const char* type : kTextTypes) kinds.known = kinds.known || mime.hasFormat(type);
  for (const char* type : kImageTypes) kinds.known = kinds.known || mime.hasFormat(type);
  return kinds;
}

}  // namespace desktop::drop
