#include "library/clip/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "library/clip/dims.h"
#include "library/clip/safetensors.h"
#include "library/support/clip_fixtures.h"
#include "library/util/folders.h"
#include "support/files.h"

namespace {

using test_support::TensorBlob;

clip_dims::Dims tiny() {
  return clip_dims::read(test_support::tiny_clip_config()).value();
}

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ClipFiles, TableAndPartialNames) {
  EXPECT_EQ(clip::kModelFiles[0].path, "clip_tokenizer/vocab.json");
  EXPECT_EQ(clip::partial_path("clip_tokenizer/vocab.json"), "clip_tokenizer/vocab.part");
  EXPECT_EQ(clip::partial_path("clip_tokenizer/merges.txt"), "clip_tokenizer/merges.part");
  EXPECT_EQ(clip::partial_path("model.safetensors"), "model.part");
}

TEST(ClipFiles, TheFolderIsPrivateOrThereIsNone) {
  test_support::TempDir root;
  util::folders::set_root_for_testing(root.path());
  auto dir = clip::default_dir();
  util::folders::clear_root_for_testing();
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(*dir, root / ".local/share/velloran/models/clip-vit-b32");

  {
    // Without HOME the folder comes from the password database, never the temporary folder.
    EnvGuard home("HOME");
    EnvGuard data("XDG_DATA_HOME");
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    auto fallback = clip::default_dir();
    ASSERT_TRUE(fallback.ok());
    EXPECT_FALSE(fallback->string().starts_with(std::filesystem::temp_directory_path().string()))
        << *fallback;
  }
  // No home at all: no folder, and so no install.
  auto none = clip::model_dir_for(std::nullopt, "/tmp/velloran");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(), "no home folder is known to keep the image-text model in");
}

TEST(ClipFiles, DownloadRootFromEnvironmentThenSettingThenDefault) {
  EnvGuard guard(clip::kSourceEnv);
  unsetenv(clip::kSourceEnv);
  EXPECT_EQ(clip::download_root(), clip::kDefaultSource);
  EXPECT_EQ(clip::download_root(""), clip::kDefaultSource);
  EXPECT_EQ(clip::download_root("https://mirror.test/clip/resolve/main/"),
            "https://mirror.test/clip/resolve/main");
  setenv(clip::kSourceEnv, "https://env.test/m//", 1);
  EXPECT_EQ(clip::download_root("https://mirror.test/x"), "https://env.test/m");
}

TEST(ClipConfig, ReadsFiguresWithTheUsualDefaults) {
  auto defaults = clip_dims::read("{}");
  ASSERT_TRUE(defaults.ok()) << defaults.error().full();
  EXPECT_EQ(defaults->text.hidden_size, 512u);
  EXPECT_EQ(defaults->text.vocab_size, 49408u);
  EXPECT_EQ(defaults->vision.hidden_size, 768u);
  EXPECT_EQ(defaults->vision.positions(), 50u);
  EXPECT_EQ(defaults->projection_dim, 512u);

  auto specs = clip_dims::required_tensors(*defaults);
  EXPECT_EQ(specs.size(), 197u + 200u);
  auto shape_of = [&](const std::string& name) {
    for (const auto& s : specs)
      if (s.name == name) return s.shape;
    return std::vector<uint64_t>{};
  };
  EXPECT_EQ(shape_of("text_model.embeddings.token_embedding.weight"),
            (std::vector<uint64_t>{49408, 512}));
  EXPECT_EQ(shape_of("text_model.encoder.layers.11.mlp.fc1.weight"),
            (std::vector<uint64_t>{2048, 512}));
  EXPECT_EQ(shape_of("text_projection.weight"), (std::vector<uint64_t>{512, 512}));
  EXPECT_EQ(shape_of("vision_model.embeddings.patch_embedding.weight"),
            (std::vector<uint64_t>{768, 3, 32, 32}));
  EXPECT_EQ(shape_of("vision_model.embeddings.position_embedding.weight"),
            (std::vector<uint64_t>{50, 768}));
  EXPECT_EQ(shape_of("vision_model.pre_layrnorm.bias"), (std::vector<uint64_t>{768}));
  EXPECT_EQ(shape_of("visual_projection.weight"), (std::vector<uint64_t>{512, 768}));

  EXPECT_EQ(tiny().vision.positions(), 5u);

  for (const char* bad : {"[]", "{", R"({"projection_dim": 0})", R"({"projection_dim": -3})",
                          R"({"projection_dim": 1.5})", R"({"projection_dim": "512"})",
                          R"({"projection_dim": 99999999999})", R"({"text_config": 3})",
                          R"({"text_config": {"hidden_size": 10, "num_attention_heads": 3}})",
                          R"({"vision_config": {"image_size": 225}})"}) {
    auto config = clip_dims::read(bad);
    ASSERT_FALSE(config.ok()) << bad;
    EXPECT_EQ(config.error().message(), "config.json") << bad;
  }
}

