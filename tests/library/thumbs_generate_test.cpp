// Making thumbnails and previews: pictures decoded in process, the decode limit, and the
// system thumbnailers (stand-in scripts in a temporary data folder).
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ingest_test_support.h"
#include "library/thumbs.h"
#include "library/thumbs_internal.h"
#include "library/util/atomic_file.h"
#include "support/child_process.h"
#include "support/fifo_release.h"
#include "support/fifo_wait.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using ingest_test::read_file;
using ingest_test::TempFolder;
using ingest_test::write_file;
using test_support::names_in;
using thumbs::Rgb;
using thumbs::RgbImage;
using thumbs::ThumbCache;

// A picture whose left half is one colour and right half another.
RgbImage halves(uint32_t width, uint32_t height, Rgb left, Rgb right) {
  // With an odd width the right half gets the extra column: at width 5, two columns are left and
  // three right.
  RgbImage picture{width, height, {}};
  picture.pixels.reserve(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      Rgb c = x < width / 2 ? left : right;
      picture.pixels.insert(picture.pixels.end(), {c.r, c.g, c.b});
    }
  return picture;
}

// Creates missing parent folders first. The assertion returns only from this helper, so a failed
// save is reported but the calling test runs on.
void save(const fs::path& path, const char* saver, const RgbImage& picture) {
  fs::create_directories(path.parent_path());
  auto status = thumbs::detail::save_pixels(path, saver, picture.width, picture.height, 3,
                                            picture.pixels, 90);
  ASSERT_TRUE(status.ok()) << status.error().full();
}

RgbImage decode(const fs::path& path) {
  // The size passed here is far above the sides of the pictures the tests read back, so what they
  // measure is the file's own size.
  auto picture = thumbs::detail::decode_picture(path, 100000);
  EXPECT_TRUE(picture.ok()) << picture.error().full();
  // An empty picture after a failure makes the caller's size checks fail instead of reading a
  // value that is not there.
  return picture.ok() ? *picture : RgbImage{};
}

// Big-endian CRC-32 framed PNG chunks, enough to write a header that claims any size.
uint32_t crc32(std::string_view data) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char byte : data) {
    crc ^= byte;
    // The subtraction turns the low bit into a mask: all ones when it is set, so the polynomial is
    // applied, and zero when it is not.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
void put_be32(std::string& s, uint32_t v) {
  // 16000 (0x3E80) is written as 00 00 3E 80.
  for (int shift : {24, 16, 8, 0}) s.push_back(static_cast<char>((v >> shift) & 0xff));
}
std::string chunk(std::string_view type, std::string_view data) {
  std::string out;
  // The length counts the data alone, while the checksum below covers the type and the data.
  put_be32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type) + std::string(data);
  out += body;
  put_be32(out, crc32(body));
  return out;
}
// An RGBA PNG whose header claims width × height, with no pixel data behind it.
std::string png_bomb(uint32_t width, uint32_t height) {
  std::string ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  // Bit depth 8 and colour type 6, which is RGBA: four bytes for each claimed pixel. The explicit
  // length keeps the zeros.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  // A complete zlib stream that holds no bytes, so the chunk itself is well formed while the
  // pixels are absent.
  std::string empty_zlib("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", empty_zlib) +
         chunk("IEND", "");
}

// How each name in a folder came about since the watch began: "created" or "written" in place,
// "renamed" into place.
class FolderWatch {
 public:
  // Non-blocking, so that arrivals can read until the queue is empty and then stop instead of
  // waiting for more.
  explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0)
        << folder;
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Reading takes the events out of the queue, so a second call reports only what came after the
  // first.
  std::map<std::string, std::set<std::string>> arrivals() const {
    std::map<std::string, std::set<std::string>> out;
    // The events are read in place through a cast, which needs the buffer aligned for them.
    alignas(inotify_event) char buffer[64 * 1024];
    // Ends when the read fails because no event is waiting.
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // The length includes the padding after the name, so the name is read up to its
        // terminating zero. It is zero when an event carries no name.
        const std::string name = event->len ? event->name : "";
        if (event->mask & IN_CREATE) out[name].insert("created");
        if (event->mask & IN_MODIFY) out[name].insert("written");
        if (event->mask & IN_MOVED_TO) out[name].insert("renamed");
        // Events differ in length: each is the fixed part plus its own padded name.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return out;
  }

 private:
  int fd_;
};

