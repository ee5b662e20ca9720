/*
 * Passes a table of addresses to url::openable and checks what comes back: the address in its
 * normalized form, or nothing when the scheme is refused, missing or left without a host.
 */
#include "library/url_open.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlOpen, OnlyWebAndMailAddressesAreOpened) {
  struct Case {
    const char* address;
    const char* opened;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://example.com/a?b#c", "https://example.com/a?b#c"},
      {" HTTP://Example.COM ", "http://example.com/"},
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"https://", nullptr},
      {"http:///path", "http://path/"},  // the standard takes "path" as the host
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,<script>1</script>", nullptr},
      {"smb://server/share", nullptr},
      {"steam://run/1", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"example.com", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = url::openable(c.address);
    // A null expectation marks a refusal. The assertion below stops the test before an empty
    // optional could be dereferenced.
    if (c.opened) {
      ASSERT_TRUE(got) << c.address;
      EXPECT_EQ(*got, c.opened);
    } else {
      EXPECT_FALSE(got) << c.address << " → " << got.value_or("");
    }
  }
}

}  // namespace