TEST(ClipSafetensors, ReadsASoundHeader) {
  std::string file =
      test_support::make_safetensors({{"a", "F32", {2, 3}}, {"b", "F16", {4}}, {"ids", "I64", {}}});
  auto header = clip_safetensors::read_header(file, file.size());
  ASSERT_TRUE(header.ok()) << header.error().full();
  ASSERT_EQ(header->tensors.size(), 3u);
  const auto* b = header->find("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->dtype, "F16");
  EXPECT_EQ(b->begin, 24u);
  EXPECT_EQ(b->end, 32u);
  EXPECT_EQ(header->find("__metadata__"), nullptr);
  EXPECT_EQ(header->data_start + 40, file.size());

  test_support::TempDir dir;
  test_support::write_file(dir / "w.safetensors", file);
  auto from_file = clip_safetensors::read_file(dir / "w.safetensors");
  ASSERT_TRUE(from_file.ok()) << from_file.error().full();
  EXPECT_EQ(from_file->tensors.size(), 3u);
}

// The length the fixtures write is the one the reader reads, past 4 GiB too (where a 32-bit
// size would lose the high bytes).
TEST(ClipSafetensors, TheFixturesLengthReadsBackWhole) {
  constexpr uint64_t kLargeFile = uint64_t{1} << 40;
  for (uint64_t length : {uint64_t{0}, uint64_t{4096}, clip_safetensors::kMaxHeader,
                          uint64_t{5} << 30, uint64_t{0x0102030405060708}}) {
    auto read =
        clip_safetensors::header_length(test_support::safetensors_length(length), kLargeFile);
    if (length <= clip_safetensors::kMaxHeader) {
      ASSERT_TRUE(read.ok()) << length << ": " << read.error().full();
      EXPECT_EQ(*read, length);
    } else {
      ASSERT_FALSE(read.ok()) << length;
      EXPECT_EQ(read.error().full(),
                "safetensors header: its length " + std::to_string(length) + " is too large");
    }
  }
}

// A header of this JSON followed by `data` bytes of data.
std::string with_header(const std::string& json, size_t data) {
  return test_support::safetensors_length(json.size()) + json + std::string(data, '\0');
}

TEST(ClipSafetensors, RefusesDamagedHeaders) {
  std::string sound = test_support::make_safetensors({{"a", "F32", {2}}});
  std::string long_length = sound;
  long_length[1] = 0x10;  // 4096 bytes more than the file holds
  std::string huge_length(8, '\0');
  huge_length[7] = 0x01;
  huge_length += std::string(64, ' ');

  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"short", "\x01\x02"},
      {"length past the end", long_length},
      {"huge length", huge_length},
      {"cut data", sound.substr(0, sound.size() - 1)},
      {"trailing bytes", sound + "x"},
      {"not json", with_header("{nope", 0)},
      {"not an object", with_header("[1]", 0)},
      {"no dtype", with_header(R"({"a": {"shape": [1], "data_offsets": [0, 4]}})", 4)},
      {"unknown dtype",
       with_header(R"({"a": {"dtype": "F33", "shape": [1], "data_offsets": [0, 4]}})", 4)},
      {"shape against range",
       with_header(R"({"a": {"dtype": "F32", "shape": [2], "data_offsets": [0, 4]}})", 4)},
      {"negative dimension",
       with_header(R"({"a": {"dtype": "F32", "shape": [-1], "data_offsets": [0, 4]}})", 4)},
      {"overflowing shape",
       with_header(R"({"a": {"dtype": "F32", "shape": [4294967296, 4294967296, 4],
                         "data_offsets": [0, 4]}})",
                   4)},
      {"reversed range",
       with_header(R"({"a": {"dtype": "U8", "shape": [0], "data_offsets": [4, 0]}})", 4)},
      {"gap", with_header(R"({"a": {"dtype": "F32", "shape": [1], "data_offsets": [4, 8]}})", 8)},
      {"overlap", with_header(R"({"a": {"dtype": "F32", "shape": [2], "data_offsets": [0, 8]},
                                  "b": {"dtype": "F32", "shape": [1], "data_offsets": [4, 8]}})",
                              8)},
  };
  for (const auto& c : cases) {
    auto header = clip_safetensors::read_header(c.file, c.file.size());
    ASSERT_FALSE(header.ok()) << c.what;
    EXPECT_EQ(header.error().message(), "safetensors header") << c.what;
  }
}

