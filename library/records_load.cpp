// Reading a whole library snapshot from the database and the `favicons` folder.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "library/records.h"
#include "library/util/arena.h"
#include "library/util/byte_order.h"
#include "library/util/fan_out.h"
#include "library/util/unicode.h"

namespace records {

namespace {

using util::Error;
using util::Result;
using util::Status;

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real number";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "NULL";
  }
}

// Typed column reads over one result row. The first value of a wrong type is
// remembered and ends the load.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

  bool failed() const { return error_.has_value(); }
  Error error() const { return *error_; }

  std::string_view text(int col) {
    if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT) return wrong(col, "text");
    return raw_text(col);
  }
  // Nothing for NULL.
  std::optional<std::string_view> opt_text(int col) {
    int type = sqlite3_column_type(stmt_, col);
    if (type == SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_TEXT) return wrong(col, "text");
    return raw_text(col);
  }
  void opt_text_into(int col, std::optional<std::string>& out) {
    if (auto t = opt_text(col)) out.emplace(*t);
  }
  void opt_text_into(int col, OptionalText& out) {
    if (auto t = opt_text(col)) out.emplace(*t);
  }
  double real(int col) {
    int type = sqlite3_column_type(stmt_, col);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
      wrong(col, "a number");
      return 0.0;
    }
    return sqlite3_column_double(stmt_, col);
  }
  std::optional<double> opt_real(int col) {
    int type = sqlite3_column_type(stmt_, col);
    if (type == SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
      wrong(col, "a number");
      return std::nullopt;
    }
    return sqlite3_column_double(stmt_, col);
  }
  int64_t integer(int col) {
    if (sqlite3_column_type(stmt_, col) != SQLITE_INTEGER) {
      wrong(col, "an integer");
      return 0;
    }
    return sqlite3_column_int64(stmt_, col);
  }
  std::optional<int64_t> opt_integer(int col) {
    int type = sqlite3_column_type(stmt_, col);
    if (type == SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_INTEGER) {
      wrong(col, "an integer");
      return std::nullopt;
    }
    return sqlite3_column_int64(stmt_, col);
  }
  std::string_view blob(int col) {
    if (sqlite3_column_type(stmt_, col) != SQLITE_BLOB) return wrong(col, "a blob");
    const void* p = sqlite3_column_blob(stmt_, col);
    auto n = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
    return p ? std::string_view(static_cast<const char*>(p), n) : std::string_view();
  }

 private:
  std::string_view raw_text(int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    auto n = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
    return p ? std::string_view(p, n) : std::string_view();
  }
  std::string_view wrong(int col, const char* wanted) {
    if (!error_) {
      const char* table = sqlite3_column_table_name(stmt_, col);
      error_ = Error(fmt::format("{}.{}: expected {}, found {}", table ? table : "?",
                                 sqlite3_column_name(stmt_, col), wanted,
                                 type_name(sqlite3_column_type(stmt_, col))));
    }
    return {};
  }

  sqlite3_stmt* stmt_;
  std::optional<Error> error_;
};

// Runs `sql` and calls `on_row(row)` for each result row; stops at the first error.
template <typename F>
Status each_row(util::sql::Connection& db, std::string_view sql, F&& on_row) {
  VL_ASSIGN_OR_RETURN(auto statement, db.prepare(sql));
  sqlite3_stmt* stmt = statement.handle();
  while (true) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return util::sql::db_error(db.handle(), rc);
    Row row(stmt);
    on_row(row);
    if (row.failed()) return row.error();
  }
}

// --- Palettes: the text of a JSON array of strings ---

void skip_json_space(std::string_view s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_hex4(std::string_view s, size_t& i, char32_t& out) {
  if (i + 4 > s.size()) return false;
  out = 0;
  for (int k = 0; k < 4; ++k) {
    int v = hex_value(s[i + static_cast<size_t>(k)]);
    if (v < 0) return false;
    out = out * 16 + static_cast<char32_t>(v);
  }
  i += 4;
  return true;
}

// Reads one JSON string starting at its opening quote.
bool read_json_string(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  size_t run = i;
  bool ascii = true;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      out.append(s.data() + run, i - run);
      ++i;
      return ascii || util::unicode::is_valid_utf8(out);
    }
    if (c < 0x20) return false;
    if (c >= 0x80) ascii = false;
    if (c != '\\') {
      ++i;
      continue;
    }
    out.append(s.data() + run, i - run);
    if (++i >= s.size()) return false;
    char e = s[i++];
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        char32_t cp;
        if (!read_hex4(s, i, cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          char32_t low;
          if (i + 2 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return false;
          i += 2;
          if (!read_hex4(s, i, low) || low < 0xDC00 || low > 0xDFFF) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        util::unicode::append_utf8(out, cp);
        break;
      }
      default:
        return false;
    }
    run = i;
  }
  return false;
}

