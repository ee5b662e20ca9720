// The encoders on the tiny test model against the embeddings of the plain-torch model that
// made it (scripts/make-tiny-clip.py).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "library/clip/clip.h"
#include "library/clip/kernels.h"
#include "library/clip/layers.h"
#include "library/clip/tokenizer.h"
#include "library/clip/weights.h"
#include "library/support/tiny_png.h"
#include "library/util/sonames.h"
#include "support/files.h"
#include "support/loaded_library.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTinyClip = fs::path(VELLORAN_SOURCE_DIR) / "tests/library/fixtures/tiny-clip";

nlohmann::json reference() {
  return nlohmann::json::parse(test_support::read_file(kTinyClip / "reference.json"));
}

// Close to the reference: cosine ≥ 0.9999 and no element off by more than 1e-4.
void expect_close(const std::vector<float>& ours, const std::vector<float>& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  double dot = 0, a = 0, b = 0, worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    dot += ours[i] * theirs[i];
    a += ours[i] * ours[i];
    b += theirs[i] * theirs[i];
    worst = std::max(worst, static_cast<double>(std::fabs(ours[i] - theirs[i])));
  }
  EXPECT_GE(dot / std::sqrt(a * b), 0.9999);
  EXPECT_LE(worst, 1e-4);
  EXPECT_NEAR(a, 1.0, 1e-5);  // unit length
}

clip::Clip load_tiny() {
  auto clip = clip::Clip::load(kTinyClip);
  if (!clip.ok()) {
    ADD_FAILURE() << clip.error().full();
    std::abort();
  }
  return std::move(*clip);
}

// Every kernel the processor can run, the default restored after.
class EachKernel {
 public:
  ~EachKernel() { clip::use_kernel(clip::Kernel::kAvx512); }
  template <typename F>
  void run(F&& check) {
    for (clip::Kernel kernel : {clip::Kernel::kPlain, clip::Kernel::kAvx2, clip::Kernel::kAvx512}) {
      if (!clip::kernel_supported(kernel)) continue;
      clip::use_kernel(kernel);
      SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(kernel));
      check();
    }
  }
};

TEST(ClipEncoders, TextMatchesTorch) {
  EachKernel().run([] {
    clip::Clip clip = load_tiny();
    const auto cases = reference();
    for (const auto& c : cases["text"]) {
      auto ids = c["ids"].get<std::vector<int32_t>>();
      auto embedding = clip.embed_text(ids);
      ASSERT_TRUE(embedding.ok()) << embedding.error().full();
      SCOPED_TRACE(c["ids"].dump());
      expect_close(*embedding, c["embedding"].get<std::vector<float>>());
    }
    EXPECT_TRUE(clip.text_loaded());
    EXPECT_FALSE(clip.image_loaded());  // text alone never reads the vision tower
  });
}

// The plain kernel's products (processors without AVX2) go through the system's BLAS, the
// libblas.so.3 that every architecture has: the reference one, or OpenBLAS or another
// installed under that name.
TEST(ClipEncoders, PlainProductsRunOnTheSystemsBlas) {
  const auto ids = reference()["text"][0]["ids"].get<std::vector<int32_t>>();
  clip::use_kernel(clip::Kernel::kPlain);
  const bool embedded = load_tiny().embed_text(ids).ok();
  clip::use_kernel(clip::Kernel::kAvx512);
  EXPECT_TRUE(embedded);
  EXPECT_TRUE(test_support::library_loaded(util::soname::kBlas));
}

TEST(ClipEncoders, ImageMatchesTorch) {
  EachKernel().run([] {
    clip::Clip clip = load_tiny();
    auto pictures = clip::WeightFile::open(kTinyClip / "pictures.safetensors");
    ASSERT_TRUE(pictures.ok()) << pictures.error().full();
    const auto cases = reference();
    for (const auto& c : cases["image"]) {
      clip::Pixels pixels;
      pixels.side = 64;
      auto data = pictures->read(c["pixels"].get<std::string>(), {3, 64, 64});
      ASSERT_TRUE(data.ok()) << data.error().full();
      pixels.data = std::move(*data);
      auto embedding = clip.embed_pixels(pixels);
      ASSERT_TRUE(embedding.ok()) << embedding.error().full();
      SCOPED_TRACE(c["pixels"].get<std::string>());
      expect_close(*embedding, c["embedding"].get<std::vector<float>>());
    }
    EXPECT_TRUE(clip.image_loaded());
    EXPECT_FALSE(clip.text_loaded());
  });
}

