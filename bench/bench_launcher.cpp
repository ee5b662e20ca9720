// The launcher's results on the library of 100,000 items (the store benchmark's library):
//   launcher.results_ms: one keystroke's results, the median over queries typed one letter at
//     a time (each prefix is a new query; the snapshot stays);
//   launcher.first_ms: the first results after opening, which describe the snapshot;
//   launcher.results_unindexed_ms: one keystroke's results scored item by item without the
//     memo, for comparison (median of a few).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/scratch_dir.h"
#include "bench/timing.h"
#include "bench/window_bench.h"
#include "library/store.h"
#include "ui/capture/launcher_results.h"

namespace {

constexpr int kUnindexedRuns = 3;

}  // namespace

int main() {
  bench::ScratchDir scratch;
  store::Store store = bench::open_generated(scratch.path() / "lib", "bench_launcher");
  const records::LibraryPtr library = store.library();
  const std::vector<downloads::Download> none;

  launcher::ResultsMemo memo;
  const auto t0 = bench::Clock::now();
  size_t sink = memo.results(library, none, "", {}).items.size();
  const double first = bench::ms_since(t0);

  const std::vector<std::string> words = {"sunset",       "invoice",    "red car",
                                          "mountain lake", "collection", "paris trip"};
  std::vector<double> keystrokes;
  for (const std::string& word : words) {
    for (size_t n = 1; n <= word.size(); ++n) {
      const std::string typed = word.substr(0, n);
      const auto t = bench::Clock::now();
      sink += memo.results(library, none, typed, {}).items.size();
      keystrokes.push_back(bench::ms_since(t));
    }
  }

  std::vector<double> unindexed;
  for (int i = 0; i < kUnindexedRuns; ++i) {
    const auto t = bench::Clock::now();
    sink += launcher::results(*library, none, words[i], {}).items.size();
    unindexed.push_back(bench::ms_since(t));
  }

  std::printf("launcher.results_ms: %.3f\n", bench::median(keystrokes));
  std::printf("launcher.first_ms: %.1f\n", first);
  std::printf("launcher.results_unindexed_ms: %.1f\n", bench::median(unindexed));
  return sink == static_cast<size_t>(-1);
}
