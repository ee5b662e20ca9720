// New items: files, folders and picture bytes made into items of the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "library/model.h"

namespace ingest {

// One item about to be inserted (see store::Store::insert_item for its columns).
struct NewItem {
  std::string id;
  model::ItemKind kind;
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
  static NewItem new_(model::ItemKind kind);
};

// A random UUID version 4, 36 lower-case characters.
std::string new_id();

// The result of importing one file or one set of picture bytes.
struct Duplicate {};
using IngestOutcome = std::variant<NewItem, Duplicate>;

}  // namespace ingest
