/*
 * Gathers the copied entries into one kit::ClipboardWrite and hands it to the platform as a whole.
 * pasteboard_contents walks the entries once, filling in the picture formats and file paths as it
 * goes and collecting texts and links, which are joined after the walk; the file paths then also
 * become the file managers' list. The helpers read a picture's file and convert its bytes, text or
 * path. An error ends the walk at once, before the platform is called.
 */
#include "ui/desktop/pasteboard.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QBuffer>
#include <QImage>
#include <QUrl>

#include "library/ingest.h"

namespace desktop {

namespace {

constexpr const char* kPng = "image/png";
constexpr const char* kTiff = "image/tiff";
// Links with their titles, as browsers exchange them: "address\ntitle" lines in UTF-16.
constexpr const char* kMozUrl = "text/x-moz-url";
// Types that pastes into other applications read as they are.
constexpr const char* kCommonPictures[] = {"image/png", "image/jpeg", "image/gif"};

util::Result<std::string> read_bytes(const std::string& path) {
  // A folder opens like a file and then reads as nothing.
  std::error_code ec;
  // A path that does not exist is no folder to is_directory, so it goes on to the open, which
  // reports the error.
  if (std::filesystem::is_directory(path, ec)) return util::Error("read " + path + ": a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) return util::errno_error("read " + path, errno);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return util::Error("read " + path + ": read error");
  return std::move(bytes).str();
}

// PNG bytes of a picture: TIFF and BMP through the library's own conversion, other types
// through Qt's decoders; nothing when neither reads it.
std::optional<std::string> png_of(const std::string& bytes) {
  const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (auto prepared = ingest::prepare_image_bytes(view);
      prepared.ok() && prepared->extension == "png") {
    return std::string(prepared->bytes.begin(), prepared->bytes.end());
  }
  QImage image;
  // fromRawData does not copy, so `bytes` has to stay unchanged while the image is decoded.
  if (!image.loadFromData(
          QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
    return std::nullopt;
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return out.toStdString();
}

bool common_picture(const std::string& type) {
  for (const char* t : kCommonPictures) {
    if (type == t) return true;
  }
  return false;
}

util::Status add_picture(const CopyPicture& picture, kit::ClipboardWrite& out) {
  VL_ASSIGN_OR_RETURN(std::string bytes, read_bytes(picture.path));
  if (picture.type == kTiff) {
    // A TIFF that cannot be converted adds no bytes and is still no error; the caller lists its
    // path all the same.
    if (auto png = png_of(bytes)) out.formats.emplace_back(kPng, std::move(*png));
    return {};
  }
  const bool common = common_picture(picture.type);
  // The PNG is made first because the next line moves `bytes` away.
  std::optional<std::string> png = common ? std::nullopt : png_of(bytes);
  out.formats.emplace_back(picture.type, std::move(bytes));
  if (png) out.formats.emplace_back(kPng, std::move(*png));
  return {};
}

// UTF-16 in the machine's byte order, as browsers write "text/x-moz-url".
std::string utf16_bytes(const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // The size counts UTF-16 units without the terminating null: "ab" gives 4 bytes.
  return std::string(reinterpret_cast<const char*>(text.utf16()),
                     static_cast<size_t>(text.size()) * sizeof(char16_t));
}

std::string file_url(const std::string& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path))
      .toString(QUrl::FullyEncoded)
      .toStdString();
}

}  // namespace

util::Result<kit::ClipboardWrite> pasteboard_contents(const std::vector<CopyEntry>& entries) {
  kit::ClipboardWrite out;
  bool picture_taken = false;
  std::vector<std::string> texts;
  std::string moz_urls;  // address and title of every link, one a line
  for (const CopyEntry& entry : entries) {
    if (const auto* picture = std::get_if<CopyPicture>(&entry)) {
      // Only the first picture is read, so a later one that is unreadable adds its path and no
      // error.
      if (!picture_taken) {
        VL_TRY(add_picture(*picture, out));
        picture_taken = true;
      }
      out.file_paths.push_back(picture->path);
    } else if (const auto* file = std::get_if<CopyFile>(&entry)) {
      out.file_paths.push_back(file->path);
    } else if (const auto* link = std::get_if<CopyLink>(&entry)) {
      texts.push_back(link->address);
      if (!moz_urls.empty()) moz_urls += '\n';
      moz_urls += link->address + '\n' + link->title;
    } else {
      texts.push_back(std::get<CopyNote>(entry).text);
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    // Testing the index, not out.text, keeps the line of an empty first note: "" and "b" give
    // "\nb".
    if (i > 0) out.text += '\n';
    out.text += texts[i];
  }
  if (!moz_urls.empty()) out.formats.emplace_back(kMozUrl, utf16_bytes(moz_urls));
  if (!out.file_paths.empty()) {
    std::string copied = "copy";
    for (const std::string& path : out.file_paths) {
      copied += '\n';
      copied += file_url(path);
    }
    out.formats.emplace_back("x-special/gnome-copied-files", std::move(copied));
  }
  return out;
}

util::Status write_pasteboard(const std::vector<CopyEntry>& entries, kit::Platform& platform) {
  VL_ASSIGN_OR_RETURN(kit::ClipboardWrite contents, pasteboard_contents(entries));
  if (!platform.write_clipboard(contents)) return util::Error("the pasteboard refused the items");
  return {};
}

}  // namespace desktop
