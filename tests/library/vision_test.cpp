// Picture reading: text drawn by libvips read back in order, photographs without writing
// giving no text, the reading errors, and the zero-shot labels over a stand-in encoder.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "library/clip/clip.h"
#include "library/clip/worker.h"
#include "library/util/vips.h"
#include "library/vision.h"
#include "library/vision_internal.h"
#include "library/vision_labels.h"
#include "support/env_guard.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;
using util::vips::ImagePtr;

ImagePtr own(VipsImage* image) {
  EXPECT_NE(image, nullptr) << util::vips::reason("libvips failed");
  return ImagePtr(image);
}

// The text as a mask (255 where the letters are), with a margin around it.
ImagePtr text_mask(const char* text) {
  util::vips::ensure_started();
  VipsImage* out = nullptr;
  vips_text(&out, text, "font", "Sans 28", "dpi", 96, "spacing", 20, nullptr);
  ImagePtr mask = own(out);
  vips_embed(mask.get(), &out, 40, 40, vips_image_get_width(mask.get()) + 80,
             vips_image_get_height(mask.get()) + 80, nullptr);
  return own(out);
}

// Saves through a plain name, so that names libvips would parse for options can be tested.
void save_png(VipsImage* image, const fs::path& path) {
  fs::path plain = path.parent_path() / "saving.png";
  ASSERT_EQ(vips_pngsave(image, plain.c_str(), nullptr), 0) << util::vips::reason("");
  fs::rename(plain, path);
}

// Black letters on white.
void write_text_picture(const fs::path& path, const char* text) {
  VipsImage* out = nullptr;
  vips_invert(text_mask(text).get(), &out, nullptr);
  ImagePtr picture = own(out);
  vips_cast_uchar(picture.get(), &out, nullptr);
  save_png(own(out).get(), path);
}

