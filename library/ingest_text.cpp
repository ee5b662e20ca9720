// Web addresses, titles and notes: what pasted or dropped text is, and how links
// and notes are titled.
#include <algorithm>
#include <array>

#include "library/ingest.h"
#include "library/util/unicode.h"

namespace ingest {

namespace {

// Counted in code points after white space is collapsed. A link title over this limit is refused
// whole, while a note title over kNoteTitleChars is cut short.
constexpr size_t kMaxTitleChars = 300;
constexpr size_t kNoteTitleChars = 60;

// Keep entries in lower case and without the dot: url_looks_like_image lowers the path before
// comparing and checks the dot itself.
constexpr std::array<std::string_view, 13> kPictureExtensions = {
    "png", "jpg",  "jpeg", "gif", "webp", "heic", "heif",
    "tif", "tiff", "bmp",  "svg", "avif", "ico"};

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// "example.com/path" read as an https address: the host part must look like a
// dotted name with a top-level label of letters.
std::optional<url::Url> parse_without_scheme(const std::string& text) {
  std::string_view host = text;
  host = host.substr(0, host.find_first_of("/?#"));
  size_t dot = host.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view top = host.substr(dot + 1);
  // Refuses a trailing dot (empty label) and numbers such as "3.5"; "1.25" gets past this and
  // fails the letter check next.
  if (top.size() < 2) return std::nullopt;
  for (char c : top)
    if (!is_ascii_letter(c)) return std::nullopt;
  for (char c : host)
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.') return std::nullopt;
  return url::parse("https://" + text);
}


// The last name of a "/"-separated path, skipping empty and "." steps; nothing
// when it ends in ".." or has no name.
std::optional<std::string> last_path_name(std::string_view path) {
  std::optional<std::string> last;
  size_t pos = 0;
  // An end slash leaves one last empty piece, which is skipped: "a/./b/" gives "b". With no slash
  // left, pos becomes size + 1 and the loop ends.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view piece = path.substr(pos, slash - pos);
    if (!piece.empty() && piece != ".") last = std::string(piece);
    pos = slash + 1;
  }
  if (last && *last == "..") return std::nullopt;
  return last;
}

}  // namespace

std::optional<url::Url> parse_web_url(std::string_view text) {
  std::string trimmed = util::unicode::trim(text);
  if (trimmed.empty()) return std::nullopt;
  // White space left inside after trimming means the text is more than one address.
  for (char32_t c : util::unicode::decode(trimmed))
    if (util::unicode::is_white_space(c)) return std::nullopt;
  if (auto parsed = url::parse(trimmed)) {
    std::string scheme = parsed->scheme();
    if (scheme == "https" || scheme == "http") return parsed;
    // Text that parses with another scheme stops here and is never retried as an https host.
    return std::nullopt;
  }
  return parse_without_scheme(trimmed);
}

bool url_looks_like_image(const url::Url& url) {
  std::string path = util::unicode::to_lower(url.pathname());
  for (std::string_view ext : kPictureExtensions) {
    // The strict size test keeps the dot's index from wrapping below zero. For "/a.jpeg" the index
    // is 7 - 4 - 1 = 2, the dot.
    if (path.size() > ext.size() && path.ends_with(ext) &&
        path[path.size() - ext.size() - 1] == '.')
      return true;
  }
  return false;
}

std::string url_file_stem(const url::Url& url) {
  std::string path = url.pathname();
  if (!path.starts_with('/')) return "Image";
  std::string segment = path.substr(path.rfind('/') + 1);
  if (segment.empty()) return "Image";
  // Decoding comes after the split, so an escaped slash can bring new separators: "a%2Fb.png"
  // becomes "a/b.png", and last_path_name then keeps "b.png".
  std::string decoded = util::unicode::sanitize_utf8(url::percent_decode(segment));
  auto name = last_path_name(decoded);
  if (!name) return decoded;
  return split_name(*name).stem;
}

std::optional<std::string> plausible_title(std::string_view text) {
  std::string t;
  size_t chars = 0;
  bool pending_space = false;
  for (char32_t c : util::unicode::decode(text)) {
    if (util::unicode::is_white_space(c)) {
      // A space is only noted here and written before the next visible character, so leading and
      // trailing runs vanish: "  A \n B " becomes "A B", 3 chars.
      pending_space = !t.empty();
      continue;
    }
    if (pending_space) {
      t.push_back(' ');
      ++chars;
      pending_space = false;
    }
    util::unicode::append_utf8(t, c);
    ++chars;
  }
  // Braces in a pair, or two semicolons below, suggest code rather than a title; a single one of
  // either passes.
  if (t.find('{') != std::string::npos && t.find('}') != std::string::npos) return std::nullopt;
  if (std::count(t.begin(), t.end(), ';') >= 2) return std::nullopt;
  if (t.empty() || t.starts_with('<')) return std::nullopt;
  if (t.find("://") != std::string::npos) return std::nullopt;
  if (chars > kMaxTitleChars) return std::nullopt;
  return t;
}

std::string text_title(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string trimmed = util::unicode::trim(line);
    if (!trimmed.empty()) {
      std::u32string cps = util::unicode::decode(trimmed);
      // Cutting code points rather than bytes never splits a UTF-8 sequence.
      if (cps.size() > kNoteTitleChars) cps.resize(kNoteTitleChars);
      return util::unicode::encode(cps);
    }
    pos = nl + 1;
  }
  return {};
}

records::NewItem new_text(std::string_view text, const std::optional<std::string>& source) {
  records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
  std::string note = util::unicode::trim(text);
  // Must come before note is moved from. Blank text gives an empty title, not an absent one.
  item.title = text_title(note);
  item.note = std::move(note);
  item.sourceURL = source;
  return item;
}

records::NewItem new_link(std::string_view address, const std::optional<std::string>& title) {
  records::NewItem item = records::NewItem::new_(records::ItemKind::Link);
  item.sourceURL = std::string(address);
  // An implausible title is stored as absent, which lets records::display_title fall back to the
  // address's domain.
  if (title) item.title = plausible_title(*title);
  return item;
}

}  // namespace ingest
