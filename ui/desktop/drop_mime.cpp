#include "ui/desktop/drop_mime.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include "library/util/unicode.h"

namespace macos_drop {

namespace {

constexpr const char* kImageTypes[] = {"image/png", "image/tiff", "image/jpeg"};
constexpr const char* kTextTypes[] = {"text/plain", "text/plain;charset=utf-8", "text/html"};

std::optional<std::string> present(std::string text) {
  if (!has_content(text)) return std::nullopt;
  return text;
}

// Text sent by browsers: UTF-16 after a byte-order mark, or without one when every other byte
// of an ASCII text is zero (Firefox's "text/x-moz-url"); UTF-8 otherwise.
std::string decode_text(const QByteArray& bytes) {
  const bool le_bom = bytes.startsWith("\xFF\xFE");
  const bool be_bom = bytes.startsWith("\xFE\xFF");
  const bool bare_utf16 = !le_bom && !be_bom && bytes.size() >= 2 && bytes.size() % 2 == 0 &&
                          bytes[0] != 0 && bytes[1] == 0;
  if (le_bom || be_bom || bare_utf16) {
    QStringDecoder decoder(be_bom ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    QString text = decoder.decode(bytes);
    if (!text.isEmpty() && text.front() == QChar(0xFEFF)) text.remove(0, 1);
    return text.toStdString();
  }
  return util::unicode::sanitize_utf8(std::string_view(bytes.constData(), bytes.size()));
}

// The uri-list's entries, comments and blank lines left out.
std::vector<QUrl> uri_list(const QMimeData& mime) {
  std::vector<QUrl> out;
  if (!mime.hasFormat(kUriListType)) return out;
  const QByteArray data = mime.data(kUriListType);
  for (QByteArray line : data.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    QUrl url = QUrl::fromEncoded(line);
    if (url.isValid()) out.push_back(std::move(url));
  }
  return out;
}

// The path's own bytes: names need not be UTF-8, and decoding them would change them.
std::string local_path(const QUrl& url) {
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
  if (mime.hasFormat(kMozUrlType)) {
    const std::string moz = decode_text(mime.data(kMozUrlType));
    const size_t newline = moz.find('\n');
    std::string first = moz.substr(0, newline);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (!payload.url) payload.url = present(first);
    if (newline != std::string::npos) {
      std::string second = moz.substr(newline + 1);
      const size_t end = second.find('\n');
      if (end != std::string::npos) second.resize(end);
      if (!second.empty() && second.back() == '\r') second.pop_back();
      payload.url_name = present(std::move(second));
    }
  }
  for (const char* type : {"text/plain;charset=utf-8", "text/plain"}) {
    if (payload.text || !mime.hasFormat(type)) continue;
    payload.text = present(decode_text(mime.data(type)));
  }
  if (mime.hasFormat("text/html")) payload.html = present(decode_text(mime.data("text/html")));
  for (const char* type : kImageTypes) {
    if (payload.image || !mime.hasFormat(type)) continue;
    const QByteArray bytes = mime.data(type);
    if (!bytes.isEmpty()) payload.image = std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  return payload;
}

DragKinds drag_kinds(const QMimeData& mime) {
  DragKinds kinds;
  for (const QUrl& url : uri_list(mime)) {
    (url.isLocalFile() ? kinds.files : kinds.known) = true;
  }
  if (mime.hasFormat(kMozUrlType)) kinds.known = true;
  for (const char* type : kTextTypes) kinds.known = kinds.known || mime.hasFormat(type);
  for (const char* type : kImageTypes) kinds.known = kinds.known || mime.hasFormat(type);
  return kinds;
}

}  // namespace macos_drop
