// The library's records and the immutable in-memory snapshot of one open library.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/records_embeddings.h"
#include "library/util/cow.h"
#include "library/util/error.h"
#include "library/util/sqlite.h"

namespace records {

namespace fs = std::filesystem;

// What an item is. Stored as lower-case words; read back with `parse`, which
// also accepts Orlith's words.
struct ItemKind {
  enum Value : uint8_t { Image, Video, Link, Text, File, Other };
  constexpr ItemKind(Value v = Other) : value(v) {}
  constexpr operator Value() const { return value; }
  // "image", "gif", "screenshot" → Image; ... anything else → Other.
  static ItemKind parse(std::string_view word);
  // The stored word ("image", "video", "link", "text", "file"; Other is "file").
  std::string_view word() const;
  Value value;
};

// A UTC date-time with nanoseconds.
struct DateTime {
  int64_t secs = 0;    // whole seconds since 1970 (floor)
  uint32_t nanos = 0;  // 0..999'999'999
  double seconds() const { return static_cast<double>(secs) + nanos / 1e9; }
  // From stored seconds; the current time when the day is outside the calendar range.
  static DateTime from_seconds(double x);
  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// The absolute path of an item's file, or nothing. Reads like a
// std::optional<fs::path> but keeps only the text: a library holds 100,000 items or
// more, and a full fs::path costs half a kilobyte each. `*path` and `path->...`
// build the fs::path on use; keep the result (`fs::path p = *item.path;`) rather
// than a reference into a temporary (`path->native()`).
class ItemPath {
 public:
  ItemPath() = default;
  ItemPath(std::nullopt_t) {}
  ItemPath(const fs::path& path) : text_(path.native()) {}
  ItemPath(const char* text) : text_(text) {}
  ItemPath(std::string text) : text_(std::move(text)) {}
  ItemPath(const std::optional<fs::path>& path) {
    if (path) text_ = path->native();
  }

  bool has_value() const { return !text_.empty(); }
  explicit operator bool() const { return has_value(); }
  fs::path operator*() const { return fs::path(text_); }
  fs::path value() const {
    if (!has_value()) throw std::bad_optional_access();
    return fs::path(text_);
  }
  fs::path value_or(const fs::path& other) const { return has_value() ? fs::path(text_) : other; }
  operator std::optional<fs::path>() const {
    if (!has_value()) return std::nullopt;
    return fs::path(text_);
  }
  // The path's text ("" when there is none).
  const std::string& text() const { return text_; }
  void reset() { text_.clear(); }

  struct Arrow {
    fs::path path;
    const fs::path* operator->() const { return &path; }
  };
  Arrow operator->() const { return Arrow{fs::path(text_)}; }

  friend bool operator==(const ItemPath&, const ItemPath&) = default;
  friend bool operator==(const ItemPath& a, std::nullopt_t) { return !a; }
  friend bool operator==(const ItemPath& a, const fs::path& b) { return a && *a == b; }
  friend bool operator==(const ItemPath& a, const std::optional<fs::path>& b) {
    return b ? a == *b : !a;
  }
  friend std::ostream& operator<<(std::ostream& out, const ItemPath& p) {
    return p ? out << fs::path(p.text_) : out << "(no path)";
  }

