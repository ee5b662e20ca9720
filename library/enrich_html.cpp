// Reading a page's title, preview picture, video and icons from its HTML.
#include <gumbo.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/enrich.h"
#include "library/util/unicode.h"

namespace enrich {

namespace {

namespace uni = util::unicode;

// Given to nesting_cut by parse_meta: the tag that would open a 513th level is where the page is
// cut.
constexpr size_t kMaxNesting = 512;

// A compound selector of the form `tag[attr][attr=value]`, which is all a page read needs.
struct Selector {
  struct Attr {
    std::string name;
    // Empty for a bare `[attr]`, which asks only that the attribute is present.
    std::optional<std::string> value;
  };
  std::string tag;
  std::vector<Attr> attrs;
};

// Expects a well-formed selector with a lower-case tag and unquoted values; nothing is checked.
// "link[rel=image_src]" gives the tag "link" and one test, "rel" with the value "image_src".
Selector parse_selector(std::string_view text) {
  Selector s;
  auto open = text.find('[');
  s.tag = std::string(text.substr(0, open));
  while (open != std::string_view::npos) {
    auto close = text.find(']', open);
    std::string_view inner = text.substr(open + 1, close - open - 1);
    auto eq = inner.find('=');
    Selector::Attr attr{std::string(inner.substr(0, eq)), std::nullopt};
    if (eq != std::string_view::npos) attr.value = std::string(inner.substr(eq + 1));
    s.attrs.push_back(std::move(attr));
    open = text.find('[', close);
  }
  return s;
}

// Attributes whose values HTML compares without regard to ASCII case in selectors.
bool value_ignores_case(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "rel", "rev", "type", "media", "lang", "hreflang", "charset", "http-equiv", "dir", "target"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// For a tag gumbo does not know, the name is cut out of the source text in its original letter
// case. That view points into the HTML given to the parser, which must still be alive.
std::string_view tag_name(const GumboElement& el) {
  if (el.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(el.tag);
  GumboStringPiece original = el.original_tag;
  gumbo_tag_from_original_text(&original);
  return std::string_view(original.data, original.length);
}

const char* attr(const GumboElement& el, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&el.attributes, name);
  return a ? a->value : nullptr;
}

// All tests must hold. Only the element's tag name is lowered here, so the selector's has to be
// lower case already.
bool matches(const Selector& s, const GumboElement& el) {
  if (!s.tag.empty() && uni::ascii_lower(tag_name(el)) != s.tag) return false;
  for (const auto& test : s.attrs) {
    const char* value = attr(el, test.name.c_str());
    if (!value) return false;
    if (!test.value) continue;
    // The case rule is for HTML elements alone; on SVG or MathML elements the values must be equal
    // byte for byte.
    bool equal = value_ignores_case(test.name) && el.tag_namespace == GUMBO_NAMESPACE_HTML
                     ? uni::ascii_lower(value) == uni::ascii_lower(*test.value)
                     : *test.value == value;
    if (!equal) return false;
  }
  return true;
}

// Every element of the document in document order. A template's content is inert and left out.
std::vector<const GumboElement*> elements_of(const GumboNode* root) {
  std::vector<const GumboElement*> out;
  // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack. Children
  // are pushed last to first, so the first one is popped next and document order holds.
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    out.push_back(&node->v.element);
    const GumboVector& kids = node->v.element.children;
    for (unsigned i = kids.length; i-- > 0;) {
      stack.push_back(static_cast<const GumboNode*>(kids.data[i]));
    }
  }
  return out;
}

// Joins the text below an element in document order, walking as elements_of does. White space is
// kept as it stands; callers collapse it.
std::string text_of(const GumboElement& el) {
  std::string out;
  std::vector<const GumboNode*> stack;
  for (unsigned i = el.children.length; i-- > 0;) {
    stack.push_back(static_cast<const GumboNode*>(el.children.data[i]));
  }
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        out += node->v.text.text;
        break;
      case GUMBO_NODE_ELEMENT:
        for (unsigned i = node->v.element.children.length; i-- > 0;) {
          stack.push_back(static_cast<const GumboNode*>(node->v.element.children.data[i]));
        }
        break;
      default:
        break;
    }
  }
  return out;
}

