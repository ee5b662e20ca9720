// A file's size in words, as every area shows it (the info panel's details, and any list that
// shows sizes): whole bytes, then kilobytes and megabytes of 1024.
#pragma once

#include <cstdint>
#include <string>

namespace core {

// "1023 B", "2 KB" (whole kilobytes, rounded), "5.5 MB" (one decimal).
std::string size_text(uint64_t bytes);

}  // namespace core