 private:
  std::string text_;
};

// An optional text behind a single pointer: 8 bytes when absent, for the texts
// that most items lack (notes, readings, captions, some addresses). Reads and
// assigns like std::optional<std::string>.
class OptionalText {
 public:
  OptionalText() = default;
  OptionalText(std::nullopt_t) {}
  OptionalText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {}
  OptionalText(const char* text) : OptionalText(std::string(text)) {}
  OptionalText(const std::optional<std::string>& text) {
    if (text) text_ = std::make_unique<std::string>(*text);
  }
  OptionalText(std::optional<std::string>&& text) {
    if (text) text_ = std::make_unique<std::string>(std::move(*text));
  }
  OptionalText(const OptionalText& other)
      : text_(other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr) {}
  OptionalText(OptionalText&&) noexcept = default;
  OptionalText& operator=(const OptionalText& other) {
    if (this != &other) text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
    return *this;
  }
  OptionalText& operator=(OptionalText&&) noexcept = default;

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *text_; }
  std::string& operator*() { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  std::string* operator->() { return text_.get(); }
  const std::string& value() const {
    if (!text_) throw std::bad_optional_access();
    return *text_;
  }
  std::string value_or(std::string_view other) const { return text_ ? *text_ : std::string(other); }
  template <typename... Args>
  std::string& emplace(Args&&... args) {
    text_ = std::make_unique<std::string>(std::forward<Args>(args)...);
    return *text_;
  }
  void reset() { text_.reset(); }
  operator std::optional<std::string>() const {
    if (!text_) return std::nullopt;
    return *text_;
  }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    return a && b ? *a == *b : !a && !b;
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) {
    return a && b ? *a == *b : !a && !b;
  }
  template <typename T>
  requires std::is_convertible_v<const T&, std::string_view>
  friend bool operator==(const OptionalText& a, const T& b) {
    return a && std::string_view(*a) == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const OptionalText& t) {
    return t ? out << '"' << *t << '"' : out << "(nothing)";
  }

 private:
  std::unique_ptr<std::string> text_;
};

// A short list of texts packed into one string, each after its length: an item's
// palette colours take one allocation instead of one per colour and one for the
// list. Reads like a std::vector<std::string> whose elements are string_views.
class TextList {
 public:
  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts) {
    for (auto text : texts) push_back(text);
  }
  TextList(const std::vector<std::string>& texts) {
    for (const auto& text : texts) push_back(text);
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const std::string* packed, size_t at) : packed_(packed), at_(at) {}
    std::string_view operator*() const {
      size_t at = at_;
      const size_t size = read_size(*packed_, at);
      return std::string_view(*packed_).substr(at, size);
    }
    const_iterator& operator++() {
      const size_t size = read_size(*packed_, at_);
      at_ += size;
      return *this;
    }
    const_iterator operator++(int) {
      auto t = *this;
      ++*this;
      return t;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }

   private:
    const std::string* packed_ = nullptr;
    size_t at_ = 0;
  };
  const_iterator begin() const { return const_iterator(&packed_, 0); }
  const_iterator end() const { return const_iterator(&packed_, packed_.size()); }

  bool empty() const { return packed_.empty(); }
  size_t size() const { return static_cast<size_t>(std::distance(begin(), end())); }
  // Text i < size().
  std::string_view operator[](size_t i) const {
    return *std::next(begin(), static_cast<std::ptrdiff_t>(i));
  }

  void push_back(std::string_view text) {
    if (text.size() < kLong) {
      packed_ += static_cast<char>(text.size());
    } else {
      packed_ += static_cast<char>(kLong);
      for (int shift = 0; shift < 32; shift += 8)
        packed_ += static_cast<char>(static_cast<uint32_t>(text.size()) >> shift & 0xFF);
    }
    packed_ += text;
  }
  void clear() { packed_.clear(); }
  // Room for `count` texts of `bytes` bytes in all.
  void reserve(size_t count, size_t bytes) { packed_.reserve(bytes + count * 5); }

  operator std::vector<std::string>() const { return std::vector<std::string>(begin(), end()); }
  friend bool operator==(const TextList&, const TextList&) = default;
  friend bool operator==(const TextList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend std::ostream& operator<<(std::ostream& out, const TextList& list) {
    out << '[';
    for (auto it = list.begin(); it != list.end(); ++it)
      out << (it == list.begin() ? "\"" : ", \"") << *it << '"';
    return out << ']';
  }

 private:
  static constexpr uint8_t kLong = 0xFF;  // a four-byte length follows
  // The length of the text at `at`, with `at` moved past the length.
  static size_t read_size(const std::string& packed, size_t& at) {
    const auto first = static_cast<uint8_t>(packed[at++]);
    if (first != kLong) return first;
    uint32_t size = 0;
    for (int shift = 0; shift < 32; shift += 8)
      size |= uint32_t{static_cast<uint8_t>(packed[at++])} << shift;
    return size;
  }

  std::string packed_;
};