// The strings of a JSON array of strings; empty for anything else. `colors` is
// scratch space kept between calls.
TextList parse_palette(std::string_view s, std::vector<std::string>& colors) {
  colors.clear();
  size_t i = 0;
  skip_json_space(s, i);
  if (i >= s.size() || s[i] != '[') return {};
  ++i;
  skip_json_space(s, i);
  if (i < s.size() && s[i] == ']') {
    ++i;
  } else {
    while (true) {
      std::string color;
      skip_json_space(s, i);
      if (!read_json_string(s, i, color)) return {};
      colors.push_back(std::move(color));
      skip_json_space(s, i);
      if (i < s.size() && s[i] == ',') {
        ++i;
        continue;
      }
      if (i < s.size() && s[i] == ']') {
        ++i;
        break;
      }
      return {};
    }
  }
  skip_json_space(s, i);
  if (i != s.size()) return {};
  size_t bytes = 0;
  for (const auto& color : colors) bytes += color.size();
  TextList out;
  out.reserve(colors.size(), bytes);
  for (const auto& color : colors) out.push_back(color);
  return out;
}

// --- Embeddings ---

// The values of an embedding blob into `values`; false unless it holds exactly kEmbeddingSize.
bool read_embedding(std::string_view blob, EmbeddingValues& values) {
  if (blob.size() / 4 != kEmbeddingSize) return false;
  std::memcpy(values.data(), blob.data(), kEmbeddingSize * 4);
  util::from_little_endian(std::span<float>(values.data(), values.size()));
  return true;
}

}  // namespace

// The parts of a load. Each part writes only its own members of the snapshot and allocates only
// from the arena it is given, so that parts on different threads do not meet.
struct Library::Loader {
  Library& lib;

  // The items, newest added first, into `list`, and into the id index when `index`. `range`
  // ends the query ("limit …" for a part of the list; empty for all of it).
  Status items(util::sql::Connection& db, const std::shared_ptr<util::Arena>& arena,
               util::ChunkedList<ItemPtr>& list, bool index, std::string_view range) {
    // The prefix of every item's path, "<root>/items/", made once.
    std::string items_prefix = (lib.root_ / "items").native();
    if (items_prefix.empty() || items_prefix.back() != '/') items_prefix += '/';
    std::vector<std::string> palette;
    const util::ArenaAllocator<Item> item_alloc(arena);
    return each_row(
        db,
        fmt::format("select id, kind, title, note, sourceURL, filePath, fileHash, fileSize, "
                    "width, height, createdAt, addedAt, favourite, hiddenAt, deletedAt, ocrText, "
                    "aiCaption, colors, enrichedAt, viaURL, remoteURL, openCount, lastOpenedAt "
                    "from item order by addedAt desc {}",
                    range),
        [&](Row& row) {
          auto item = std::allocate_shared<Item>(item_alloc);
          Item& it = *item;
          it.id = row.text(0);
          it.kind = ItemKind::parse(row.text(1));
          row.opt_text_into(2, it.title);
          row.opt_text_into(3, it.note);
          row.opt_text_into(4, it.sourceURL);
          row.opt_text_into(5, it.filePath);
          row.opt_text_into(6, it.fileHash);
          if (auto size = row.opt_integer(7))
            it.fileSize = static_cast<uint64_t>(std::max<int64_t>(*size, 0));
          if (auto w = row.opt_real(8)) it.width = static_cast<float>(*w);
          if (auto h = row.opt_real(9)) it.height = static_cast<float>(*h);
          it.created = DateTime::from_seconds(row.real(10));
          it.added = DateTime::from_seconds(row.real(11));
          it.favourite = row.integer(12) != 0;
          it.hiddenAt = row.opt_real(13);
          it.deletedAt = row.opt_real(14);
          row.opt_text_into(15, it.ocrText);
          row.opt_text_into(16, it.aiCaption);
          if (auto colors = row.opt_text(17)) it.colors = parse_palette(*colors, palette);
          it.enriched = row.opt_real(18).has_value();
          row.opt_text_into(19, it.viaURL);
          row.opt_text_into(20, it.remoteURL);
          it.openCount = row.integer(21);
          it.lastOpenedAt = row.opt_real(22);
          if (row.failed()) return;

          if (it.filePath && is_safe_file_path(*it.filePath)) {
            std::string text;
            text.reserve(items_prefix.size() + it.filePath->size());
            text += items_prefix;
            text += *it.filePath;
            it.path = ItemPath(std::move(text));
          }
          it.display_title = display_title(it.title, it.sourceURL, it.filePath);
          if (index) lib.index_.set(item);  // while the item is at hand; as `reindex` does
          list.push_back(std::move(item));
        });
  }

