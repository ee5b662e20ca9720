// How far the pumps are through the library: the picture-bearing items a pump is done with, and
// those it is still to take, kept by the entity's tallies from one state of the library model
// and the pumps to the next.
#include "ui/intel/intel.h"
#include "ui/intel/progress_tally.h"
#include "ui/model/library_model.h"

namespace intel {

namespace {

std::pair<uint64_t, uint64_t> done_of_total(const PumpProgress& progress) {
  return {progress.done, progress.total()};
}

}  // namespace

struct Intel::Tallies {
  ReadingTally reading;
  EmbeddingTally embedding;
};

std::pair<uint64_t, uint64_t> Intel::reading_progress(const kit::App& app) const {
  return done_of_total(reading_by_kind(app));
}

std::pair<uint64_t, uint64_t> Intel::embedding_progress(const kit::App& app) const {
  return done_of_total(embedding_by_kind(app));
}

Intel::Tallies& Intel::tallies() const {
  if (!tallies_) tallies_ = std::make_shared<Tallies>();
  return *tallies_;
}

PumpProgress Intel::reading_by_kind(const kit::App& app) const {
  auto handle = model_.upgrade();
  if (!handle) return {};
  return tallies().reading.count(handle.read(app), pumps_);
}

PumpProgress Intel::embedding_by_kind(const kit::App& app) const {
  auto handle = model_.upgrade();
  if (!handle) return {};
  return tallies().embedding.count(handle.read(app).library());
}

}  // namespace intel