// One saved thing: a row of the `item` table.
struct Item {
  std::string id;
  std::optional<std::string> title;
  std::string display_title;
  OptionalText note;
  std::optional<std::string> sourceURL;
  std::optional<std::string> filePath;  // relative to `items`
  // `<root>/items/<filePath>`; absent without a file, and absent when the stored
  // path is absolute or would lead outside `items` (see `item_path`).
  ItemPath path;
  std::optional<std::string> fileHash;
  std::optional<uint64_t> fileSize;
  std::optional<float> width;
  std::optional<float> height;
  DateTime created;
  DateTime added;
  std::optional<double> hiddenAt;
  std::optional<double> deletedAt;
  OptionalText ocrText;
  OptionalText aiCaption;
  TextList colors;
  OptionalText viaURL;
  OptionalText remoteURL;
  int64_t openCount = 0;
  std::optional<double> lastOpenedAt;
  ItemKind kind;
  bool favourite = false;
  bool enriched = false;

  bool live() const { return !deletedAt.has_value(); }
  // The file's extension in upper case ("JPEG"), or nothing.
  std::optional<std::string> extension() const;
  // The file's name, or nothing.
  std::optional<std::string> file_name() const;
};

using ItemPtr = std::shared_ptr<const Item>;

// The key of an item handle in the snapshot's id index.
struct ItemIdOf {
  std::string_view operator()(const ItemPtr& item) const { return item->id; }
};

// One item about to be inserted (see store::Store::insert_item for its columns).
struct NewItem {
  std::string id;
  ItemKind kind;
  std::optional<std::string> title;
  std::optional<std::string> note;
  std::optional<std::string> sourceURL;
  std::optional<std::string> filePath;  // "<YYYY-MM>/<name>", relative to `items`
  std::optional<std::string> fileHash;
  std::optional<uint64_t> fileSize;
  std::optional<float> width;
  std::optional<float> height;
  double createdAt = 0;
  double addedAt = 0;
  std::vector<std::string> colors;
  bool enriched = false;
  std::optional<std::string> viaURL;
  std::optional<std::string> remoteURL;

  // A fresh id, the kind, both times now, everything else empty.
  static NewItem new_(ItemKind kind);
};

// What enrichment found for one link; an empty field means no new value.
struct LinkUpdate {
  std::optional<uint64_t> fileSize;
  std::optional<std::string> title;
  std::optional<std::string> filePath;
  std::optional<std::string> fileHash;
  std::optional<std::string> remoteURL;
  std::optional<float> width;
  std::optional<float> height;
  std::optional<std::string> favicon_domain;
  // The stored picture's temporary name ("<YYYY-MM>/.velloran-partial-<id>"), a second name
  // of its file until the row has taken the picture or given it up: then `ingest::settle_partial`.
  std::optional<std::string> partial_file;
};

struct Collection {
  std::string id;
  std::optional<std::string> parentId;
  std::string name;
  std::optional<std::string> icon;
  int64_t sortIndex = 0;
  bool isInbox = false;
  std::optional<double> pinnedAt;
  std::optional<std::string> colour;
  std::optional<std::string> coverItemId;
  double createdAt = 0;
  double modifiedAt = 0;
  std::optional<double> deletedAt;

  bool live() const { return !deletedAt.has_value(); }
  friend bool operator==(const Collection&, const Collection&) = default;
};

struct Tag {
  std::string id;
  std::string name;
  friend bool operator==(const Tag&, const Tag&) = default;
};
// Whether two tag names name one tag: the same octets apart from the case of A to Z.
bool same_tag_name(std::string_view a, std::string_view b);

// A tag's id, one text shared by the links to that tag. Reads like the id itself.
class TagRef {
 public:
  TagRef() = default;
  TagRef(std::string id) : id_(std::make_shared<const std::string>(std::move(id))) {}
  TagRef(const char* id) : TagRef(std::string(id)) {}
  explicit TagRef(std::shared_ptr<const std::string> id) : id_(std::move(id)) {}

  const std::string& str() const { return id_ ? *id_ : empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }

  friend bool operator==(const TagRef& a, const TagRef& b) { return a.str() == b.str(); }
  template <typename T>
  requires std::is_convertible_v<const T&, std::string_view>
  friend bool operator==(const TagRef& a, const T& b) {
    return std::string_view(a.str()) == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const TagRef& ref) { return out << ref.str(); }

