// Picture reading speed: the application's reading pump (the Intel entity with Instant AI on)
// reading a library of 50 rendered pictures of a few lines each, from the first reading's
// start to the last one stored, against the `tesseract` command reading the same pictures one
// call each with the same engine and page layout (LSTM, automatic segmentation, English). Both
// run their recognition on one thread: the command is given OMP_THREAD_LIMIT=1, as
// `vision::read` keeps Tesseract's OpenMP regions on the reading thread. Skipped when there is
// no `tesseract` command.
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "bench/scratch_dir.h"
#include "bench/window_bench.h"
#include "kit/app.h"
#include "library/ingest.h"
#include "library/store.h"
#include "library/util/process.h"
#include "ui/core/prefs.h"
#include "ui/intel/intel.h"
#include "ui/model/library_model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 50;
constexpr double kTimeoutSeconds = 600;

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "bench_ocr: " << what << "\n";
  std::exit(1);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The `tesseract` command on PATH, or empty.
fs::path find_tesseract() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / "tesseract";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

const char* const kPhrases[] = {
    "The quick brown fox jumps over the lazy dog",
    "Meeting notes for the fourteenth of March",
    "Delivery within three to five working days",
    "Sign in to continue to your account",
    "Chapter One: a bright cold day in April",
    "Price 12.50 for three items, tax included",
    "Turn left at the second traffic light",
    "Keep this receipt for your records",
    "Open daily from nine until six",
    "Version 0.1.0 released on 12 May 2024",
};
const char* const kFonts[] = {"Sans 24", "Serif 26", "Monospace 20", "Sans Bold 30"};

// Picture i: two to four phrases in one of the fonts, black on white, saved as PNG.
fs::path make_picture(const fs::path& dir, int i) {
  std::string text;
  int lines = 2 + i % 3;
  for (int l = 0; l < lines; ++l) {
    if (l) text += "\n";
    text += kPhrases[(i * 3 + l) % std::size(kPhrases)];
  }
  VipsImage* mask = nullptr;
  if (vips_text(&mask, text.c_str(), "font", kFonts[i % std::size(kFonts)], "dpi", 96, "spacing",
                12, nullptr) != 0)
    fail("vips_text failed");
  VipsImage* framed = nullptr;
  vips_embed(mask, &framed, 30, 30, vips_image_get_width(mask) + 60,
             vips_image_get_height(mask) + 60, nullptr);
  VipsImage* inverted = nullptr;
  vips_invert(framed, &inverted, nullptr);
  VipsImage* grey = nullptr;
  vips_cast_uchar(inverted, &grey, nullptr);
  fs::path file = dir / ("picture-" + std::to_string(i) + ".png");
  if (vips_pngsave(grey, file.c_str(), nullptr) != 0) fail("could not save " + file.string());
  for (VipsImage* image : {mask, framed, inverted, grey}) g_object_unref(image);
  return file;
}

// The pictures added to a new library, then read by the application's pump; the seconds from
// the pump's start to the last reading stored.
double ours(const fs::path& scratch, const std::vector<fs::path>& pictures, size_t& lines,
            int argc, char** argv) {
  store::Store store = bench::library_of(scratch / "library", pictures, "bench_ocr");

  kit::App app(argc, argv);
  prefs::Prefs prefs;
  prefs.instantAi = false;  // the pump starts when the bench turns it on
  prefs.searchByMeaning = false;
  app.set_global(prefs);
  fs::create_directories(scratch / "no-data");
  thumbs::ThumbCache cache{scratch / "thumbs", {scratch / "no-data"}};
  auto model = model::new_library_model(app, std::move(store), cache, false,
                                        bench::offline_services());
  intel::ProviderServices services;
  services.status = [](ai::Provider) { return ai::Status{}; };
  auto intel_entity = intel::new_intel(app, model, services);
  app.set_global(intel::IntelHandle{intel_entity});

  // The thumbnails first, so that their making does not share the cores with the readings.
  const auto thumbs_start = Clock::now();
  while (model.read(app).thumb_memo()->size() < pictures.size()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (seconds_since(thumbs_start) > kTimeoutSeconds) fail("the thumbnails timed out");
  }

  const auto read = [&] { return intel_entity.read(app).reading_progress(app).first; };
  const auto start = Clock::now();
  prefs.instantAi = true;
  app.set_global(prefs);
  while (read() < pictures.size()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (seconds_since(start) > kTimeoutSeconds) fail("the reading pump timed out");
  }
  const double took = seconds_since(start);
  for (const auto& item : model.read(app).library()->items()) {
    if (!item->ocrText) continue;
    lines += 1 + std::count(item->ocrText->begin(), item->ocrText->end(), '\n');
  }
  return took;
}

double theirs(const fs::path& tesseract, const std::vector<fs::path>& pictures, size_t& lines) {
  auto start = Clock::now();
  for (const auto& picture : pictures) {
    util::process::Options options;
    options.program = tesseract;
    options.args = {picture.string(), "stdout", "-l", "eng", "--oem", "1", "--psm", "3"};
    options.env =
        std::vector<std::string>{"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "OMP_THREAD_LIMIT=1"};
    auto outcome = util::process::run(options, std::chrono::minutes(10));
    if (!outcome.ok()) fail("could not run tesseract: " + outcome.error().full());
    if (outcome->exit_code != 0) fail("tesseract failed: " + outcome->err);
    std::istringstream out(outcome->out);
    std::string line;
    while (std::getline(out, line))
      if (!line.empty() && line != "\f") ++lines;
  }
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  fs::path tesseract = find_tesseract();
  if (tesseract.empty()) {
    std::cerr << "bench_ocr: no tesseract command, comparison skipped\n";
    return 0;
  }
  if (VIPS_INIT(argv[0]) != 0) fail("libvips did not start");
  bench::ScratchDir scratch;
  if (scratch.path().empty()) fail("no scratch folder");
  std::vector<fs::path> pictures;
  for (int i = 0; i < kPictures; ++i) pictures.push_back(make_picture(scratch.path(), i));

  size_t our_lines = 0, their_lines = 0;
  double our_seconds = ours(scratch.path(), pictures, our_lines, argc, argv);
  double their_seconds = theirs(tesseract, pictures, their_lines);
  if (our_lines < static_cast<size_t>(kPictures) * 2)
    fail("vision::read missed lines: " + std::to_string(our_lines));

  double our_rate = kPictures / our_seconds;
  double their_rate = kPictures / their_seconds;
  std::printf("ocr.read_per_s: %.2f\n", our_rate);
  std::printf("ocr.tesseract_cli_per_s: %.2f\n", their_rate);
  std::printf("ocr.lines_read: %zu\n", our_lines);
  std::printf("ocr.lines_read_cli: %zu\n", their_lines);
  std::printf("ocr.vs_tesseract_cli: %.2f\n", our_rate / their_rate);
  return 0;
}