// Runs of white space become single spaces; none at the ends.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (char32_t c : uni::decode(text)) {
    if (uni::is_white_space(c)) {
      // A space is only owed once something has been written, and is paid when the next character
      // comes. "  a \n b " therefore becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    uni::append_utf8(out, c);
  }
  return out;
}

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char32_t c : uni::decode(text)) {
    if (uni::is_white_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // The moved-from word has no guaranteed content, so it is emptied before the next one
      // starts.
      word.clear();
    } else {
      uni::append_utf8(word, c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A signed whole number, the whole text: an optional sign and digits.
std::optional<int64_t> parse_int(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits must run to the end of the text: "32px" and "any" give nothing, and so does a number
  // that does not fit 32 bits.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The first kept meta pair of each key, in document order.
class MetaPairs {
 public:
  // Later pairs of a key already held are dropped, so the first usable tag in the page wins.
  void add(std::string key, std::string value) {
    for (const auto& p : pairs_) {
      if (p.first == key) return;
    }
    pairs_.emplace_back(std::move(key), std::move(value));
  }
  const std::string* get(std::string_view key) const {
    for (const auto& p : pairs_) {
      if (p.first == key) return &p.second;
    }
    return nullptr;
  }
  // The value of the first of `keys` that has a pair.
  const std::string* first_of(std::initializer_list<std::string_view> keys) const {
    for (auto key : keys) {
      if (auto* v = get(key)) return v;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

MetaPairs read_meta_pairs(const std::vector<const GumboElement*>& elements) {
  static const Selector kMeta = parse_selector("meta");
  MetaPairs pairs;
  for (const auto* el : elements) {
    if (!matches(kMeta, *el)) continue;
    const char* key = nullptr;
    for (const char* name : {"property", "name", "itemprop"}) {
      // The first of these attributes that is present supplies the key; the others on the same tag
      // are ignored.
      if ((key = attr(*el, name))) break;
    }
    const char* content = attr(*el, "content");
    if (!key || !content) continue;
    std::string value = collapse_white_space(content);
    // An empty value is not recorded, so a later tag with the same key can still count.
    if (value.empty()) continue;
    pairs.add(uni::to_lower(uni::trim(key)), std::move(value));
  }
  return pairs;
}

struct IconCandidate {
  std::string address;
  int64_t score;
};

// Needs an element that has both rel and href, as the selector in read_icons ensures; neither is
// tested for null here. Gives nothing when rel names no icon or the address is not usable.
std::optional<IconCandidate> icon_candidate(const GumboElement& el, const url::Url& base) {
  bool apple = false, icon = false;
  for (const auto& word : split_white_space(uni::to_lower(attr(el, "rel")))) {
    // The prefix also takes in "apple-touch-icon-precomposed"; "shortcut icon" passes through its
    // second word.
    if (word.starts_with("apple-touch-icon")) apple = true;
    if (word == "icon") icon = true;
  }
  if (!apple && !icon) return std::nullopt;
  auto address = absolute_url(base, attr(el, "href"));
  if (!address) return std::nullopt;

  std::optional<int64_t> size;
  if (const char* sizes = attr(el, "sizes")) {
    std::string_view text = sizes;
    // Only the number before the first "x" counts: "48x48" gives 48, and "16x16 32x32" gives 16.
    // "any" gives none and falls to the default below.
    text = text.substr(0, text.find_first_of("xX"));
    size = parse_int(uni::trim(text));
  }
  if (!size) size = apple ? 180 : 32;

  const char* type = attr(el, "type");
  bool svg = uni::to_lower(*address).ends_with(".svg") ||
             (type && std::string_view(type).find("svg") != std::string_view::npos);
  // The declared width is the score, with 10 more for an Apple icon: apple 180x180 scores 190 and
  // loses to a plain 192x192. An SVG sinks below the ordinary sizes, as fetch_favicon cannot use
  // it.
  int64_t score = svg ? -1000 : *size;
  if (apple) score += 10;
  return IconCandidate{std::move(*address), score};
}

// The order matters because fetch_favicon tries only the first few addresses and stops at the
// first that decodes. Declared icons come first by score, then the two well-known paths.
std::vector<std::string> read_icons(const std::vector<const GumboElement*>& elements,
                                    const url::Url& base, const url::Url& page) {
  static const Selector kLink = parse_selector("link[rel][href]");
  std::vector<IconCandidate> candidates;
  for (const auto* el : elements) {
    if (!matches(kLink, *el)) continue;
    if (auto c = icon_candidate(*el, base)) candidates.push_back(std::move(*c));
  }
  // Stable, so icons of equal score stay in document order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.score > b.score; });

  std::vector<std::string> icons;
  for (auto& c : candidates) icons.push_back(std::move(c.address));
  for (const char* fallback : {"/apple-touch-icon.png", "/favicon.ico"}) {
    // Resolved against the page and not its base, since a base element may point to another host.
    auto address = absolute_url(page, fallback);
    if (address && std::find(icons.begin(), icons.end(), *address) == icons.end()) {
      icons.push_back(std::move(*address));
    }
  }
  // Drops equal neighbours, such as one icon declared twice running with the same size; addresses
  // further apart are not compared.
  icons.erase(std::unique(icons.begin(), icons.end()), icons.end());
  return icons;
}

const GumboElement* first_match(const std::vector<const GumboElement*>& elements,
                                const Selector& selector) {
  for (const auto* el : elements) {
    if (matches(selector, *el)) return el;
  }
  return nullptr;
}

// Element names whose start tags never add a level of nesting: void elements and those that
// the next sibling closes implicitly.
bool never_nests(std::string_view name) {
  static constexpr std::array<std::string_view, 36> kNames = {
      "area",  "base",  "basefont", "bgsound",  "br",      "col",      "embed",  "frame", "hr",
      "img",   "input", "keygen",   "link",     "meta",    "param",    "source", "track", "wbr",
      "p",     "li",    "dt",       "dd",       "option",  "optgroup", "tr",     "td",    "th",
      "thead", "tbody", "tfoot",    "colgroup", "caption", "rb",       "rt",     "rp",    "rtc"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// Elements whose content nesting_cut skips, because a "<" in there is text and not a tag.
bool raw_text(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "script", "style",   "textarea", "title",    "xmp",
      "iframe", "noembed", "noframes", "noscript", "plaintext"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// The tree builder slows down with the square of the nesting depth, so a page of endlessly
// nested elements could hold a worker for many minutes. A quick scan of the tags estimates the
// depth; the page is read only up to the tag that would nest it deeper than `max_depth`
// (browsers cap the depth in a similar way). Ordinary pages are read whole.
size_t nesting_cut(std::string_view html, size_t max_depth) {
  // Lowering ASCII letters keeps the length, so a position found in this copy is valid in html
  // too. The names in `open` are views into it.
  const std::string lower = uni::ascii_lower(html);
  const std::string_view text = lower;
  std::vector<std::string_view> open;  // names of the elements that are open, innermost last
  size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const size_t tag_start = i;
    if (text.substr(i).starts_with("<!--")) {
      size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    const bool closing = text.substr(i).starts_with("</");
    const size_t name_start = i + (closing ? 2 : 1);
    size_t name_end = name_start;
    while (name_end < text.size() && name_char(text[name_end])) ++name_end;
    const size_t tag_end = text.find('>', name_start);
    if (tag_end == std::string_view::npos) break;
    i = tag_end + 1;
    // A "<" with no letter after it, as in a doctype, opens no element.
    if (name_end == name_start || !(text[name_start] >= 'a' && text[name_start] <= 'z')) continue;
    const std::string_view name = text.substr(name_start, name_end - name_start);

    if (closing) {
      // Closes the innermost open element of that name and those inside it; a stray end
      // tag closes nothing.
      auto it = std::find(open.rbegin(), open.rend(), name);
      // A reverse iterator's base lies one past its element, hence the step. With div, span, b
      // open, "</span>" removes span and b and leaves div.
      if (it != open.rend()) open.erase(std::next(it).base(), open.end());
      continue;
    }
    if (raw_text(name)) {
      // Without an end tag the rest of the page is all text and cannot nest, so the scan stops and
      // the page is kept whole.
      size_t end = text.find("</" + std::string(name), i);
      if (end == std::string_view::npos) break;
      // The scan resumes at the end tag itself, which closes nothing, since the start tag was
      // never pushed.
      i = end;
      continue;
    }
    if (never_nests(name) || text[tag_end - 1] == '/') continue;
    open.push_back(name);
    // Returns where this tag begins, so the tag itself is left out of the part that is read.
    if (open.size() > max_depth) return tag_start;
  }
  return html.size();
}

struct GumboOutputDeleter {
  // The default options serve here although the parse used a changed copy: the copy differs only
  // in max_errors, so the deallocator is the same.
  void operator()(GumboOutput* out) const { gumbo_destroy_output(&kGumboDefaultOptions, out); }
};

}  // namespace

std::optional<std::string> absolute_url(const url::Url& base, std::string_view raw) {
  std::string text = uni::trim(raw);
  // Empty text would otherwise resolve to the base address itself.
  if (text.empty() || text.starts_with("data:")) return std::nullopt;
  auto resolved = url::parse(text, &base);
  if (!resolved) return std::nullopt;
  auto scheme = resolved->scheme();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return resolved->href();
}

PageMeta parse_meta(std::string_view html, const url::Url& page) {
  static const Selector kBase = parse_selector("base[href]");
  static const Selector kTitle = parse_selector("title");
  static const Selector kImageSrc = parse_selector("link[rel=image_src]");

  // Parse errors are not kept: recording each one copies the stack of open elements.
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  // Has to happen before the parse, whose cost it bounds.
  html = html.substr(0, nesting_cut(html, kMaxNesting));
  std::unique_ptr<GumboOutput, GumboOutputDeleter> doc(
      gumbo_parse_with_options(&options, html.data(), html.size()));
  PageMeta meta;
  if (!doc) return meta;
  // These pointers lead into the tree owned by doc, so they are good only while doc lives.
  const auto elements = elements_of(doc->root);

  url::Url base = page;
  if (const auto* el = first_match(elements, kBase)) {
    // The base address may itself be relative and is resolved against the page. One that cannot be
    // resolved leaves the page's own address as base.
    if (auto resolved = url::parse(attr(*el, "href"), &page)) base = std::move(*resolved);
  }

  const MetaPairs pairs = read_meta_pairs(elements);

  if (const auto* title = pairs.first_of({"og:title", "twitter:title"})) {
    meta.title = *title;
  } else if (const auto* el = first_match(elements, kTitle)) {
    std::string text = collapse_white_space(text_of(*el));
    if (!text.empty()) meta.title = std::move(text);
  }

  if (const auto* image = pairs.first_of({"og:image:secure_url", "og:image", "og:image:url",
                                          "twitter:image", "twitter:image:src", "image"})) {
    // Only the first key that has a value is tried. If its address is unusable, the link element
    // below is the next resort, not the remaining keys.
    meta.image = absolute_url(base, *image);
  }
  if (!meta.image) {
    if (const auto* el = first_match(elements, kImageSrc)) {
      // The selector tests only rel, so href can be missing here, unlike with the base element
      // above.
      if (const char* href = attr(*el, "href")) meta.image = absolute_url(base, href);
    }
  }

  if (const auto* video = pairs.first_of(
          {"og:video:secure_url", "og:video:url", "og:video", "twitter:player:stream"})) {
    meta.video = absolute_url(base, *video);
  }

  meta.icons = read_icons(elements, base, page);
  return meta;
}

}  // namespace enrich