// Black letters on a transparent background whose hidden colour is black too.
void write_transparent_text_picture(const fs::path& path, const char* text) {
  ImagePtr mask = text_mask(text);
  VipsImage* zero = nullptr;
  vips_black(&zero, vips_image_get_width(mask.get()), vips_image_get_height(mask.get()), nullptr);
  ImagePtr black = own(zero);
  VipsImage* cast = nullptr;
  vips_cast_uchar(black.get(), &cast, nullptr);
  ImagePtr black8 = own(cast);
  VipsImage* bands[4] = {black8.get(), black8.get(), black8.get(), mask.get()};
  VipsImage* out = nullptr;
  vips_bandjoin(bands, &out, 4, nullptr);
  ImagePtr joined = own(out);
  vips_copy(joined.get(), &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
  save_png(own(out).get(), path);
}

// A photograph-like picture: soft colour blobs, light across the frame and fine grain.
void write_photo(const fs::path& path) {
  util::vips::ensure_started();
  constexpr int kWidth = 1200, kHeight = 800;
  VipsImage* out = nullptr;
  std::vector<ImagePtr> keep;
  VipsImage* rgb[3];
  for (int b = 0; b < 3; ++b) {
    vips_gaussnoise(&out, kWidth / 100 + 2, kHeight / 100 + 2, "sigma", 45.0, "mean",
                    110.0 + 15 * b, "seed", 11 + b, nullptr);
    ImagePtr blobs = own(out);
    vips_resize(blobs.get(), &out, 100.0, "kernel", VIPS_KERNEL_LINEAR, nullptr);
    ImagePtr big = own(out);
    vips_gaussnoise(&out, vips_image_get_width(big.get()), vips_image_get_height(big.get()),
                    "sigma", 6.0, "mean", 0.0, "seed", 31 + b, nullptr);
    ImagePtr grain = own(out);
    vips_add(big.get(), grain.get(), &out, nullptr);
    keep.push_back(own(out));
    rgb[b] = keep.back().get();
  }
  vips_bandjoin(rgb, &out, 3, nullptr);
  ImagePtr joined = own(out);
  vips_cast_uchar(joined.get(), &out, nullptr);
  ImagePtr cast = own(out);
  vips_copy(cast.get(), &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
  ImagePtr photo = own(out);
  fs::path plain = path.parent_path() / "saving.jpg";
  ASSERT_EQ(vips_jpegsave(photo.get(), plain.c_str(), "Q", 85, nullptr), 0);
  fs::rename(plain, path);
}

TEST(VisionRead, ReadsTheLinesInOrder) {
  TempDir dir;
  struct Case {
    const char* name;
    void (*write)(const fs::path&, const char*);
  } cases[] = {
      // libvips would take the bracketed end of this name for load options.
      {"two lines [draft].png", write_text_picture},
      // Hidden colour black: only a white backdrop shows the letters.
      {"clear.png", write_transparent_text_picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir / c.name;
    c.write(file, "line one\nline two");
    auto reading = vision::read(file);
    ASSERT_TRUE(reading.ok()) << reading.error().full();
    EXPECT_EQ(reading->text, "line one\nline two");
    EXPECT_TRUE(reading->labels.empty());
  }
}

TEST(VisionRead, PhotographWithoutWritingGivesNoText) {
  TempDir dir;
  write_photo(dir / "photo.jpg");
  auto reading = vision::read(dir / "photo.jpg");
  ASSERT_TRUE(reading.ok()) << reading.error().full();
  EXPECT_EQ(reading->text, "");
}

TEST(VisionRead, FailuresNameThePicture) {
  TempDir dir;
  write_file(dir / "notes.png", "these are words, not a picture\n");
  fs::create_directories(dir / "folder.png");
  // A header that asks for 3.6 GB of pixels.
  write_file(dir / "huge.pgm", "P5\n60000 60000\n255\n" + std::string(64, '\x80'));

  struct Case {
    fs::path path;
    std::string message;
  } cases[] = {
      {dir / "missing.png", "no file at " + (dir / "missing.png").string()},
      {dir / "notes.png", "Vision could not open " + (dir / "notes.png").string()},
      {dir / "folder.png", "Vision could not open " + (dir / "folder.png").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto reading = vision::read(c.path);
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(reading.error().message(), c.message);
  }

  auto huge = vision::read(dir / "huge.pgm");
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().message().rfind("Vision: the picture is too large to decode", 0), 0u)
      << huge.error().full();
}

// The English data is looked for where the engine reads it: $TESSDATA_PREFIX, else Debian's
// folder; without it a reading says which package is missing.
TEST(VisionTextData, FoundWhereTheEngineReadsIt) {
  const fs::path debian = "/usr/share/tesseract-ocr/5/tessdata";
  TempDir empty;
  TempDir with_data;
  fs::create_symlink(debian / "eng.traineddata", with_data / "eng.traineddata");
  TempDir with_folder;
  fs::create_directories(with_folder / "eng.traineddata");

  struct Case {
    std::optional<std::string> prefix;
    fs::path folder;
    bool present;
  } cases[] = {
      {std::nullopt, debian, true},  // tesseract-ocr-eng is installed for the tests
      {"", debian, true},
      {empty.path().string(), empty.path(), false},
      {with_data.path().string(), with_data.path(), true},
      {with_folder.path().string(), with_folder.path(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix.value_or("(unset)"));
    test_support::EnvGuard env;
    env.set("TESSDATA_PREFIX", c.prefix);
    EXPECT_EQ(vision::text_data_folder(), c.folder);
    EXPECT_EQ(vision::text_data_present(), c.present);
  }

  TempDir dir;
  write_text_picture(dir / "word.png", "word");
  test_support::EnvGuard env;
  env.set("TESSDATA_PREFIX", empty.path().string());
  // A thread of its own: each thread keeps the engine it started.
  util::Result<vision::Reading> reading = util::Error("not read");
  std::thread([&] { reading = vision::read(dir / "word.png"); }).join();
  ASSERT_FALSE(reading.ok());
  EXPECT_NE(reading.error().message().find("tesseract-ocr-eng"), std::string::npos)
      << reading.error().full();
}

// Leptonica reports boxes it clips while the engine reads a page on standard error, hundreds
// a picture; once the engine has read, its messages no longer reach standard error.
TEST(VisionRead, PictureLayerMessagesStayOffStandardError) {
  TempDir dir;
  write_text_picture(dir / "word.png", "word");
  testing::internal::CaptureStderr();
  auto reading = vision::read(dir / "word.png");
  // What the engine's page layout runs into: a box outside the page.
  BOX* box = boxCreate(500, 500, 10, 10);
  BOX* clipped = boxClipToRectangle(box, 100, 100);
  const std::string written = testing::internal::GetCapturedStderr();
  boxDestroy(&box);
  EXPECT_EQ(clipped, nullptr);
  ASSERT_TRUE(reading.ok()) << reading.error().full();
  EXPECT_EQ(written, "");
}

// A stop request ends a reading at the engine's next word rather than at the page's end (the
// whole page takes seconds; the page's layout, which comes first, is not broken off), and a
// stop requested before the reading reads nothing.
TEST(VisionRead, AStopEndsTheReadingAtTheNextWord) {
  constexpr int kLines = 60;
  constexpr auto kIntoTheReading = std::chrono::milliseconds(300);
  TempDir dir;
  std::string page;
  for (int line = 0; line < kLines; ++line)
    page += "Every line of this page holds words enough to read for a while\n";
  write_text_picture(dir / "page.png", page.c_str());

  std::stop_source early;
  early.request_stop();
  auto unread = vision::read(dir / "page.png", nullptr, early.get_token());
  ASSERT_FALSE(unread.ok());
  EXPECT_EQ(unread.error().full(), vision::kReadingStopped);

  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(kIntoTheReading);
    stop.request_stop();
  });
  auto cut = vision::read(dir / "page.png", nullptr, stop.get_token());
  stopper.join();
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().full(), vision::kReadingStopped);
}

TEST(VisionRead, LargePicturesAreReadReduced) {
  using vision::detail::read_size;
  EXPECT_EQ(read_size(1200, 800), std::make_pair(1200u, 800u));
  EXPECT_EQ(read_size(4000, 2000), std::make_pair(4000u, 2000u));  // exactly the limit
  EXPECT_EQ(read_size(8000, 4000), std::make_pair(4000u, 2000u));
  EXPECT_EQ(read_size(1000, 32000), std::make_pair(500u, 16000u));  // a long page stays legible
}

// --- Labels ---

using vision::Label;

std::vector<float> row(float x, float y, float z) {
  return {x, y, z};
}

std::vector<float> rows(const std::vector<std::vector<float>>& list) {
  std::vector<float> out;
  for (const auto& r : list) out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST(VisionLabels, SoftmaxOfScaledCosinesAboveTheThresholdHighestFirst) {
  std::vector<std::string> names = {"cat", "sofa", "tree", "dog"};
  // Cosines with the picture: 0.99, 1, 0, 0.99 (the picture's length does not count).
  float off = std::sqrt(1.0F - 0.99F * 0.99F);
  auto prompts = rows({row(0.99F, off, 0), row(1, 0, 0), row(0, 1, 0), row(0.99F, 0, off)});
  auto labels = vision::rank_labels(row(3, 0, 0), prompts, names);

  double e1 = std::exp(-1.0), sum = 1 + 2 * e1 + std::exp(-100.0);
  ASSERT_EQ(labels.size(), 3u);  // "tree" is far below 0.05
  EXPECT_EQ(labels[0].name, "sofa");
  EXPECT_NEAR(labels[0].confidence, 1 / sum, 1e-4);
  EXPECT_EQ(labels[1].name, "cat");  // equal confidences keep the vocabulary's order
  EXPECT_EQ(labels[2].name, "dog");
  EXPECT_NEAR(labels[1].confidence, e1 / sum, 1e-4);
  EXPECT_EQ(labels[1].confidence, labels[2].confidence);
}

TEST(VisionLabels, ThresholdKeepsExactlyFivePercent) {
  for (size_t count : {20u, 21u}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    std::vector<float> prompts;
    for (size_t i = 0; i < count; ++i) {
      names.push_back("thing " + std::to_string(i));
      prompts.insert(prompts.end(), {0, 1, 0});
    }
    auto labels = vision::rank_labels(row(0, 1, 0), prompts, names);
    // 20 equal labels have 0.05 each and are all kept, in order; 21 have less.
    ASSERT_EQ(labels.size(), count == 20 ? 20u : 0u);
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].name, names[i]);
      EXPECT_EQ(labels[i].confidence, 0.05F);
    }
  }
}