// Gives each test its own cache folder and a single data folder that starts with no thumbnailers.
// A picture the library cannot decode therefore fails with "no thumbnailer" unless the test
// installs one. `tmp` is declared before `cache` because the cache's paths are built from it.
class ThumbGenerate : public ::testing::Test {
 protected:
  TempFolder tmp;
  ThumbCache cache{tmp / "cache", {tmp / "share"}};

  // Installs a stand-in thumbnailer for `mime`: a shell script with `body`, called as
  // "<script> -s %s -i %i -o %o -u %u"; it logs its arguments to "args.txt".
  fs::path install_thumbnailer(const std::string& name, const std::string& mime,
                               const std::string& body) {
    // By the Exec line written below, the body sees the size as $2, the input as $4, the output as
    // $6 and the URI as $8. The argument log is replaced at each run, and its absence shows that
    // the script did not run.
    fs::path script = tmp / "bin" / name;
    write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (tmp / "args.txt").string() +
                           "'\n" + body + "\n");
    // The script has to be executable, both for the TryExec check and to be run.
    fs::permissions(script, fs::perms::owner_all);
    write_file(tmp / "share" / "thumbnailers" / (name + ".thumbnailer"),
               "[Thumbnailer Entry]\nTryExec=" + script.string() + "\nExec=\"" + script.string() +
                   "\" -s %s -i %i -o %o -u %u\nMimeType=" + mime + ";\n");
    return script;
  }

  fs::path thumbnailer_folder(const fs::path& file) {
    // The folder's name depends on the process id. The cache runs inside the test process, so its
    // own id gives the folder that generate uses.
    return thumbs::detail::thumbnailer_folder(cache.dir, ThumbCache::key(file), ::getpid());
  }
};

// Pictures are scaled to fit 512 × 512 and are not enlarged. 400 × 1200 shrinks by 512/1200 to
// 170.67, rounded to 171, and the 300 × 200 picture keeps its size. A line of 10000 × 1 would
// scale to a fraction of a pixel, so its height stays at 1.
TEST_F(ThumbGenerate, PicturesOfEachFormat) {
  struct Case {
    const char* name;
    const char* saver;
    uint32_t w, h, want_w, want_h;
  };
  const Case cases[] = {
      {"wide.jpg", "jpegsave", 2000, 1000, 512, 256},
      {"small.JPEG", "jpegsave", 300, 200, 300, 200},
      {"line.png", "pngsave", 10000, 1, 512, 1},
      {"tall.webp", "webpsave", 400, 1200, 171, 512},
      {"anim.gif", "gifsave", 600, 300, 512, 256},
  };
  const Rgb red{220, 30, 30}, blue{20, 40, 230};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = tmp / "in" / c.name;
    save(file, c.saver, halves(c.w, c.h, red, blue));
    auto thumb = cache.generate(file);
    ASSERT_TRUE(thumb.ok()) << thumb.error().full();
    std::string key = ThumbCache::key(file);
    EXPECT_EQ(thumb->path, cache.dir / (key + ".jpg"));
    EXPECT_EQ(thumb->width, c.want_w);
    EXPECT_EQ(thumb->height, c.want_h);
    RgbImage written = decode(thumb->path);
    EXPECT_EQ(written.width, c.want_w);
    EXPECT_EQ(written.height, c.want_h);
    EXPECT_EQ(read_file(cache.dir / (key + ".json")), *thumbs::record_json(*thumb));
    // The lookup has to give back from disk the same values that generate returned.
    EXPECT_EQ(cache.lookup(file), *thumb);
    if (c.h > 1) {
      ASSERT_GE(thumb->palette.size(), 2u);
      // The mean lies halfway between the two colours: red (220 + 20) / 2 = 120 and blue (30 +
      // 230) / 2 = 130. The tolerance of 12 leaves room for JPEG loss and scaling.
      EXPECT_NEAR(thumb->mean.r, (red.r + blue.r) / 2, 12);
      EXPECT_NEAR(thumb->mean.b, (red.b + blue.b) / 2, 12);
    }
  }
}

