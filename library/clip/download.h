// One model file's web exchange for the installer: a GET streamed into the partial file through
// one 64 KiB buffer, resumed with a Range request, plus a HEAD that learns a file's size. Sizes
// are bytes; the caller owns the partial file and decides what to do with each outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "library/clip/detail.h"
#include "library/util/error.h"

namespace clip::detail {

// The bounds of every exchange of one install.
struct ExchangeSettings {
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds read_timeout{60'000};  // nothing received for this long fails
  bool allow_http = false;                         // tests: plain http (to 127.0.0.1)
  std::stop_token stop;
};

// The bytes per piece: at most this many are written, counted and reported at a time.
inline constexpr size_t kPieceBytes = 65536;

struct FetchTarget {
  std::string address;
  std::filesystem::path partial;
  uint64_t have = 0;                 // bytes already in the partial file; asked for the rest
  std::optional<uint64_t> expected;  // the exact size, when known in advance
  uint64_t max_size = 0;             // refused beyond this when no size is known
  Sha256* digest = nullptr;  // when set: fed the kept bytes of the partial file and every piece
  // Called after every piece with the bytes now in the partial file and the file's whole size
  // when the server announced it.
  std::function<void(uint64_t written, std::optional<uint64_t> size)> on_piece;
};

struct FetchOutcome {
  enum class Kind {
    Body,          // the body went into the partial file (status 200, or 206 from `have`)
    RangeRefused,  // the server cannot continue from `have`: start the file over
    AlreadyWhole,  // the server says the partial file already holds the whole file
  };
  Kind kind = Kind::Body;
  uint64_t written = 0;          // bytes in the partial file afterwards
  std::optional<uint64_t> size;  // the whole file's size as the server announced it
};

// GETs `target.address`, with "Range: bytes={have}-" when `have` is above 0. A 206 answer whose
// Content-Range starts at `have` is appended; a 200 answer truncates the partial file first (only
// once its body begins); a 206 from elsewhere or a 416 gives RangeRefused (or AlreadyWhole when
// the 416 names `have` as the size). Errors: the server's status of 400 or more (the status is
// the error's code), an announced size other than the expected one (before the partial file is
// opened), a body longer than the file ("got {} of {} bytes"), a transport, read or write
// failure, and "cancelled" on a stop request. The bytes written before a failure stay in the
// partial file; the file is synced before a Body outcome is returned.
util::Result<FetchOutcome> fetch_to_file(const FetchTarget& target,
                                         const ExchangeSettings& settings);

// What a HEAD request for a file answers (after redirects): its status, and the size it
// announces when the status is a success and a length is given.
struct Probe {
  long status = 0;
  std::optional<uint64_t> size;
};
// An error only for a transport failure.
util::Result<Probe> probe(const std::string& address, const ExchangeSettings& settings);

}  // namespace clip::detail
