// Random UUID version 4 texts from the system random source.
#pragma once

#include <string>

namespace util {

// 36 lower-case characters with hyphens, e.g. "0f8fad5b-d9cb-469f-a165-70867728950e".
std::string uuid_v4();

}  // namespace util