TEST(ClipSafetensors, ChecksTheTensorsTheEncodersNeed) {
  const auto config = tiny();
  auto tensors = test_support::tensors_for(config);
  auto check = [&](const std::vector<TensorBlob>& list) {
    std::string file = test_support::make_safetensors(list);
    return clip_dims::check_tensors(clip_safetensors::read_header(file, file.size()).value(),
                                    config);
  };
  EXPECT_TRUE(check(tensors).ok());

  auto half = tensors;
  for (auto& t : half) t.dtype = "F16";
  half.push_back({"logit_scale", "F32", {}});
  half.push_back({"text_model.embeddings.position_ids", "I64", {1, 77}});
  EXPECT_TRUE(check(half).ok());

  auto missing = tensors;
  missing.erase(missing.begin() + 5);
  auto missed = check(missing);
  ASSERT_FALSE(missed.ok());
  EXPECT_EQ(missed.error().message(), "the weights have no tensor " + tensors[5].name);

  // A config.json naming a million layers per tower fails on the first layer the weights lack,
  // without listing every tensor it names.
  auto deep = config;
  deep.text.num_hidden_layers = deep.vision.num_hidden_layers = 1048576;
  std::string file = test_support::make_safetensors(tensors);
  EXPECT_EQ(clip_dims::check_tensors(clip_safetensors::read_header(file, file.size()).value(), deep)
                .error()
                .message(),
            "the weights have no tensor text_model.encoder.layers." +
                std::to_string(config.text.num_hidden_layers) + ".self_attn.q_proj.weight");

  auto bf16 = tensors;
  bf16.back().dtype = "BF16";
  EXPECT_EQ(check(bf16).error().message(),
            "the tensor visual_projection.weight is BF16, not F32 or F16");

  auto reshaped = tensors;
  reshaped.back().shape = {4, 5};
  EXPECT_EQ(check(reshaped).error().message(),
            "the tensor visual_projection.weight has the shape [4, 5], not [4, 4]");
}

TEST(ClipFiles, InstalledOnlyWhenEveryFileIsSound) {
  test_support::TempDir dir;
  auto write_all = [&] {
    test_support::write_file(dir / "clip_tokenizer/vocab.json", test_support::padded_vocab(961143));
    test_support::write_file(dir / "clip_tokenizer/merges.txt",
                             test_support::padded_merges(524619));
    test_support::write_file(dir / "config.json", test_support::tiny_clip_config());
    test_support::write_file(dir / "model.safetensors",
                             test_support::make_safetensors(test_support::tensors_for(tiny())));
  };
  EXPECT_FALSE(clip::installed(dir.path()));
  write_all();
  EXPECT_TRUE(clip::installed(dir.path()));

  test_support::write_file(dir / "clip_tokenizer/merges.txt", "#version: 0.2\n");
  EXPECT_FALSE(clip::installed(dir.path()));
  write_all();
  test_support::write_file(dir / "config.json", "{");
  EXPECT_FALSE(clip::installed(dir.path()));
  write_all();
  auto weights = test_support::read_file(dir / "model.safetensors");
  test_support::write_file(dir / "model.safetensors", weights.substr(0, weights.size() - 4));
  EXPECT_FALSE(clip::installed(dir.path()));
  write_all();
  std::filesystem::remove(dir / "config.json");
  EXPECT_FALSE(clip::installed(dir.path()));
}

}  // namespace