  Status collections(util::sql::Connection& db) {
    return each_row(db,
                    "select id, parentId, name, icon, sortIndex, isInbox, pinnedAt, colour, "
                    "coverItemId, createdAt, modifiedAt, deletedAt from collection order by "
                    "sortIndex, name",
                    [&](Row& row) {
                      Collection c;
                      c.id = row.text(0);
                      row.opt_text_into(1, c.parentId);
                      c.name = row.text(2);
                      row.opt_text_into(3, c.icon);
                      c.sortIndex = row.integer(4);
                      c.isInbox = row.integer(5) != 0;
                      c.pinnedAt = row.opt_real(6);
                      row.opt_text_into(7, c.colour);
                      row.opt_text_into(8, c.coverItemId);
                      c.createdAt = row.real(9);
                      c.modifiedAt = row.real(10);
                      c.deletedAt = row.opt_real(11);
                      lib.collections_.push_back(std::move(c));
                    });
  }

  // `items`: the library's item count, for the table's room (at most one home per item).
  Status homes(util::sql::Connection& db, size_t items, const std::shared_ptr<util::Arena>& arena) {
    lib.homes_.reserve(items, arena);
    // Each collection id is read into one shared text.
    std::unordered_map<std::string, CollectionRef, util::StringHash, util::StringEq> home_ids;
    return each_row(db, "select itemId, collectionId from itemCollection", [&](Row& row) {
      std::string_view item_id = row.text(0);
      std::string_view collection_id = row.text(1);
      if (row.failed()) return;
      auto found = home_ids.find(collection_id);
      if (found == home_ids.end()) {
        auto ref = std::make_shared<const std::string>(collection_id);
        found = home_ids.emplace(*ref, ref).first;
        lib.home_ids_.push_back(std::move(ref));
      }
      lib.homes_.set(item_id, found->second);
    });
  }

  // The tags and the items' accepted tag links; `items` as for `homes` (links usually belong
  // to fewer than half the items).
  Status tags_and_links(util::sql::Connection& db, size_t items,
                        const std::shared_ptr<util::Arena>& arena) {
    VL_TRY(each_row(db, "select id, name from tag order by name collate nocase", [&](Row& row) {
      Tag t;
      t.id = row.text(0);
      t.name = row.text(1);
      lib.tags_.push_back(std::move(t));
    }));

    lib.links_.reserve(items / 2, arena);
    // Each tag id is read into one shared text.
    std::unordered_map<std::string, TagRef, util::StringHash, util::StringEq> tag_refs;
    for (const auto& tag : lib.tags_) tag_refs.emplace(tag.id, TagRef(tag.id));
    return each_row(db,
                    "select itemId, tagId, source from itemTag where status = 'accepted' order "
                    "by addedAt",
                    [&](Row& row) {
                      std::string_view item_id = row.text(0);
                      std::string_view tag_id = row.text(1);
                      TagLink link;
                      link.source = row.text(2);
                      if (row.failed()) return;
                      auto found = tag_refs.find(tag_id);
                      if (found == tag_refs.end())
                        found = tag_refs.emplace(tag_id, TagRef(std::string(tag_id))).first;
                      link.tagId = found->second;
                      lib.links_.mut(item_id).push_back(std::move(link));
                    });
  }

  Status canvas(util::sql::Connection& db) {
    return each_row(db, "select itemId, collectionKey, x, y, scale, z from canvasPosition",
                    [&](Row& row) {
                      std::string_view item_id = row.text(0);
                      std::string_view key = row.text(1);
                      CanvasPos pos;
                      pos.x = static_cast<float>(row.real(2));
                      pos.y = static_cast<float>(row.real(3));
                      pos.scale = static_cast<float>(row.real(4));
                      pos.z = row.integer(5);
                      if (row.failed()) return;
                      Board* board = lib.canvas_.find_mut(key);
                      if (!board) board = &lib.canvas_.mut(std::string(key));
                      board->set(item_id, pos);
                    });
  }

  Status embeddings(util::sql::Connection& db, const std::shared_ptr<util::Arena>& arena) {
    // The rows' chunks lie in the arena, so that a pass over them meets few page boundaries.
    lib.embeddings_.use_arena(arena);
    EmbeddingValues values;
    Status read = each_row(db, "select itemId, vector from embedding where kind = 'clip-image'",
                           [&](Row& row) {
                             std::string_view item_id = row.text(0);
                             std::string_view blob = row.blob(1);
                             if (row.failed()) return;
                             if (read_embedding(blob, values)) lib.embeddings_.set(item_id, values);
                           });
    lib.embeddings_.use_arena(nullptr);
    return read;
  }

