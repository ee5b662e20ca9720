// Unicode text helpers over ICU: case mapping, properties, UTF-8 repair.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace util::unicode {

// Full Unicode case mappings (root locale) of UTF-8 text.
std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);

// ASCII-only lower-casing (A-Z), other bytes unchanged.
std::string ascii_lower(std::string_view text);

// Unicode White_Space property.
bool is_white_space(char32_t c);
// Unicode alphabetic or numeric.
bool is_alphanumeric(char32_t c);
// Unicode Bidi_Control: the marks, embeddings, overrides and isolates that reorder the text
// around them (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
bool is_bidi_control(char32_t c);

// True when the text holds at least one character that is not white space.
bool has_non_white_space(std::string_view utf8);
// The text without leading and trailing Unicode white space.
std::string trim(std::string_view utf8);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Code points of UTF-8 text (invalid sequences become U+FFFD).
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view code_points);
void append_utf8(std::string& out, char32_t c);

// A character that makes up words: Unicode Alphabetic, or a number of category
// Nd, Nl or No.
bool is_word_character(char32_t c);
// The code point at `pos` (U+FFFD for an invalid sequence); advances `pos` past it.
char32_t next_code_point(std::string_view utf8, size_t& pos);

}  // namespace util::unicode
