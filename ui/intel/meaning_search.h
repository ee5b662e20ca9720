// The entity behind one search-by-meaning field: it waits for a pause in typing, has the
// clip worker embed the query text, keeps the vector, and words the status line under the
// field. The launcher and the shelf each own one; all of it runs on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/entity.h"
#include "kit/executor.h"
#include "library/util/error.h"

namespace intel {

// The pause after the last edit before a query is embedded.
inline constexpr std::chrono::milliseconds kMeaningDebounce{140};
// Shorter queries (in Unicode scalar values) are not searched.
inline constexpr size_t kMeaningMinChars = 3;

struct SearchState {
  struct Idle {};
  struct Searching {};
  struct Ready {
    std::vector<float> vector;  // the query's embedding
  };
  struct Failed {
    std::string message;  // the error's full text
  };
  std::variant<Idle, Searching, Ready, Failed> value;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
};

// True when `searchByMeaning` is on and the application's Intel has its model ready.
bool meaning_ready(const kit::App& app);

class MeaningSearch;
using MeaningContext = kit::Context<MeaningSearch>;

class MeaningSearch {
 public:
  // Follows the preferences and, when there is one, the application's Intel.
  static MeaningSearch create(MeaningContext& cx);

  const SearchState& state() const { return state_; }
  const std::string& query() const { return query_; }
  uint64_t generation() const { return generation_; }
  bool ready() const { return ready_; }

  // The field's whole text after an edit; surrounding white space does not count.
  void set_query(std::string_view text, MeaningContext& cx);
  // Follows a change of readiness and starts the search of a waiting query; notifies.
  void refresh(MeaningContext& cx);
  // Takes a query's answer when it belongs to the current query and search; true if taken.
  bool finish(uint64_t generation, util::Result<std::vector<float>> result);
  // The line under the field, or none.
  std::optional<std::string> status(const kit::App& app) const;
  // The query vector the view ranks the library with, when it may show meaning hits.
  const std::vector<float>* vector(const kit::App& app) const;

 private:
  void query_done(uint64_t generation, util::Result<std::vector<float>> result, MeaningContext& cx);
  void start_query(MeaningContext& cx);

  SearchState state_;
  std::string query_;
  uint64_t generation_ = 0;
  bool ready_ = false;
  std::vector<kit::Subscription> subscriptions_;
  kit::Task task_;
};

kit::Entity<MeaningSearch> new_meaning_search(kit::App& app);

// "{done × 100 / total}%" of a download, 0 for an empty total, at most 100.
uint64_t download_percent(uint64_t done, uint64_t total);

}  // namespace intel