TEST_F(ThumbGenerate, TransparentAreasKeepTheirStoredColour) {
  // Fully transparent pixels stored as pure green.
  std::vector<uint8_t> rgba;
  // Alpha is 0 throughout. Blending onto a background would replace the green, so the exact mean
  // below shows that the alpha is dropped and not applied.
  for (int i = 0; i < 1200 * 600; ++i) rgba.insert(rgba.end(), {0, 255, 0, 0});
  fs::path file = tmp / "clear.png";
  ASSERT_TRUE(thumbs::detail::save_pixels(file, "pngsave", 1200, 600, 4, rgba).ok());
  auto thumb = cache.generate(file);
  ASSERT_TRUE(thumb.ok()) << thumb.error().full();
  EXPECT_EQ(thumb->width, 512u);
  EXPECT_EQ(thumb->mean, (Rgb{0, 255, 0}));
  EXPECT_EQ(thumb->palette, std::vector<Rgb>{(Rgb{0, 255, 0})});
}

TEST_F(ThumbGenerate, DecodeLimitIsCheckedFromTheHeader) {
  fs::path file = tmp / "bomb.png";
  write_file(file, png_bomb(16000, 16000));  // 16000 × 16000 × 4 bytes: about 1 GiB
  // The file has no pixel data, so an error about its size can only come from the header's claim.
  auto direct = thumbs::detail::decode_picture(file, 512);
  ASSERT_FALSE(direct.ok());
  EXPECT_NE(direct.error().full().find("too large to decode"), std::string::npos)
      << direct.error().full();

  // Through generate, a refused decode moves on to the thumbnailers. None is installed, so the
  // final error names that step and not the size.
  auto thumb = cache.generate(file);
  ASSERT_FALSE(thumb.ok());
  EXPECT_EQ(thumb.error().full(),
            "no preview for " + file.string() + ": no thumbnailer for image/png");
}

TEST_F(ThumbGenerate, FilesNotDecodedHereGoToTheThumbnailers) {
  write_file(tmp / "corrupt.jpg", "\xff\xd8\xff this is no jpeg");
  write_file(tmp / "no-extension", "plain bytes");
  fs::path jpeg_named_png = tmp / "really-a-jpeg.png";
  save(jpeg_named_png, "jpegsave", halves(64, 64, {1, 2, 3}, {4, 5, 6}));
  struct Case {
    fs::path file;
    const char* cause;
  };
  const Case cases[] = {
      {tmp / "corrupt.jpg", "no thumbnailer for image/jpeg"},
      {tmp / "no-extension", "no thumbnailer for application/octet-stream"},
      {jpeg_named_png, "no thumbnailer for image/png"},
      {tmp / "missing.mkv", "no thumbnailer for video/x-matroska"},
  };
  for (const auto& c : cases) {
    auto thumb = cache.generate(c.file);
    ASSERT_FALSE(thumb.ok()) << c.file;
    EXPECT_EQ(thumb.error().message(), "no preview for " + c.file.string());
    EXPECT_EQ(thumb.error().full(), "no preview for " + c.file.string() + ": " + c.cause);
    // A failure leaves no record that a later lookup could take for a result.
    EXPECT_FALSE(fs::exists(cache.dir / (ThumbCache::key(c.file) + ".json")));
  }
}