TEST(VisionLabels, VocabularyIsLowerCaseWithoutRepeats) {
  const auto& vocabulary = vision::label_vocabulary();
  EXPECT_GE(vocabulary.size(), 200u);
  std::set<std::string> seen;
  for (const auto& name : vocabulary) {
    EXPECT_TRUE(seen.insert(name).second) << name;
    for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
  }
  EXPECT_EQ(vision::label_prompt("palm tree"), "a photo of a palm tree");
}

// A stand-in image-text model: prompts and pictures map to fixed vectors.
struct FakeModel {
  std::map<std::string, std::vector<float>> texts;
  std::map<std::string, std::vector<float>> pictures;  // by file name
  std::vector<std::string> asked;

  vision::ImageTextEncoder encoder() {
    return {
        [this](const std::string& text) -> util::Result<std::vector<float>> {
          asked.push_back(text);
          auto it = texts.find(text);
          if (it == texts.end()) return util::Error("no such text");
          return it->second;
        },
        [this](const fs::path& picture) -> util::Result<std::vector<float>> {
          auto it = pictures.find(picture.filename().string());
          if (it == pictures.end()) return util::Error("the model thread stopped");
          return it->second;
        },
    };
  }
};

TEST(VisionLabels, LabelerEmbedsThePromptsOnceAndLabelsPictures) {
  FakeModel model;
  model.texts = {{"a photo of a cat", row(1, 0, 0)}, {"a photo of a boat", row(0, 1, 0)}};
  model.pictures = {{"cat.png", row(0.9F, 0.1F, 0)}, {"odd.png", {1, 0}}};
  auto labeler = vision::Labeler::create(model.encoder(), {"cat", "boat"});
  ASSERT_TRUE(labeler.ok()) << labeler.error().full();
  EXPECT_EQ(model.asked, (std::vector<std::string>{"a photo of a cat", "a photo of a boat"}));

  auto labels = (*labeler)->label("/pictures/cat.png");
  ASSERT_TRUE(labels.ok()) << labels.error().full();
  ASSERT_EQ(labels->size(), 1u);
  EXPECT_EQ((*labels)[0].name, "cat");
  EXPECT_EQ(model.asked.size(), 2u);  // nothing embedded again

  auto odd = (*labeler)->label("/pictures/odd.png");
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error().full(),
            "label /pictures/odd.png: the picture's embedding has 2 numbers, the labels' 3");

  auto missing = vision::Labeler::create(model.encoder(), {"cat", "kite"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().full(), "embed the label kite: no such text");
}

