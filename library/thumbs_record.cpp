// The record file of a thumbnail: one compact JSON object.
#include <nlohmann/json.hpp>

#include <limits>

#include "library/thumbs.h"
#include "library/util/unicode.h"

namespace thumbs {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The order red, green, blue is the one `colour` reads back.
ordered_json colour_json(Rgb c) {
  return ordered_json::array({c.r, c.g, c.b});
}

// A non-negative integer no larger than `max` (floating-point numbers are refused).
std::optional<uint64_t> whole(const json& value, uint64_t max) {
  // Unsigned values are tested first because nlohmann's is_number_integer also holds for them, and
  // one above the signed range would come out wrong from the signed branch.
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v <= max) return v;
  } else if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    if (v >= 0 && static_cast<uint64_t>(v) <= max) return static_cast<uint64_t>(v);
  }
  return std::nullopt;
}

// Accepts exactly three whole numbers from 0 to 255.
std::optional<Rgb> colour(const json& value) {
  if (!value.is_array() || value.size() != 3) return std::nullopt;
  uint8_t channels[3];
  for (size_t i = 0; i < 3; ++i) {
    auto v = whole(value[i], 255);
    if (!v) return std::nullopt;
    channels[i] = static_cast<uint8_t>(*v);
  }
  return Rgb{channels[0], channels[1], channels[2]};
}

}  // namespace

util::Result<std::string> record_json(const Thumb& thumb) {
  const std::string& path = thumb.path.native();
  // Checked before anything is built, since dump() throws on invalid UTF-8.
  if (!util::unicode::is_valid_utf8(path))
    return util::Error("path contains invalid UTF-8 characters");
  ordered_json palette = ordered_json::array();
  for (Rgb c : thumb.palette) palette.push_back(colour_json(c));
  ordered_json record;
  record["path"] = path;
  record["width"] = thumb.width;
  record["height"] = thumb.height;
  record["palette"] = std::move(palette);
  record["mean"] = colour_json(thumb.mean);
  return record.dump();
}

// Damaged or incomplete text gives no value instead of an exception, and one bad field rejects the
// whole record. Unknown keys are ignored.
std::optional<Thumb> parse_record(std::string_view text) {
  json record = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (record.is_discarded() || !record.is_object()) return std::nullopt;
  // Presence is checked first because operator[] on a non-const object would insert a null for a
  // missing key.
  for (const char* key : {"path", "width", "height", "palette", "mean"})
    if (!record.contains(key)) return std::nullopt;

  Thumb thumb;
  if (!record["path"].is_string()) return std::nullopt;
  thumb.path = record["path"].get<std::string>();
  // The limit makes the casts to 32 bits below lossless. Zero is accepted.
  auto width = whole(record["width"], std::numeric_limits<uint32_t>::max());
  auto height = whole(record["height"], std::numeric_limits<uint32_t>::max());
  if (!width || !height) return std::nullopt;
  thumb.width = static_cast<uint32_t>(*width);
  thumb.height = static_cast<uint32_t>(*height);

  const json& palette = record["palette"];
  // Five is also the limit palette_of keeps to (kMaxColours), so the two have to change together.
  // An empty palette is valid.
  if (!palette.is_array() || palette.size() > 5) return std::nullopt;
  for (const json& entry : palette) {
    auto c = colour(entry);
    if (!c) return std::nullopt;
    thumb.palette.push_back(*c);
  }
  auto mean = colour(record["mean"]);
  if (!mean) return std::nullopt;
  thumb.mean = *mean;
  return thumb;
}

}  // namespace thumbs