  // Site icons: "<domain>.png" in the favicons folder.
  void favicons() {
    std::error_code ec;
    fs::directory_iterator it(lib.root_ / "favicons", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::string name = util::unicode::sanitize_utf8(it->path().filename().native());
      if (name.size() >= 4 && name.ends_with(".png")) {
        name.resize(name.size() - 4);
        lib.favicons_.set(name, true);
      }
    }
  }
};

Result<Library> Library::load(util::sql::Connection& db, const fs::path& root) {
  Library lib;
  lib.root_ = root;
  Loader load{lib};
  // The records read here live about as long as each other: they share one arena, which
  // goes when the last of them does. Records replaced by later edits are made on the heap.
  const auto arena = std::make_shared<util::Arena>();
  arena->fill_ahead();
  VL_TRY(load.items(db, arena, lib.items_, true, ""));
  VL_TRY(load.collections(db));
  VL_TRY(load.homes(db, lib.items_.size(), arena));
  VL_TRY(load.tags_and_links(db, lib.items_.size(), arena));
  VL_TRY(load.canvas(db));
  VL_TRY(load.embeddings(db, arena));
  arena->done_filling();
  load.favicons();
  return lib;
}

Result<Library> Library::load_parallel(util::sql::Connection& db, const fs::path& root,
                                       const OpenReader& open_reader) {
  Library lib;
  lib.root_ = root;
  Loader load{lib};

  // The item count splits the item list in two halves read at once, and sizes the tables.
  size_t items = 0;
  {
    VL_ASSIGN_OR_RETURN(auto count, db.prepare("select count(*) from item"));
    VL_TRY(count.step());
    items = static_cast<size_t>(std::max<int64_t>(count.column_int(0), 0));
  }
  const size_t first_half = items / 2;
  util::ChunkedList<ItemPtr> second_half;

  // What each part ended with, in the order `load` meets them.
  enum Part {
    kFirstItems,
    kOtherItems,
    kCollections,
    kHomes,
    kTagsAndLinks,
    kCanvas,
    kEmbeddings,
    kParts
  };
  std::array<Status, kParts> ended;
  // Every part but the first half of the items runs on a connection of its own, and each
  // allocates from an arena of its own (an arena takes one writer at a time). A group of parts
  // stops at its first failure; a reader that cannot be had fails the group's first part.
  const auto on_reader = [&](Part first, auto&& parts) {
    Result<util::sql::Connection> reader = open_reader();
    if (!reader.ok()) {
      ended[first] = reader.error();
      return;
    }
    parts(*reader);
  };
  const auto filled_arena = [] {
    auto arena = std::make_shared<util::Arena>();
    arena->fill_ahead();
    return arena;
  };
  static_assert(kLoadConnections == 4, "one connection for each case below");
  util::fan_out(kLoadConnections, [&](size_t part) {
    switch (part) {
      case 0: {
        const auto arena = filled_arena();
        ended[kFirstItems] =
            load.items(db, arena, lib.items_, true, fmt::format("limit {}", first_half));
        arena->done_filling();
        break;
      }
      case 1:
        on_reader(kOtherItems, [&](util::sql::Connection& reader) {
          const auto arena = filled_arena();
          ended[kOtherItems] = load.items(reader, arena, second_half, false,
                                          fmt::format("limit -1 offset {}", first_half));
          arena->done_filling();
        });
        break;
      case 2:
        on_reader(kCollections, [&](util::sql::Connection& reader) {
          if (!(ended[kCollections] = load.collections(reader)).ok()) return;
          if (!(ended[kHomes] = load.homes(reader, items, std::make_shared<util::Arena>())).ok())
            return;
          ended[kCanvas] = load.canvas(reader);
        });
        break;
      default:
        on_reader(kTagsAndLinks, [&](util::sql::Connection& reader) {
          if (!(ended[kTagsAndLinks] =
                    load.tags_and_links(reader, items, std::make_shared<util::Arena>()))
                   .ok())
            return;
          ended[kEmbeddings] = load.embeddings(reader, std::make_shared<util::Arena>());
        });
        break;
    }
  });
  // A part fails only where `load` would have failed at it first: every part before it reads
  // the same rows in both.
  for (Status& part : ended) VL_TRY(std::move(part));
  second_half.for_each([&](const ItemPtr& item) {
    lib.index_.set(item);
    lib.items_.push_back(item);
  });
  load.favicons();
  return lib;
}

}  // namespace records
