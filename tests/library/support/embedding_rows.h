// Stored image embeddings for the model's load tests: a row of the embedding table written as
// the model's writer would, with values that tell the rows apart.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/util/sqlite.h"

namespace test_support {

// An embedding of item `id`, `bytes` long (512 floats when 2,048; other lengths test the
// reader's checks): float i holds i × `step` + `offset`.
inline void insert_embedding(util::sql::Connection& db, const std::string& id, size_t bytes,
                             float step, float offset = 0) {
  auto st = db.prepare(
      "INSERT INTO embedding (itemId, kind, dim, vector) VALUES (?1, 'clip-image', 512, ?2)");
  ASSERT_TRUE(st.ok());
  std::vector<uint8_t> blob(bytes);
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    const float v = static_cast<float>(i / 4) * step + offset;
    std::memcpy(blob.data() + i, &v, 4);
  }
  ASSERT_TRUE(st->bind(1, id).ok());
  ASSERT_TRUE(st->bind_blob(2, blob.data(), blob.size()).ok());
  ASSERT_TRUE(st->run().ok());
}

}  // namespace test_support