 private:
  static const std::string& empty() {
    static const std::string kEmpty;
    return kEmpty;
  }
  std::shared_ptr<const std::string> id_;
};

// One accepted tag of an item.
struct TagLink {
  TagRef tagId;
  std::string source;  // "user" or "ai"
  friend bool operator==(const TagLink&, const TagLink&) = default;
};

// An item's place on one board.
struct CanvasPos {
  float x = 0;
  float y = 0;
  float scale = 1;
  int64_t z = 0;
  friend bool operator==(const CanvasPos&, const CanvasPos&) = default;
};

using Board = util::CowTextMap<CanvasPos>;  // item id → position
// The id of a home collection, one text shared by the homes of all its items.
using CollectionRef = std::shared_ptr<const std::string>;

// The immutable snapshot of one open library. Copies are cheap and share their
// unchanged parts; the Store changes only a copy that nobody else holds.
class Library {
 public:
  // Reads every table once, and the `favicons` folder.
  static util::Result<Library> load(util::sql::Connection& db, const fs::path& root);
  // Another connection to the same database, for reading only.
  using OpenReader = std::function<util::Result<util::sql::Connection>()>;
  // The connections `load_parallel` reads on: `db` and as many less one from `open_reader`.
  static constexpr size_t kLoadConnections = 4;
  // The same snapshot as `load`, made sooner: the newer half of the items is read on `db` while
  // the older half and the other tables are read at once on connections from `open_reader`,
  // each on a thread of its own. The caller makes sure that every connection reads one state
  // (each in a read transaction begun while no commit could come between them). The first
  // failure in `load`'s order of reading fails the whole.
  static util::Result<Library> load_parallel(util::sql::Connection& db, const fs::path& root,
                                             const OpenReader& open_reader);

  const fs::path& root() const { return root_; }

  // Items, newest added first.
  const util::ChunkedList<ItemPtr>& items() const { return items_; }
  size_t size() const { return items_.size(); }

  const Item* item(std::string_view id) const;
  ItemPtr entry(std::string_view id) const;
  // "<root>/favicons/{domain}.png" when the domain has a stored icon.
  std::optional<fs::path> favicon(std::string_view domain) const;
  std::optional<std::string> home_id(std::string_view item_id) const;
  const Collection* home_of(std::string_view item_id) const;
  std::vector<std::string> subtree(std::string_view collection_id) const;
  std::vector<const Collection*> children(std::optional<std::string_view> parent) const;
  std::vector<Tag> tags_for(std::string_view item_id) const;
  std::vector<const Collection*> ancestors(std::string_view collection_id) const;
  std::unordered_set<std::string> known_hashes() const;
  // Whether a live item's file has this content hash: one pass over the items, no copy (for
  // adds of one file; a batch gathers `known_hashes` once).
  bool has_live_hash(std::string_view hash) const;
  // The content hashes of the live items, sorted (for binary search), viewing the items' own
  // texts: valid while this snapshot lives. One allocation, whatever the library's size.
  std::vector<std::string_view> sorted_live_hashes() const;

  const std::vector<Collection>& collections() const { return collections_; }
  const Collection* collection(std::string_view id) const;  // first with that id
  const Collection* inbox() const;                          // the live Inbox
  const std::vector<Tag>& tags() const { return tags_; }
  const Tag* tag(std::string_view id) const;
  const util::CowTextMap<CollectionRef>& homes() const { return homes_; }
  const util::CowTextMap<std::vector<TagLink>>& links() const { return links_; }
  const std::vector<TagLink>* links_of(std::string_view item_id) const;
  const util::CowStringMap<Board>& canvas() const { return canvas_; }
  const Board* board(std::string_view key) const;
  const util::CowStringMap<bool>& favicons() const { return favicons_; }
  const EmbeddingTable& embeddings() const { return embeddings_; }
  Embedding embedding(std::string_view item_id) const;

  // --- Changes, used by the Store on its private copy only. ---

