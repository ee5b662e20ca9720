// The libraries the program needs only for some work (pictures, text in pictures, the web, the
// model's products) are loaded by their first use, not with the program: with what they bring,
// they cost every start tens of milliseconds before `main`.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "library/util/curl.h"
#include "library/util/sonames.h"
#include "support/loaded_library.h"

namespace {

using test_support::library_loaded;

constexpr std::string_view kLoadedWhenUsed[] = {
    util::soname::kCurl,   util::soname::kVips, util::soname::kTesseract, util::soname::kBlas,
    util::soname::kSecret, util::soname::kGio,  util::soname::kGObject};

// Before `main` and any test: which of them the program's start loaded.
const std::vector<std::string_view> kAtStart = [] {
  std::vector<std::string_view> at_start;
  for (const std::string_view soname : kLoadedWhenUsed)
    if (library_loaded(soname)) at_start.push_back(soname);
  return at_start;
}();

TEST(StartLibraries, AreLoadedByTheirFirstUse) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds link libvips, Tesseract and libcurl";
#elif !VELLORAN_LAZY_LOAD
  GTEST_SKIP() << "the program is linked with libvips, Tesseract and libcurl (VELLORAN_LAZY_LOAD)";
#else
  EXPECT_EQ(kAtStart, std::vector<std::string_view>{});
  util::curl::global_init();
  EXPECT_TRUE(library_loaded(util::soname::kCurl));
  const util::curl::Easy easy(curl_easy_init());
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(curl_easy_setopt(easy.get(), CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
  EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
#endif
}

}  // namespace
