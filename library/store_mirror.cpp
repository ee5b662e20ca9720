// The JSON file beside the database that lists the library's collections and tags
// for Orlith.
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "library/store.h"
#include "library/util/atomic_file.h"

namespace store {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kMirrorName = "library.orlith.json";

// The ordered JSON type keeps keys as inserted, so the alphabetical order here is the order in the
// file. An optional field without a value is left out rather than written as null.
Json collection_json(const records::Collection& c) {
  Json j = Json::object();
  if (c.colour) j["colour"] = *c.colour;
  if (c.coverItemId) j["coverItemId"] = *c.coverItemId;
  j["createdAt"] = c.createdAt;
  if (c.icon) j["icon"] = *c.icon;
  j["id"] = c.id;
  j["isInbox"] = c.isInbox;
  j["modifiedAt"] = c.modifiedAt;
  j["name"] = c.name;
  if (c.parentId) j["parentId"] = *c.parentId;
  if (c.pinnedAt) j["pinnedAt"] = *c.pinnedAt;
  j["sortIndex"] = c.sortIndex;
  return j;
}

Json mirror_json(const records::Library& library) {
  Json collections = Json::array();
  for (const auto& c : library.collections()) {
    // Deleted collections stay out of the mirror.
    if (c.live()) collections.push_back(collection_json(c));
  }
  Json tags = Json::array();
  for (const auto& t : library.tags()) {
    Json j = Json::object();
    j["id"] = t.id;
    j["name"] = t.name;
    tags.push_back(std::move(j));
  }
  Json root = Json::object();
  root["collections"] = std::move(collections);
  root["tags"] = std::move(tags);
  root["version"] = 1;
  return root;
}

// The shortest digits that read back as the same double, written in plain decimal
// notation for exponents from -5 to 15 ("1000000000.0", "0.0001"; whole numbers keep
// ".0") and as "1.5e-7" / "1e16" outside that range.
std::string number_text(double x) {
  // JSON has no way to write NaN or infinity.
  if (!std::isfinite(x)) return "null";
  char buf[64];
  // Without a precision argument to_chars gives the shortest text that reads back the same, at
  // most 24 characters for a double, so the buffer is large enough.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  if (ec != std::errc()) return "null";
  std::string_view sci(buf, static_cast<size_t>(end - buf));  // "-1.2345e+09"
  size_t e = sci.find('e');
  int exponent = 0;
  // from_chars takes a minus sign but not a plus, so the plus is stepped over: "e+09" gives 9 and
  // "e-07" gives -7.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  std::string out;
  std::string_view mantissa = sci.substr(0, e);
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  // The digits without the point, which is understood to stand after the first one: "1.2345"
  // becomes "12345".
  std::string digits;
  for (char ch : mantissa)
    if (ch != '.') digits += ch;

  // For 1.5e-7 the digits are "15", which gives "1", ".5" and "e-7". A single digit gets no point,
  // as in "1e16".
  if (exponent < -5 || exponent > 15) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out.append(".").append(digits.substr(1));
    return out + "e" + std::to_string(exponent);
  }
  // 0.00015 has the digits "15" and exponent -4, so three zeros follow "0." before the digits.
  if (exponent < 0) {
    return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  // The number of digits before the point. 1500 has the digits "15" and exponent 3, so whole is 4
  // and two zeros are added, giving "1500.0". 1234.5 is cut after its fourth digit.
  auto whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0') + ".0";
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

// Pretty printing with two spaces per level; "[]" and "{}" when empty.
void write_value(const Json& j, int depth, std::string& out) {
  auto indent = [&](int level) { out.append(static_cast<size_t>(level) * 2, ' '); };
  switch (j.type()) {
    case Json::value_t::object:
    case Json::value_t::array: {
      bool object = j.is_object();
      if (j.empty()) {
        out += object ? "{}" : "[]";
        return;
      }
      out += object ? "{\n" : "[\n";
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        if (object) {
          // Dumping the key as a JSON string adds the quotes and escapes. The replace handler
          // keeps invalid UTF-8 from throwing.
          out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
          out += ": ";
        }
        write_value(*it, depth + 1, out);
      }
      out += '\n';
      indent(depth);
      out += object ? '}' : ']';
      return;
    }
    // Floats are kept from dump so that number_text decides their form. Integers take the default
    // branch and get no ".0".
    case Json::value_t::number_float:
      out += number_text(j.get<double>());
      return;
    default:
      // Strings (invalid UTF-8 replaced), integers, booleans and null.
      out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}

}  // namespace

Status Store::write_mirror() {
  std::string text;
  // The whole text is built before the file is touched, so an exception here leaves the existing
  // mirror as it was and comes back as an error status.
  try {
    write_value(mirror_json(*library_), 0, text);
  } catch (const std::exception& e) {
    return util::Error(e.what()).context("write mirror");
  }
  return util::replace_file(root_ / kMirrorName, text, std::string(".") + kMirrorName + ".tmp");
}

}  // namespace store
