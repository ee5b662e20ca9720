/*
 * Stores one dropped payload as files in a folder, off the calling thread. save_to_downloads()
 * moves the payload into a background job, where write_to_downloads() logs any failure of
 * write_payload(). That function picks a single kind of content by priority and sends files on
 * disk to copy_in() and bytes in memory to write_new(). Both claim a free name first, fill the
 * claimed file and commit it last.
 */
#include "ui/capture/rail_downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "kit/app.h"
#include "library/downloads.h"
#include "library/ingest.h"
#include "library/records.h"
#include "library/util/file_offsets.h"
#include "library/util/unicode.h"
#include "ui/core/log_target.h"

namespace rail {

namespace {

// Ends in its dot because the prepared image's extension is appended directly.
constexpr const char* kImageStem = "Dropped Image.";
constexpr const char* kTextName = "Dropped Text.txt";
constexpr const char* kLinkExtension = ".desktop";
constexpr size_t kCopyChunk = 1 << 16;

auto logger() {
  return core::log_target("velloran::ring");
}

std::span<const uint8_t> bytes_of(const std::string& text) {
  // The span borrows the string's memory, so the text must outlive the write.
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A desktop-entry value: backslash, line breaks and tabs escaped.
std::string entry_value(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // The backslash needs escaping too; otherwise a typed backslash followed by n would read
      // back as a line break.
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

util::Status write_new(const fs::path& folder, const std::string& name,
                       std::span<const uint8_t> bytes) {
  // The claimed name can differ from the one asked for, so the error messages below use the file's
  // own path.
  VL_ASSIGN_OR_RETURN(ingest::ClaimedFile file, downloads::claim_free_name(folder, name));
  VL_TRY(file.write_all(bytes).context("write " + file.path().string()));
  return file.commit().context("write " + file.path().string());
}

util::Status copy_in(const fs::path& folder, const std::string& source) {
  // Only the last path component is kept, so the source's directories play no part in the target
  // name.
  const std::string name = util::unicode::sanitize_utf8(fs::path(source).filename().native());
  // Without blocking: a FIFO would hold the open until someone writes to it. Only regular
  // files are copied (a device could give bytes for ever).
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return util::errno_error("open " + source, errno);
  // Closes the descriptor on every way out, including the early returns hidden in the macros.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat st {};
  // Checks the open descriptor rather than the path, so the file tested is the very one that is
  // read, even if the path is replaced meanwhile.
  if (::fstat(in, &st) != 0) return util::errno_error("open " + source, errno);
  // Opening a directory for reading succeeds on Linux, so it needs its own test to report the
  // usual error.
  if (S_ISDIR(st.st_mode)) return util::errno_error("open " + source, EISDIR);
  if (!S_ISREG(st.st_mode)) return util::Error("not a regular file").context("open " + source);
  // Back to blocking reads for the copy itself.
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  VL_ASSIGN_OR_RETURN(ingest::ClaimedFile file, downloads::claim_free_name(folder, name));
  const std::string action = "copy " + source + " \u2192 " + file.path().string();
  std::array<uint8_t, kCopyChunk> buffer{};
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal has moved no data and is simply repeated.
      if (errno == EINTR) continue;
      return util::errno_error(action, errno);
    }
    // A read may return less than the full 64 KiB buffer, so only the n bytes received are
    // written.
    VL_TRY(file.write_all({buffer.data(), static_cast<size_t>(n)}).context(action));
  }
  return file.commit().context(action);
}

util::Status write_payload(const fs::path& folder, const desktop::drop::DropPayload& payload) {
  if (!payload.paths.empty()) {
    for (const std::string& path : payload.paths) VL_TRY(copy_in(folder, path));
    return {};
  }
  if (payload.image) {
    VL_ASSIGN_OR_RETURN(ingest::PreparedImage image, ingest::prepare_image_bytes(*payload.image));
    return write_new(folder, kImageStem + image.extension, image.bytes);
  }
  if (payload.url) {
    // The domain replaces only a missing name. If the title still ends up empty, the entry shows
    // the address as its name, while the file name is made from the title alone.
    std::string title = payload.url_name.value_or(domain_of(*payload.url).value_or(""));
    const std::string text = link_file_text(*payload.url, title.empty() ? *payload.url : title);
    return write_new(folder, ingest::sanitize_file_name(title) + kLinkExtension, bytes_of(text));
  }
  if (payload.text) return write_new(folder, kTextName, bytes_of(*payload.text));
  // A payload with no content counts as success and creates no file.
  return {};
}

}  // namespace

std::string link_file_text(const std::string& address, const std::string& name) {
  return "[Desktop Entry]\n"
         "Version=1.0\n"
         "Type=Link\n"
         "Name=" +
         entry_value(name) +
         "\n"
         "URL=" +
         entry_value(address) +
         "\n"
         "Icon=text-html\n";
}

util::Status write_to_downloads(const fs::path& folder, const desktop::drop::DropPayload& payload) {
  util::Status status = write_payload(folder, payload);
  if (!status) logger()->warn("could not save to Downloads: {}", status.error().message());
  return status;
}

void save_to_downloads(desktop::drop::DropPayload payload, kit::App& app) {
  // The folder is looked up before the job starts; the job then owns its own copies of folder and
  // payload.
  auto folder = downloads::folder();
  if (!folder) return;
  // Nothing comes back: the writer logs its own failure.
  (void)app.background([folder = *folder, payload = std::move(payload)] {
    (void)write_to_downloads(folder, payload);
  });
}

}  // namespace rail
