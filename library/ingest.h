// New items: files, folders and picture bytes made into items of the library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "library/records.h"
#include "library/url.h"
#include "library/util/error.h"

namespace ingest {

namespace fs = std::filesystem;

// A random UUID version 4, 36 lower-case characters.
std::string new_id();

// The result of importing one file or one set of picture bytes.
struct Duplicate {};
using IngestOutcome = std::variant<records::NewItem, Duplicate>;

// Answers whether an item with this content hash is already in the library.
using KnownHash = std::function<bool(const std::string& hash)>;

// ---------------------------------------------------------------------------
// Names and the items folder

// The local calendar month of a moment (seconds since 1970) as "YYYY-MM".
std::string month_rel(double seconds);

// The folder `<root>/items/<month of now>`, created with its parents, and the month text.
util::Result<std::pair<std::string, fs::path>> ensure_month_folder(const fs::path& root);

// A name fit to be a file name: bidirectional controls (U+202E, ...) dropped, "/", ":" and
// "\" become "-", control characters spaces; white space trimmed, leading dots removed;
// "Untitled" when nothing is left.
std::string sanitize_file_name(std::string_view name);

// A name split at its last "." (not when that dot is its first character):
// ("photo.tar", "gz"), (".profile", nothing), ("name", nothing), ("name", "").
struct NameParts {
  std::string stem;
  std::optional<std::string> extension;
};
NameParts split_name(std::string_view name);

// The name numbered n: "stem n.ext" or "stem n" (n ≥ 2); the name itself for n < 2.
// The stem is shortened (at a character boundary) so the result fits in one file
// name of the system (255 bytes).
std::string numbered_name(const NameParts& parts, uint64_t n);

// The cleaned name, or the first of "name 2.ext", "name 3.ext", ... under which
// nothing exists in the folder. Only a hint: another writer may take it next;
// use `claim_unique_name` to create the file.
std::string unique_name(const fs::path& folder, std::string_view wanted);

// A file just created under a name nobody held (create-exclusive), open for
// writing. Dropped before `commit`, it is removed again and closed, so a failed
// write leaves nothing behind.
class ClaimedFile {
 public:
  ClaimedFile(ClaimedFile&& other) noexcept;
  ClaimedFile& operator=(ClaimedFile&& other) noexcept;
  ClaimedFile(const ClaimedFile&) = delete;
  ClaimedFile& operator=(const ClaimedFile&) = delete;
  ~ClaimedFile();

  const std::string& name() const { return name_; }
  const fs::path& path() const { return path_; }
  int fd() const { return fd_; }

  // Writes every byte at the current offset; a failure is the system's error.
  util::Status write_all(std::span<const uint8_t> bytes);
  // Closes the file and keeps it. A failed close removes it and is an error.
  // A temporary file of an add (`claim_partial`) keeps its lock until `settle_partial`.
  util::Status commit();

 private:
  friend util::Result<ClaimedFile> claim_numbered(const fs::path& folder, const NameParts& parts);
  friend util::Result<ClaimedFile> claim_partial(const fs::path& folder, std::string_view id);
  ClaimedFile(fs::path path, std::string name, int fd, bool locked = false)
      : path_(std::move(path)), name_(std::move(name)), fd_(fd), locked_(locked) {}
  void discard();