TEST(ClipEncoders, UnloadThenLoadAgainGivesTheSameEmbeddings) {
  clip::Clip clip = load_tiny();
  auto ids = reference()["text"][1]["ids"].get<std::vector<int32_t>>();
  auto first = clip.embed_text(ids);
  ASSERT_TRUE(first.ok());
  clip.unload();
  EXPECT_FALSE(clip.text_loaded());
  auto second = clip.embed_text(ids);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*first, *second);
}

TEST(ClipEncoders, OneThreadOrManyGiveTheSameEmbeddings) {
  auto ids = reference()["text"][1]["ids"].get<std::vector<int32_t>>();
  clip::Pixels pixels;
  pixels.side = 64;
  pixels.data.resize(3 * 64 * 64);
  for (size_t i = 0; i < pixels.data.size(); ++i) pixels.data[i] = std::sin(0.01f * i);
  std::vector<std::vector<float>> texts, images;
  for (int threads : {1, 2, 5}) {
    clip::Clip clip = load_tiny();
    clip.set_threads(threads);
    auto text = clip.embed_text(ids);
    auto image = clip.embed_pixels(pixels);
    ASSERT_TRUE(text.ok() && image.ok());
    texts.push_back(*text);
    images.push_back(*image);
  }
  for (size_t i = 1; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i], texts[0]);
    EXPECT_EQ(images[i], images[0]);
  }
}

TEST(ClipEncoders, PictureFilesAreDecodedOrRefused) {
  test_support::TempDir dir;
  test_support::write_file(dir / "wide.png", test_support::make_png(90, 30));
  test_support::write_file(dir / "not-a-picture.png", "plain text");
  clip::Clip clip = load_tiny();
  auto embedding = clip.embed_image(dir / "wide.png");
  ASSERT_TRUE(embedding.ok()) << embedding.error().full();
  EXPECT_EQ(embedding->size(), 32u);
  auto broken = clip.embed_image(dir / "not-a-picture.png");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message(), "reading " + (dir / "not-a-picture.png").string());
  auto missing = clip.embed_image(dir / "gone.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "reading " + (dir / "gone.png").string());
}

TEST(ClipEncoders, BadInputIsRefused) {
  clip::Clip clip = load_tiny();
  struct Case {
    std::vector<int32_t> ids;
    std::string error;
  };
  std::vector<int32_t> too_long(78, 1);
  const Case cases[] = {
      {{}, "the text encoder takes 1 to 77 token ids, not 0"},
      {too_long, "the text encoder takes 1 to 77 token ids, not 78"},
      {{49406, 49408, 0}, "token id 49408 is outside the vocabulary"},
      {{49406, -1, 49407}, "token id -1 is outside the vocabulary"},
  };
  for (const auto& c : cases) {
    auto embedding = clip.embed_text(c.ids);
    ASSERT_FALSE(embedding.ok());
    EXPECT_EQ(embedding.error().full(), c.error);
  }
  clip::Pixels small;
  small.side = 32;
  small.data.assign(3 * 32 * 32, 0.0f);
  auto image = clip.embed_pixels(small);
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().full(), "the image encoder takes pictures of 64 × 64 pixels");
}

TEST(ClipModelFolder, MissingFilesAreNamedWeightsFirst) {
  test_support::TempDir dir;
  auto empty = clip::Clip::load(dir.path());
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().full(), "missing " + (dir / "model.safetensors").string());

  fs::copy_file(kTinyClip / "model.safetensors", dir / "model.safetensors");
  auto no_config = clip::Clip::load(dir.path());
  ASSERT_FALSE(no_config.ok());
  EXPECT_EQ(no_config.error().full(), "missing " + (dir / "config.json").string());

  fs::copy_file(kTinyClip / "config.json", dir / "config.json");
  auto no_tokenizer = clip::Clip::load(dir.path());
  ASSERT_FALSE(no_tokenizer.ok());
  EXPECT_EQ(no_tokenizer.error().message(),
            "reading " + (dir / "clip_tokenizer/vocab.json").string());
}

