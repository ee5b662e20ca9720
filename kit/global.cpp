/*
 * Ends the program when a required global is absent, after printing the name of its type to
 * stderr.
 */
#include "kit/global.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace kit {

void Globals::missing(std::type_index type) {
  int status = 0;
  // __cxa_demangle allocates with malloc, hence free as the deleter; if it fails, the raw type
  // name is printed.
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && readable ? readable.get() : type.name();
  std::fprintf(stderr, "kit: the global %s is read before it was set\n", name.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kit