  fs::path path_;
  std::string name_;
  int fd_ = -1;
  bool locked_ = false;  // a temporary file of an add, locked while in use
};

// Creates the first free one of "stem.ext", "stem 2.ext", "stem 3.ext", ... in the
// folder exclusively (O_CREAT|O_EXCL), so two writers never get the same name.
// The parts are used as given (no cleaning); a name that is not one plain
// component (a "/", ".", "..", empty) is refused.
util::Result<ClaimedFile> claim_numbered(const fs::path& folder, const NameParts& parts);

// `unique_name`'s rules, with the name created exclusively.
util::Result<ClaimedFile> claim_unique_name(const fs::path& folder, std::string_view wanted);

// ---------------------------------------------------------------------------
// Content hashes

struct FileDigest {
  std::string hash;   // lower-case hexadecimal SHA-256, 64 characters
  uint64_t size = 0;  // bytes read
};

// Set once to stop the adds that were given it (the program quits), from any thread: each
// looks at it between chunks of its hashing and copying, and a stopped add leaves no copy.
using AddStop = std::atomic<bool>;
inline bool stop_requested(const AddStop* stop) {
  return stop && stop->load(std::memory_order_relaxed);
}
// The error of work that a stop ended (ECANCELED).
util::Error stopped_error(const std::string& what);

// Streams the file in 64 KiB chunks; memory use does not grow with its size. A stop that is
// set ends it with `stopped_error`.
util::Result<FileDigest> sha256_file(const fs::path& path, const AddStop* stop = nullptr);
std::string sha256_bytes(std::span<const uint8_t> bytes);

// Text seen as bytes, for the byte-taking functions here.
inline std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// ---------------------------------------------------------------------------
// Files and folders

// Image, Video or File by the extension of the path's last component.
records::ItemKind kind_for_path(const fs::path& path);

// A folder that stands for one document (".app", ".pages", ...); never walked.
bool is_package(const fs::path& folder);

// The most files one add takes from the folders it walks: the rest are left out, and counted.
inline constexpr size_t kMaxWalkFiles = 5000;
// Past that bound, the walk counts the files it leaves out by their names alone, up to this
// many; beyond them it stops, and says there were more.
inline constexpr size_t kMaxLeftOutCounted = 100000;
// How far one walk goes: the files it takes, and how many past them it counts.
struct WalkBounds {
  size_t files = kMaxWalkFiles;
  size_t counted = kMaxLeftOutCounted;
};

// The files among dropped paths: folders walked (sorted, hidden entries left out,
// at most 12 levels deep, stopping at `kMaxWalkFiles` paths), packages and links to folders
// inside them left out (a dropped link to a folder is walked: the user chose it).
std::vector<fs::path> collect_files(const std::vector<fs::path>& paths);
// Walks one folder into `out` at the given depth.
void collect_dir(const fs::path& folder, int depth, std::vector<fs::path>& out);

// The files among dropped paths, and how many of the paths (or entries of the walked
// folders) are neither a folder nor a regular file: FIFOs, sockets, devices, dangling
// links, link loops. Hidden names, and paths with nothing there, are left out of both; of
// the given paths themselves, these are counted apart. Links to folders met inside a walked
// folder are not followed, only counted. The given folders the bound on files kept the walk
// from taking whole are listed with the number of their files it left out.
struct CollectedFiles {
  std::vector<fs::path> files;
  uint64_t unreadable = 0;
  uint64_t missing = 0;  // given paths with nothing there
  uint64_t hidden = 0;   // given files whose names begin with "." (left out)
  uint64_t linked_folders = 0;
  struct LeftOut {
    fs::path folder;
    uint64_t files = 0;
    // The counting stopped at its bound in this folder or before it: more were left out.
    bool more = false;
  };
  std::vector<LeftOut> left_out;
  // The files left out in all, and whether more were left out than that.
  uint64_t left_out_files() const;
  bool more_left_out() const { return !left_out.empty() && left_out.back().more; }
};
CollectedFiles gather_files(const std::vector<fs::path>& paths, const WalkBounds& bounds = {});

// Copies every byte of one open file into another, both at their current offsets, in
// chunks; a stop that is set between them ends the copy with `stopped_error`.
// The seam through which tests make a copy fail part-way (a full disk) or go slowly.
using CopyBytes = std::function<util::Status(int from_fd, int to_fd, const AddStop* stop)>;
util::Status copy_bytes(int from_fd, int to_fd, const AddStop* stop = nullptr);

// Where an add went wrong: reading what was given, finding it changed while it was copied
// (its copy no longer matches the hash it was judged by), writing into the library, or
// nowhere: it was stopped.
enum class FailedAt { Source, Changed, Library, Stopped };
struct AddFailure {
  util::Error error;
  FailedAt at = FailedAt::Source;
};
using StagedOutcome = std::variant<records::NewItem, Duplicate, AddFailure>;

// Hashes the file, then (unless known) copies it into this month's folder of
// `<root>/items`: first under the item's temporary name (`partial_path`), which gets
// its final, freshly claimed name only once the copy is complete and its hash checked.
// The temporary name stays as a second link until the item's row is written
// (`settle_file`) or given up (`discard_file`); a failure leaves neither name, and so does
// a stop, which fails it at `FailedAt::Stopped` as soon as it is seen.
StagedOutcome stage_file(const fs::path& root, const fs::path& path, const KnownHash& known,
                         const CopyBytes& copy = {}, const AddStop* stop = nullptr);
// `stage_file` with its temporary name dropped at once, for callers that write the row
// themselves and accept the short moment without it; failures as plain errors.
util::Result<IngestOutcome> ingest_file(const fs::path& root, const fs::path& path,
                                        const KnownHash& known);

// Runs on the worker thread that staged the item, once its file has its final name.
using AfterStaged = std::function<void(const fs::path& root, const records::NewItem& item)>;

// `stage_file` for each file, `workers` files at a time; the outcomes in file order.
// `known` holds hashes already taken and grows by each content added (the same content
// twice is added once); it is used by this call alone while it runs. `in_library`, when
// given, tells of the library's own contents, so that `known` need not copy them; it is
// asked from several threads at once. Once `stop` is set, the files not begun are stopped
// without being touched, and `after` is no longer run.
std::vector<StagedOutcome> stage_files(const fs::path& root, std::span<const fs::path> files,
                                       std::unordered_set<std::string>& known, size_t workers,
                                       const CopyBytes& copy = {}, const AfterStaged& after = {},
                                       const KnownHash& in_library = {},
                                       const AddStop* stop = nullptr);

// ---------------------------------------------------------------------------
// Adds in progress: temporary names and their leftovers

// Every temporary file of an add starts with this; nothing else in `items` does, as
// names the library writes never start with a dot.
inline constexpr std::string_view kPartialPrefix = ".velloran-partial-";

// `<folder>/.velloran-partial-<id>`.
fs::path partial_path(const fs::path& folder, std::string_view id);
// The temporary name of a staged item's file, beside its final name.
fs::path partial_path_of(const fs::path& root, const records::NewItem& item);
// Creates `partial_path(folder, id)` exclusively, open for writing, and locks it with an
// open file description lock, which every process sees (on a shared folder too), so that
// no clean-up removes it while its add goes on. The lock lasts until `settle_partial`
// (kept through `commit`), or until the file is dropped uncommitted, or the process ends.
util::Result<ClaimedFile> claim_partial(const fs::path& folder, std::string_view id);
// The add of the temporary file at `temp` is over (its row is written, or it is given up):
// removes that name and lets its lock go. Paths of other names are left alone.
void settle_partial(const fs::path& temp);
// Gives the complete temporary file at `temp` the first free one of "stem.ext",
// "stem 2.ext", ... in `folder` by a hard link (exclusive: it never replaces a file);
// the name taken.
util::Result<std::string> link_numbered(const fs::path& folder, const fs::path& temp,
                                        const NameParts& parts);
// The item's row is written: drops the temporary name of its file.
void settle_file(const fs::path& root, const records::NewItem& item);
// The item's row will not be written: removes its file under both names.
void discard_file(const fs::path& root, const records::NewItem& item);

// Answers whether a row refers to this `filePath` ("<YYYY-MM>/<name>").
using ReferencedPath = std::function<bool(const std::string& file_path)>;
// Removes what interrupted adds left in the month folders of `<root>/items`: every
// temporary file of ours that no add holds locked (in this process or another one) and,
// when it had been linked to its final name, that name too unless a row refers to it
// (without a predicate, it is kept). Nothing else is touched, and nothing at all when `items`
// is not the library's own folder (`records::real_items_folder`). The number of files removed.
size_t remove_leftovers(const fs::path& root, const ReferencedPath& referenced);
// Asks the snapshot's items (trashed ones too), read only when a question comes.
ReferencedPath referenced_in(records::LibraryPtr library);

// ---------------------------------------------------------------------------
// Pictures

// Formats recognised by their leading bytes.
enum class ImageFormat {
  Png,
  Jpeg,
  Gif,
  WebP,
  Tiff,
  Dds,
  Bmp,
  Ico,
  Hdr,
  Avif,
  OpenExr,
  Qoi,
  Pnm,
  Farbfeld
};

// The format whose signature the bytes begin with, or nothing.
std::optional<ImageFormat> sniff_image_format(std::span<const uint8_t> bytes);
// "Png", "Jpeg", ..., as shown in messages.
std::string_view format_name(ImageFormat format);

struct PictureSize {
  float width = 0;
  float height = 0;
};
// The size from the file's header, read with the decoder its extension names.
std::optional<PictureSize> picture_size(const fs::path& path);
// The size from the header of picture bytes, whatever their format.
std::optional<PictureSize> picture_size(std::span<const uint8_t> bytes);

// Picture bytes checked and made storable.
struct PreparedImage {
  std::vector<uint8_t> bytes;  // what to store
  std::string extension;       // "png", "jpg", "gif", "webp" or "ico"
  std::string hash;            // SHA-256 of `bytes`
};
// PNG, JPEG, GIF, WebP and ICO kept as they are; TIFF and BMP re-encoded as PNG;
// "not an image" or "unsupported image format {}" otherwise.
util::Result<PreparedImage> prepare_image_bytes(std::span<const uint8_t> bytes);

struct StoredImage {
  std::string filePath;  // "<YYYY-MM>/<name>"
  std::string fileHash;
  std::optional<float> width;
  std::optional<float> height;
  uint64_t fileSize = 0;
  // The file's temporary name beside it, "<YYYY-MM>/.velloran-partial-<id>", kept until
  // the row that refers to `filePath` is written (then `settle_partial`).
  std::string partial_file;
};
// Writes the bytes into this month's folder as "<clean base name>.<extension>"
// under a freshly claimed name, taken only once every byte is written: first under
// the temporary name of `partial_id` (a fresh id when empty), which stays as a second
// name of the file, as for `stage_file`; a failure leaves neither name.
util::Result<StoredImage> write_image(const fs::path& root, std::span<const uint8_t> bytes,
                                      std::string_view extension, const std::string& hash,
                                      std::string_view base_name, std::string_view partial_id = {});

// Prepares, checks for a duplicate, writes, and makes an Image item without title. Its
// file keeps the item's temporary name until `settle_file` or `discard_file`.
util::Result<IngestOutcome> ingest_image_bytes(const fs::path& root, std::span<const uint8_t> bytes,
                                               std::string_view base_name, const KnownHash& known);

// ---------------------------------------------------------------------------
// Web addresses, titles and notes

// An http or https address in the text (trimmed; "example.com/x" taken as https), or nothing.
std::optional<url::Url> parse_web_url(std::string_view text);
// True when the address's path ends in a picture extension.
bool url_looks_like_image(const url::Url& url);
// The decoded last path segment without its extension; "Image" when there is none.
std::string url_file_stem(const url::Url& url);
// The title with its white space collapsed, or nothing when it looks like code,
// mark-up or an address, or is empty or longer than 300 characters.
std::optional<std::string> plausible_title(std::string_view text);
// The first non-blank line, trimmed, cut to 60 characters; empty when there is none.
std::string text_title(std::string_view text);
// A Text item holding the trimmed text as its note.
records::NewItem new_text(std::string_view text, const std::optional<std::string>& source);
// A Link item for the address, titled when the given title is plausible.
records::NewItem new_link(std::string_view address, const std::optional<std::string>& title);

}  // namespace ingest