// A stop (an add stopped at a quit) ends a picture's decode part-way, and what is stopped is
// neither written nor handed to the thumbnailers.
TEST_F(ThumbGenerate, AStopEndsTheDecodeAndNothingIsWritten) {
  fs::path file = tmp / "large.png";
  save(file, "pngsave", halves(3000, 2000, {10, 20, 30}, {200, 100, 50}));
  install_thumbnailer("standin", "image/png", "cp '" + file.string() + "' \"$6\"");
  std::atomic<bool> stop{false};
  // The same decode works while the flag is clear, so the failure that follows is due to the stop
  // alone.
  EXPECT_TRUE(thumbs::detail::decode_picture(file, 512, &stop).ok());
  stop = true;
  EXPECT_FALSE(thumbs::detail::decode_picture(file, 512, &stop).ok());
  auto thumb = cache.generate(file, &stop);
  ASSERT_FALSE(thumb.ok());
  // The error code sets a stop apart from a file that has no preview.
  EXPECT_EQ(thumb.error().code(), ECANCELED) << thumb.error().full();
  EXPECT_FALSE(fs::exists(tmp / "args.txt"));
  EXPECT_FALSE(fs::exists(cache.dir / (ThumbCache::key(file) + ".json")));
  EXPECT_FALSE(fs::exists(cache.dir / (ThumbCache::key(file) + ".jpg")));
}

// A thumbnail, its record and a preview each take their names by a rename once whole: none is
// created or written in place, where a kill would leave it cut short, and no temporary stays.
TEST_F(ThumbGenerate, FilesTakeTheirNamesOnlyWhenWhole) {
  fs::path file = tmp / "photo.png";
  save(file, "pngsave", halves(2000, 1000, {10, 20, 30}, {200, 100, 50}));
  // The folder has to exist before it can be watched, and the watch has to begin before the first
  // file is made.
  fs::create_directories(cache.dir);
  FolderWatch watch(cache.dir);
  ASSERT_TRUE(cache.generate(file).ok());
  ASSERT_TRUE(cache.generate_preview(file).ok());

  const std::string key = ThumbCache::key(file);
  const std::set<std::string> names = {key + ".jpg", key + ".json", key + "-preview.jpg"};
  const auto arrivals = watch.arrivals();
  for (const std::string& name : names) {
    ASSERT_TRUE(arrivals.contains(name)) << name;
    // The set must hold "renamed" and nothing else. Creating or writing the file under its final
    // name would add a second word.
    EXPECT_EQ(arrivals.at(name), std::set<std::string>{"renamed"}) << name;
  }
  // The folder holds just the three finished files, so the temporaries are gone too.
  EXPECT_EQ(names_in(cache.dir), names);
  EXPECT_TRUE(cache.lookup(file));
}