  // Exclusive access to one item (copied when another snapshot shares it), or nullptr.
  Item* item_mut(std::string_view id);
  // Inserts before the first item added at the same time or earlier.
  void insert_in_added_order(ItemPtr item);
  // Drops the items with these ids, their homes, links, canvas positions and embeddings.
  void remove_items(const std::unordered_set<std::string>& ids);
  // Drops every item in the Trash so, in one pass over the list; the items dropped, which the
  // caller may keep alive (and so let go of elsewhere) as long as it likes.
  std::vector<ItemPtr> remove_trashed();
  // Rebuilds the id index from the item list.
  void reindex();

  std::vector<Collection>& collections_mut() { return collections_; }
  std::vector<Tag>& tags_mut() { return tags_; }
  // Makes the collection the item's home.
  void set_home(std::string_view item_id, std::string_view collection_id);
  util::CowTextMap<std::vector<TagLink>>& links_mut() { return links_; }
  util::CowStringMap<Board>& canvas_mut() { return canvas_; }
  util::CowStringMap<bool>& favicons_mut() { return favicons_; }
  EmbeddingTable& embeddings_mut() { return embeddings_; }

 private:
  // Reads the tables into a snapshot, one part at a time (records_load.cpp).
  struct Loader;

  size_t position_of(const Item& item) const;  // index in `items_`, or size()
  // Drops the entries of these item ids from the maps and the canvas (not from `items_`).
  template <typename Ids>
  void forget(const Ids& ids);
  // The shared text of a collection id, made on first use.
  CollectionRef collection_ref(std::string_view collection_id);

  fs::path root_;
  util::ChunkedList<ItemPtr> items_;
  util::CowKeyedSet<ItemPtr, ItemIdOf> index_;  // id → item, the same handles as `items_`
  std::vector<Collection> collections_;
  std::vector<Tag> tags_;
  util::CowTextMap<CollectionRef> homes_;
  std::vector<CollectionRef> home_ids_;  // every collection id `homes_` has used
  util::CowTextMap<std::vector<TagLink>> links_;
  util::CowStringMap<Board> canvas_;
  util::CowStringMap<bool> favicons_;
  EmbeddingTable embeddings_;
};

using LibraryPtr = std::shared_ptr<const Library>;

// A stored `filePath` is used only when it is relative, holds no ".." component and
// names a file (its last component is not empty or "."), so that it cannot lead
// outside the `items` folder.
bool is_safe_file_path(std::string_view file_path);
// `<root>/items/<file_path>` when the stored path is safe (above), else nothing.
// Use this wherever an item's `path` is set.
std::optional<fs::path> item_path(const fs::path& root, std::string_view file_path);
// The library's own items folder at the library folder's real location: `<root>/items` when
// it is a folder there and not a link, else why not. No file outside it is removed or
// overwritten, whatever names it.
util::Result<fs::path> real_items_folder(const fs::path& root);
// The item file's real location when it lies inside the library's own items folder (above)
// after symbolic links are followed, else nothing. The file's own name is kept: a link
// resolves to the link, never to what it points to. For removing or overwriting files.
std::optional<fs::path> resolve_item_file(const fs::path& root, std::string_view file_path);

// `resolve_item_file` for many files of one library: the items folder and the real location
// of each folder holding them are looked up once, until `forget_folders`.
class ItemFileResolver {
 public:
  explicit ItemFileResolver(fs::path root);
  // Why no file of this library may be touched (its items folder is a link, say), else nothing.
  const std::optional<util::Error>& refused() const { return refused_; }
  std::optional<fs::path> resolve(std::string_view file_path);
  // A folder's real location, every link in it followed; nothing when it cannot be found.
  std::optional<fs::path> real_folder(const fs::path& folder);
  // Looks the folders up again at their next use, as another program may have changed them.
  void forget_folders() { folders_.clear(); }

 private:
  fs::path root_;
  std::optional<fs::path> items_;
  std::optional<util::Error> refused_;
  std::unordered_map<std::string, std::optional<fs::path>> folders_;
};

// The shown title: the title when it has a non-space character, else the source's
// domain, else the file's name without its extension, else "Untitled".
std::string display_title(const std::optional<std::string>& title,
                          const std::optional<std::string>& source,
                          const std::optional<std::string>& file_path);

}  // namespace records

// The domain of a web address (host, lower case, leading "www." removed), or nothing.
std::optional<std::string> domain_of(std::string_view address);