TEST(ClipModelFolder, WeightsThatDoNotFitTheConfigFailTheLoadAndAreRetried) {
  test_support::TempDir dir;
  fs::copy(kTinyClip, dir.path(), fs::copy_options::recursive);
  auto config = nlohmann::json::parse(test_support::read_file(kTinyClip / "config.json"));
  config["text_config"]["hidden_size"] = 64;
  config["text_config"]["intermediate_size"] = 256;
  fs::remove(dir / "config.json");
  test_support::write_file(dir / "config.json", config.dump());
  auto clip = clip::Clip::load(dir.path());
  ASSERT_TRUE(clip.ok()) << clip.error().full();
  std::vector<int32_t> ids = {49406, 49407};
  auto embedding = clip->embed_text(ids);
  ASSERT_FALSE(embedding.ok());
  EXPECT_EQ(embedding.error().full(),
            "loading " + (dir / "model.safetensors").string() +
                ": tensor text_model.embeddings.token_embedding.weight: has the shape [49408, 32] "
                "where [49408, 64] is expected");
  EXPECT_FALSE(clip->text_loaded());

  // A truncated weights file.
  config["text_config"]["hidden_size"] = 32;
  config["text_config"]["intermediate_size"] = 128;
  test_support::write_file(dir / "config.json", config.dump());
  auto whole = test_support::read_file(dir / "model.safetensors");
  test_support::write_file(dir / "model.safetensors", whole.substr(0, whole.size() - 100));
  auto reopened = clip::Clip::load(dir.path());
  ASSERT_TRUE(reopened.ok());
  auto truncated = reopened->embed_text(ids);
  ASSERT_FALSE(truncated.ok());
  EXPECT_EQ(truncated.error().message(), "reading " + (dir / "model.safetensors").string());
}

TEST(ClipNormalise, ZeroAndNotANumberStayAsTheyAre) {
  std::vector<float> zeros(4, 0.0f);
  clip::normalise(zeros);
  EXPECT_EQ(zeros, std::vector<float>(4, 0.0f));
  std::vector<float> nan = {NAN, 1.0f};
  clip::normalise(nan);
  EXPECT_TRUE(std::isnan(nan[0]));
  EXPECT_EQ(nan[1], 1.0f);
  std::vector<float> v = {3.0f, 4.0f};
  clip::normalise(v);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_FLOAT_EQ(v[1], 0.8f);
}

}  // namespace

namespace {

// With real weights: set VELLORAN_CLIP_MODEL_DIR to an installed model folder to run it.
TEST(ClipRealModel, EmbedsTextsAndPictures) {
  const char* folder = std::getenv("VELLORAN_CLIP_MODEL_DIR");
  if (!folder || !*folder || !fs::exists(fs::path(folder) / "model.safetensors"))
    GTEST_SKIP() << "no real model folder (VELLORAN_CLIP_MODEL_DIR)";
  auto clip = clip::Clip::load(folder);
  ASSERT_TRUE(clip.ok()) << clip.error().full();
  auto text = [&](const std::string& query) {
    auto e = clip->embed_text(clip_tokenizer::frame(clip->tokenizer().encode(query)));
    EXPECT_TRUE(e.ok()) << (e.ok() ? "" : e.error().full());
    return e.ok() ? *e : std::vector<float>();
  };
  auto cat = text("a photo of a cat");
  auto dog = text("a photo of a dog");
  ASSERT_EQ(cat.size(), 512u);
  double dot = 0, norm = 0;
  for (size_t i = 0; i < cat.size(); ++i) {
    dot += cat[i] * dog[i];
    norm += cat[i] * cat[i];
  }
  EXPECT_NEAR(norm, 1.0, 1e-4);
  EXPECT_GT(dot, 0.5);  // close in meaning, yet not the same
  EXPECT_LT(dot, 0.999);

  test_support::TempDir dir;
  test_support::write_file(dir / "red.png", test_support::make_png(300, 200, 220, 20, 20));
  auto image = clip->embed_image(dir / "red.png");
  ASSERT_TRUE(image.ok()) << image.error().full();
  ASSERT_EQ(image->size(), 512u);
  for (float v : *image) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