// The cache folder holds whatever other programs, a sync tool or a person put there: an entry that
// is not a regular file of the cache's own is passed over without waiting on it (the lookups run
// on the window's thread), and made again over it; what it names outside the cache is left alone.
TEST_F(ThumbGenerate, WhatOthersPutInTheCacheIsPassedOverAndMadeAgain) {
  // Each case makes a whole entry, spoils one part of it, looks it up, and then makes it again.
  // The files under "theirs" stand for what links and records may point to, and they are checked
  // after every case.
  fs::path file = tmp / "photo.png";
  save(file, "pngsave", halves(64, 32, {10, 20, 30}, {200, 100, 50}));
  const std::string key = ThumbCache::key(file);
  const fs::path record = cache.dir / (key + ".json");
  const fs::path thumbnail = cache.dir / (key + ".jpg");
  const fs::path preview = cache.dir / (key + "-preview.jpg");
  const fs::path theirs = tmp / "theirs";
  const fs::path their_fifo = theirs / "fifo";
  const fs::path their_picture = theirs / "picture.jpg";
  const fs::path their_record = theirs / "record.json";
  fs::create_directories(theirs);
  ASSERT_EQ(::mkfifo(their_fifo.c_str(), 0600), 0);
  save(their_picture, "jpegsave", halves(8, 8, {1, 2, 3}, {4, 5, 6}));
  const std::string their_bytes = read_file(their_picture);
  // A record as this cache writes it, of the thumbnail at `path`.
  auto record_of = [&](const fs::path& path) {
    return *thumbs::record_json(thumbs::Thumb{path, 64, 32, {{10, 20, 30}}, {10, 20, 30}});
  };
  // This record is valid and names the cache's own thumbnail. In the link case the only thing
  // wrong is that the record lies outside the cache.
  write_file(their_record, record_of(thumbnail));
  auto fifo_at = [](const fs::path& path) {
    // The old file has to go first, because mkfifo fails on a name that exists.
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  auto link_at = [](const fs::path& path, const fs::path& target) {
    fs::remove(path);
    fs::create_symlink(target, path);
  };

  struct Case {
    const char* what;
    std::function<void()> put;  // into a whole cache entry
    bool name_taken = false;    // a folder: nothing is made over it
  };
  const Case cases[] = {
      {"a FIFO as the record", [&] { fifo_at(record); }},
      {"a FIFO as the thumbnail", [&] { fifo_at(thumbnail); }},
      {"a FIFO as the preview", [&] { fifo_at(preview); }},
      {"a record naming a FIFO", [&] { write_file(record, record_of(their_fifo)); }},
      {"a record naming a device", [&] { write_file(record, record_of("/dev/zero")); }},
      {"a record naming a picture outside the cache",
       [&] { write_file(record, record_of(their_picture)); }},
      {"the record as a link out", [&] { link_at(record, their_record); }},
      {"the thumbnail as a link out", [&] { link_at(thumbnail, their_picture); }},
      {"the preview as a link out", [&] { link_at(preview, their_picture); }},
      {"a folder as the record",
       [&] {
         fs::remove(record);
         // The folder is given contents because an empty one could be removed like a file, while a
         // folder with something in it resists both a plain remove and a rename over it.
         fs::create_directories(record / "inside");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh entry for each case keeps one kind of damage from hiding another.
    fs::remove_all(cache.dir);
    ASSERT_TRUE(cache.generate(file).ok());
    ASSERT_TRUE(cache.generate_preview(file).ok());
    c.put();

    std::optional<thumbs::Thumb> found;
    std::optional<fs::path> found_preview;
    // Opening a FIFO for reading blocks until a writer comes. The lookups therefore run in a
    // helper that is also handed a way to release the cache's three names, so a failure need not
    // hang the test run.
    EXPECT_TRUE(test_support::returns_without_waiting(
        [&] {
          found = cache.lookup(file);
          found_preview = cache.lookup_preview(file);
        },
        [&] {
          test_support::release_fifos({record, thumbnail, preview});
        }));
    // A case spoils the thumbnail's side or the preview, so one of the two lookups may still
    // succeed. With a FIFO as the preview, for example, the thumbnail is intact; what must not
    // happen is that both are accepted.
    EXPECT_FALSE(found && found_preview) << "the entry is taken as it is";

    if (!c.name_taken) {
      auto made = cache.generate(file);
      ASSERT_TRUE(made.ok()) << made.error().full();
      auto made_preview = cache.generate_preview(file);
      ASSERT_TRUE(made_preview.ok()) << made_preview.error().full();
      EXPECT_EQ(cache.lookup(file), *made);
      EXPECT_EQ(cache.lookup_preview(file), *made_preview);
      // symlink_status does not follow links, so a link left in place would show up here even if
      // it led to a regular file.
      for (const fs::path& entry : {record, thumbnail, preview})
        EXPECT_EQ(fs::symlink_status(entry).type(), fs::file_type::regular) << entry;
    }
    // Unchanged bytes show that making the entry again replaced the link itself and did not write
    // through it.
    EXPECT_EQ(read_file(their_picture), their_bytes);
    EXPECT_EQ(read_file(their_record), record_of(thumbnail));
    EXPECT_EQ(fs::symlink_status(their_fifo).type(), fs::file_type::fifo);
  }
}

// A thumbnail cut short (a full disk, a name that cannot be taken) leaves no file under its
// names and no temporary one: the lookup finds nothing and the next pass makes it again.
TEST_F(ThumbGenerate, AWriteCutShortLeavesNothing) {
  // Each case blocks a different step: writing the data, naming the thumbnail, or naming the
  // record.
  fs::path file = tmp / "photo.png";
  save(file, "pngsave", halves(2000, 1000, {10, 20, 30}, {200, 100, 50}));
  const std::string key = ThumbCache::key(file);
  struct Case {
    const char* what;
    std::string blocked;  // a folder in this file's place
    rlim_t size_limit;    // 0: none
  };
  const Case cases[] = {
      {"the disk fills up while the thumbnail is written", "", 256},
      {"the thumbnail's name is taken", key + ".jpg", 0},
      {"the record's name is taken", key + ".json", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(cache.dir);
    // The folder is made in advance so that the blocking folder can be placed in it and its
    // contents can be listed even when generate fails early.
    fs::create_directories(cache.dir);
    std::set<std::string> left;
    if (!c.blocked.empty()) {
      // A folder that holds something cannot be replaced by a rename, so the final step fails.
      fs::create_directories(cache.dir / c.blocked / "inside");
      left.insert(c.blocked);
    }
    {
      // The limit lives only in this block and is lifted before the checks below.
      std::optional<test_support::FileSizeLimit> limit;
      if (c.size_limit) limit.emplace(c.size_limit);
      EXPECT_FALSE(cache.generate(file).ok());
    }
    // Only the blocking folder may remain. With the record's name taken, this also requires that
    // the thumbnail already made is removed again.
    EXPECT_EQ(names_in(cache.dir), left);
    EXPECT_FALSE(cache.lookup(file));
  }
}

TEST_F(ThumbGenerate, ThumbnailerOutputBecomesTheThumbnail) {
  fs::path frame = tmp / "frame.png";
  // A plain colour with twice the width of its height: the 800 × 400 frame must come out as 512 ×
  // 256 with the same mean.
  save(frame, "pngsave", halves(800, 400, {250, 250, 250}, {250, 250, 250}));
  install_thumbnailer("standin", "video/mp4", "cp '" + frame.string() + "' \"$6\"");
  // The space, the apostrophe and the # test both uses of the name: it must reach the script as
  // one unchanged argument, and appear in the URI as %20, %27 and %23.
  fs::path clip = tmp / "my clip's #1.mp4";
  write_file(clip, "not really a video");

  auto thumb = cache.generate(clip);
  ASSERT_TRUE(thumb.ok()) << thumb.error().full();
  EXPECT_EQ(thumb->width, 512u);
  EXPECT_EQ(thumb->height, 256u);
  EXPECT_EQ(thumb->mean, (Rgb{250, 250, 250}));
  fs::path out = thumbnailer_folder(clip) / "thumbnail.png";
  EXPECT_TRUE(out.parent_path().filename().string().starts_with("thumbnailer-"));
  // The script logs one argument per line, so a name split at its space would show as an extra
  // line.
  EXPECT_EQ(read_file(tmp / "args.txt"), "-s\n512\n-i\n" + clip.string() + "\n-o\n" + out.string() +
                                             "\n-u\nfile://" + tmp.path().string() +
                                             "/my%20clip%27s%20%231.mp4\n");
  EXPECT_FALSE(fs::exists(thumbnailer_folder(clip))) << "output folder removed";
  EXPECT_EQ(cache.lookup(clip), *thumb);
}

// The cause names the program, its exit status when that is not zero, and the last line it wrote
// to its error output. "first line" is therefore missing from the expected text.
TEST_F(ThumbGenerate, FailedThumbnailerNamesWhatFailed) {
  struct Case {
    const char* body;
    const char* cause;
  };
  // The third script writes a file beside the requested output. Success needs the exact output
  // path, so it fails just as the one that writes nothing does.
  const Case cases[] = {
      {"echo 'first line' >&2; echo 'cannot read clip' >&2; exit 3",
       "standin produced no thumbnail (exit status 3): cannot read clip"},
      {"exit 0", "standin produced no thumbnail"},
      {"echo x > \"$6.jpg\"; exit 0", "standin produced no thumbnail"},
  };
  fs::path clip = tmp / "clip.mp4";
  write_file(clip, "video bytes");
  for (const auto& c : cases) {
    install_thumbnailer("standin", "video/mp4", c.body);
    auto thumb = cache.generate(clip);
    ASSERT_FALSE(thumb.ok());
    EXPECT_EQ(thumb.error().full(), "no preview for " + clip.string() + ": " + c.cause);
    // The output folder is removed after a failure as well as after a success.
    EXPECT_FALSE(fs::exists(thumbnailer_folder(clip)));
  }
}

TEST_F(ThumbGenerate, ThumbnailerEntriesByFolderAndName) {
  fs::path user = tmp / "user", system = tmp / "system";
  write_file(
      user / "thumbnailers" / "b.thumbnailer",
      "[Thumbnailer Entry]\nTryExec=/nonexistent/tool\nExec=/bin/true %i\nMimeType=video/mp4;\n");
  write_file(user / "thumbnailers" / "c.thumbnailer",
             "[Thumbnailer Entry]\nExec=/bin/echo user %o\nMimeType=video/webm;VIDEO/MP4\n");
  write_file(system / "thumbnailers" / "a.thumbnailer",
             "[Thumbnailer Entry]\nExec=/bin/echo system\nMimeType=video/mp4;\n");
  write_file(system / "thumbnailers" / "c.thumbnailer",
             "[Thumbnailer Entry]\nExec=/bin/echo hidden\nMimeType=image/png;\n");

  // The user folder is searched first. There b is passed over because its TryExec program does not
  // exist, and c matches although it spells the type in capitals and lacks the closing semicolon.
  // The system's a comes earlier by name but later by folder.
  auto found = thumbs::detail::find_thumbnailer("video/mp4", {user, system});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->entry, user / "thumbnailers" / "c.thumbnailer");
  EXPECT_EQ(found->program, "/bin/echo");
  // The system's c does offer image/png, but the user's c, which does not, stands in its place.
  EXPECT_FALSE(thumbs::detail::find_thumbnailer("image/png", {user, system}))
      << "a user entry hides the system entry of the same name";
  EXPECT_EQ(thumbs::detail::find_thumbnailer("video/mp4", {system})->entry,
            system / "thumbnailers" / "a.thumbnailer");
}

TEST(ThumbExec, SplitsAndFillsTheExecLine) {
  // Covers repeated spaces, quoted arguments and escaped quotes and backslashes. Splitting leaves
  // the % codes alone, including %%, for the next step to fill in.
  auto args = thumbs::detail::split_exec(R"(tool  -s %s "%i" "a \"b\" \\c" x%%y %o %k)");
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{"tool", "-s", "%s", "%i", R"(a "b" \c)", "x%%y", "%o",
                                             "%k"}));
  // Filling leaves out the program name and turns %% into a single %. The %k code becomes an empty
  // argument, and the input path stays one argument in spite of its space.
  EXPECT_EQ(thumbs::detail::fill_exec(*args, "/in put.mp4", "/out/t.png", 512),
            (std::vector<std::string>{"-s", "512", "/in put.mp4", R"(a "b" \c)", "x%y",
                                      "/out/t.png", ""}));
  // A quote that is not closed makes the whole line invalid; no partial list is returned.
  EXPECT_FALSE(thumbs::detail::split_exec(R"(tool "unclosed)"));
}

// No thumbnailer is installed here, so success means that the picture library drew the document
// itself. 100000 × 50000 scales to 512 × 256.
TEST_F(ThumbGenerate, DocumentsUseThePictureLibraryFirst) {
  // Drawn at the thumbnail's size: at its own size it would take 20 GB.
  fs::path svg = tmp / "shape.svg";
  write_file(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="50000">)"
                  R"(<rect width="100000" height="50000" fill="#0000ff"/></svg>)");
  auto thumb = cache.generate(svg);
  ASSERT_TRUE(thumb.ok()) << thumb.error().full();
  EXPECT_EQ(thumb->width, 512u);
  EXPECT_EQ(thumb->height, 256u);
  EXPECT_EQ(thumb->palette.front(), (Rgb{0, 0, 255}));
}

// What a run that was killed while writing left goes when the cache is opened again (a
// thumbnailer's folder with what it holds, and those of earlier versions, "ql-{key}"); a
// running writer's temporaries stay.
TEST_F(ThumbGenerate, PreviewIsMadeOnceAndLeftoversGoWhenTheCacheOpens) {
  fs::path file = tmp / "big.png";
  save(file, "pngsave", halves(2000, 1000, {10, 10, 10}, {240, 240, 240}));
  std::string key = ThumbCache::key(file);
  fs::create_directories(cache.dir);
  // Temporary names carry the id of the process that writes them. An id whose process has ended
  // marks a leftover, while the test's own id marks a writer that is still running.
  const pid_t ended = test_support::ended_process_id();
  ASSERT_GT(ended, 0);
  const std::vector<fs::path> leftovers = {
      util::temporary_path(cache.dir / (key + "-preview.jpg"), ended),
      util::temporary_path(cache.dir / (key + ".jpg"), ended),
      thumbs::detail::thumbnailer_folder(cache.dir, key, ended) / "thumbnail.png",
      cache.dir / ("ql-" + key) / "thumbnail.png"};
  for (const fs::path& leftover : leftovers) write_file(leftover, "left over from a killed run");
  const std::vector<fs::path> running = {
      util::temporary_path(cache.dir / "other.json", ::getpid()),
      thumbs::detail::thumbnailer_folder(cache.dir, "other", ::getpid()) / "thumbnail.png"};
  for (const fs::path& file_of_a_run : running) write_file(file_of_a_run, "being written");
  // A folder counts as one leftover together with what it holds, so the four paths give a count of
  // four.
  EXPECT_EQ(cache.remove_leftovers(), leftovers.size());
  // The listing shows the folder's direct entries, so the running thumbnailer appears by its
  // folder's name and its output is checked separately below.
  EXPECT_EQ(names_in(cache.dir),
            (std::set<std::string>{running[0].filename().string(),
                                   running[1].parent_path().filename().string()}));
  EXPECT_TRUE(fs::exists(running[1]));
  // Cleared by hand, since the cache rightly leaves a running process's files alone.
  fs::remove(running[0]);
  fs::remove_all(running[1].parent_path());

  auto preview = cache.generate_preview(file);
  ASSERT_TRUE(preview.ok()) << preview.error().full();
  EXPECT_EQ(*preview, cache.dir / (key + "-preview.jpg"));
  RgbImage written = decode(*preview);
  // The longer side is brought down to 1600, so 2000 × 1000 becomes 1600 × 800.
  EXPECT_EQ(written.width, 1600u);
  EXPECT_EQ(written.height, 800u);
  EXPECT_EQ(cache.lookup_preview(file), *preview);

  // An existing preview is returned as it is.
  write_file(*preview, "kept");
  // "kept" is not a picture, so getting it back unchanged shows that an existing file is neither
  // decoded nor made again.
  EXPECT_EQ(*cache.generate_preview(file), *preview);
  EXPECT_EQ(read_file(*preview), "kept");
}

TEST_F(ThumbGenerate, SmallPreviewIsNotEnlargedAndFailureLeavesNothing) {
  fs::path small = tmp / "small.webp";
  save(small, "webpsave", halves(640, 480, {90, 20, 20}, {20, 90, 20}));
  auto preview = cache.generate_preview(small);
  ASSERT_TRUE(preview.ok()) << preview.error().full();
  // 640 × 480 already fits within the preview's 1600, so it keeps its size.
  EXPECT_EQ(decode(*preview).width, 640u);

  fs::path corrupt = tmp / "corrupt.jpg";
  write_file(corrupt, "\xff\xd8\xff not a jpeg");
  auto failed = cache.generate_preview(corrupt);
  ASSERT_FALSE(failed.ok());
  // A preview that cannot be decoded reports the decode itself, unlike generate, which goes on to
  // the thumbnailers and reports "no preview for".
  EXPECT_EQ(failed.error().message(), "decode " + corrupt.string());
  // The first preview is the only file in the cache: the failed one left neither a result nor a
  // temporary.
  EXPECT_EQ(names_in(cache.dir), std::set<std::string>{ThumbCache::key(small) + "-preview.jpg"});
}

}  // namespace
