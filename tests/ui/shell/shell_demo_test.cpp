#include "ui/shell/shell_demo.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoStates, CutsBeforeKnownWordsOnly) {
  struct Case {
    const char* value;
    std::vector<std::string> states;
  };
  const Case cases[] = {
      {"", {}},
      {"light", {"light"}},
      {"selected+preview-info+light", {"selected", "preview-info", "light"}},
      {"ring:2+light", {"ring:2", "light"}},
      {"shelf:a+b+light", {"shelf:a+b", "light"}},
      {"panel:cat+dog", {"panel:cat+dog"}},
      {"info+tags:x+y", {"info", "tags:x+y"}},
      {"list+lighter", {"list+lighter"}},
      {"+light", {"", "light"}},
      {"light+", {"light+"}},
      {"unknown+shelf+", {"unknown", "shelf+"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(shell::demo_states(c.value), c.states);
  }
}

}  // namespace
