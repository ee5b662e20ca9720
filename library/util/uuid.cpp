/*
 * Fills 16 bytes from the kernel's random source, stamps the version and variant bits over them,
 * and prints them as hyphenated hex.
 */
#include "library/util/uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

namespace util {

namespace {
void fill_random(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      // The kernel random source is gone; std::random_device is the last resort.
      std::random_device rd;
      for (; got < n; ++got) out[got] = static_cast<uint8_t>(rd());
      return;
    }
    // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped.
    got += static_cast<size_t>(r);
  }
}
}  // namespace

std::string uuid_v4() {
  std::array<uint8_t, 16> b{};
  fill_random(b.data(), b.size());
  // The high four bits of byte 6 hold the version, and the top two bits of byte 8 the variant,
  // binary 10: a random 0xd9 there becomes 0x99.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(hex[b[i] >> 4]);
    s.push_back(hex[b[i] & 0x0f]);
  }
  return s;
}

}  // namespace util
