/*
 * Turns a list of files and web addresses into the data other applications read from a drag, then
 * starts the system drag with it. The data is built first, and the drag is given up when no item
 * survived the checks. Files fill only the path list, while addresses are offered in three forms:
 * URLs, Firefox's link type and plain text.
 */
#include "ui/desktop/drag_out.h"

#include <QImage>
#include <QUrl>

#include "kit/app.h"
#include "kit/platform.h"
#include "kit/window.h"

namespace desktop {

namespace {

// Firefox's link type: UTF-16 (little endian) "address\ntitle" per link, without a BOM.
std::string moz_url(const std::vector<std::string>& addresses) {
  QString text;
  for (const std::string& a : addresses) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    const QString address = QString::fromStdString(a);
    text += address + QLatin1Char('\n') + address;
  }
  std::string out;
  for (QChar c : text) {
    // The low byte goes first whatever the machine's own order: "A" (U+0041) becomes the bytes 41
    // 00.
    out.push_back(static_cast<char>(c.unicode() & 0xFF));
    out.push_back(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

}  // namespace

kit::DragData drag_out_data(const std::vector<DragOut>& items) {
  kit::DragData data;
  std::vector<std::string> links;
  for (const DragOut& item : items) {
    if (const auto* file = std::get_if<DragFile>(&item)) {
      if (!file->path.empty()) data.file_paths.push_back(file->path);
    } else {
      const auto& address = std::get<DragUrl>(item).address;
      // The parsed URL only judges the address; the string is offered as it came. "example.org"
      // parses as a relative URL without a scheme, so it is left out.
      const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
      if (url.isValid() && !url.scheme().isEmpty()) links.push_back(address);
    }
  }
  if (!links.empty()) {
    data.urls = links;
    data.formats.emplace_back("text/x-moz-url", moz_url(links));
    for (const std::string& link : links) {
      if (!data.text.empty()) data.text += '\n';
      data.text += link;
    }
  }
  return data;
}

bool begin_drag_out(kit::Window& window, kit::App& app, const std::vector<DragOut>& items,
                    const std::optional<std::string>& image_path) {
  kit::DragData data = drag_out_data(items);
  if (data.empty()) return false;
  QImage picture;
  if (image_path) {
    // A picture that does not load leaves `picture` null, and the drag still starts.
    QImage full(QString::fromStdString(*image_path));
    if (!full.isNull()) {
      picture = full.scaled(kDragOutPicture, kDragOutPicture, Qt::KeepAspectRatio,
                            Qt::SmoothTransformation);
    }
  }
  const kit::Point hotspot{kDragOutPicture / 2.0f, kDragOutPicture / 2.0f};
  return app.platform().start_drag(window, data, picture, hotspot).has_value();
}

}  // namespace desktop
