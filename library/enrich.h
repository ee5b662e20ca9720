// Page fetching and link enrichment: titles, preview pictures and site icons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace enrich {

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
};

}  // namespace enrich
