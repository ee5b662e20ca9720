// The text engine: one Tesseract (LSTM, automatic page layout, English) per reading
// thread, started on the thread's first reading and kept until the thread ends.
#include <leptonica/allheaders.h>
#include <omp.h>
#include <spdlog/spdlog.h>
#include <tesseract/baseapi.h>
#include <tesseract/capi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "library/vision.h"
#include "library/vision_internal.h"

namespace vision::detail {

namespace {

// Tesseract's own progress and warning lines would go to standard error.
constexpr const char* kQuietDebugFile = "/dev/null";

// Leptonica, the engine's picture layer, reports every box it clips while reading a page
// ("Error in boxClipToRectangle: ...") on standard error, hundreds a picture: its messages go to
// the debug log instead.
void log_picture_layer_message(const char* message) {
  std::string_view line(message);
  while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  spdlog::debug("text engine: {}", line);
}

void route_picture_layer_messages() {
  static std::once_flag routed;
  std::call_once(routed, [] { leptSetStderrHandler(log_picture_layer_message); });
}

struct TextDeleter {
  void operator()(char* text) const { delete[] text; }
};

// Deletes a line iterator inside the engine's library, which is loaded only when first used:
// a `delete` here could compile to code that names the iterator's class data directly.
struct IteratorDeleter {
  void operator()(tesseract::ResultIterator* it) const { TessResultIteratorDelete(it); }
};

// The engine of this thread, or an error when its language data cannot be loaded
// (tried again on the next reading).
util::Result<tesseract::TessBaseAPI*> thread_engine() {
  thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
  if (engine) return engine.get();
  route_picture_layer_messages();
  // Tesseract parallelises each line over OpenMP threads that spin while they wait;
  // on a busy machine that makes a reading many times slower. A reading thread is
  // background work, so its regions run on the thread itself.
  omp_set_max_active_levels(0);
  auto made = std::make_unique<tesseract::TessBaseAPI>();
  made->SetVariable("debug_file", kQuietDebugFile);
  const std::string folder = text_data_folder().string();
  if (made->Init(folder.c_str(), kTextLanguage, tesseract::OEM_LSTM_ONLY) != 0)
    return util::Error(
        "Vision: the text engine could not load its English language data (tesseract-ocr-eng)");
  made->SetPageSegMode(tesseract::PSM_AUTO);
  engine = std::move(made);
  return engine.get();
}

// The line without the line break and spaces the engine puts after it.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
    line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

}  // namespace

util::Result<std::string> recognise_text(const GreyPicture& picture, std::stop_token stop) {
  VL_ASSIGN_OR_RETURN(tesseract::TessBaseAPI * engine, thread_engine());
  engine->SetImage(picture.pixels.data(), static_cast<int>(picture.width),
                   static_cast<int>(picture.height), 1, static_cast<int>(picture.width));
  struct ClearAfter {
    tesseract::TessBaseAPI* engine;
    ~ClearAfter() { engine->Clear(); }
  } clear{engine};
  // The engine asks its monitor before each word whether to give up.
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = [](void* token, int) {
    return static_cast<const std::stop_token*>(token)->stop_requested();
  };
  monitor.cancel_this = &stop;
  const int recognised = engine->Recognize(&monitor);
  if (stop.stop_requested()) return util::Error(kReadingStopped);
  if (recognised != 0) return util::Error("Vision: the text could not be read");

  std::string text;
  std::unique_ptr<tesseract::ResultIterator, IteratorDeleter> it(engine->GetIterator());
  if (!it) return text;
  do {
    if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
    if (it->Confidence(tesseract::RIL_TEXTLINE) < kLineConfidenceFloor) continue;
    std::unique_ptr<char, TextDeleter> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
    if (!line) continue;
    std::string_view kept = trimmed(line.get());
    if (kept.empty()) continue;
    if (!text.empty()) text += '\n';
    text += kept;
  } while (it->Next(tesseract::RIL_TEXTLINE));
  return text;
}

}  // namespace vision::detail