TEST(VisionRead, LabelsComeWithTheTextAndAFailedLabellingKeepsTheText) {
  TempDir dir;
  write_text_picture(dir / "sign.png", "OPEN");
  FakeModel model;
  model.texts = {{"a photo of a sign", row(1, 0, 0)}, {"a photo of a cat", row(0, 1, 0)}};
  model.pictures = {{"sign.png", row(1, 0, 0)}};
  auto labeler = vision::Labeler::create(model.encoder(), {"sign", "cat"});
  ASSERT_TRUE(labeler.ok()) << labeler.error().full();

  auto reading = vision::read(dir / "sign.png", labeler->get());
  ASSERT_TRUE(reading.ok()) << reading.error().full();
  EXPECT_EQ(reading->text, "OPEN");
  ASSERT_EQ(reading->labels.size(), 1u);
  EXPECT_EQ(reading->labels[0].name, "sign");
  EXPECT_GT(reading->labels[0].confidence, 0.99F);

  fs::copy_file(dir / "sign.png", dir / "other.png");  // the model knows no such picture
  auto unlabelled = vision::read(dir / "other.png", labeler->get());
  ASSERT_TRUE(unlabelled.ok()) << unlabelled.error().full();
  EXPECT_EQ(unlabelled->text, "OPEN");
  EXPECT_TRUE(unlabelled->labels.empty());
}

// The labeler over the real clip worker, on the tiny test model: the same labels as the
// model's own embeddings ranked directly, and none once the worker is gone.
TEST(VisionLabels, LabelsThroughTheClipWorker) {
  const fs::path tiny = fs::path(VELLORAN_SOURCE_DIR) / "tests/library/fixtures/tiny-clip";
  TempDir dir;
  write_text_picture(dir / "sign.png", "OPEN");
  const std::vector<std::string> names = {"cat", "dog", "photo"};

  auto clip = clip::Clip::load(tiny);
  ASSERT_TRUE(clip.ok()) << clip.error().full();
  std::vector<float> prompts;
  for (const auto& name : names) {
    auto ids = clip_tokenizer::frame(clip->tokenizer().encode(vision::label_prompt(name)));
    auto embedded = clip->embed_text(ids);
    ASSERT_TRUE(embedded.ok()) << embedded.error().full();
    prompts.insert(prompts.end(), embedded->begin(), embedded->end());
  }
  auto picture = clip->embed_image(dir / "sign.png");
  ASSERT_TRUE(picture.ok()) << picture.error().full();
  auto expected = vision::rank_labels(*picture, prompts, names);
  ASSERT_FALSE(expected.empty());

  auto started = intel::worker::ClipWorker::start(tiny);
  ASSERT_TRUE(started.ok()) << started.error().full();
  ASSERT_TRUE(started->ready.get().ok());
  auto worker = std::make_shared<intel::worker::ClipWorker>(std::move(started->worker));
  auto labeler = vision::Labeler::create(vision::worker_encoder(worker), names);
  ASSERT_TRUE(labeler.ok()) << labeler.error().full();

  auto labels = (*labeler)->label(dir / "sign.png");
  ASSERT_TRUE(labels.ok()) << labels.error().full();
  ASSERT_EQ(labels->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*labels)[i].name, expected[i].name);
    EXPECT_NEAR((*labels)[i].confidence, expected[i].confidence, 1e-4);
  }

  worker.reset();
  auto gone = (*labeler)->label(dir / "sign.png");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().full(),
            "label " + (dir / "sign.png").string() + ": the model thread stopped");
}

}  // namespace
