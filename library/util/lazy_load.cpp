// Loads libvips, Tesseract, libcurl or a GLib library for the stubs of lazy_stubs.S, the first
// time one of its stubs is called. By their SONAMEs (sonames.h).
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "library/util/sonames.h"

namespace {

struct Slot {
  void** slot;       // where the stub jumps through
  const char* name;  // the function's symbol
};

[[noreturn]] void cannot_load(const char* what, const char* detail) {
  // A call into the library that cannot be answered: the program cannot go on.
  std::fprintf(stderr, "velloran: %s: %s\n", what, detail ? detail : "");
  std::abort();
}

// Loads `library` (global, for the modules it loads in turn) and points the slots of
// [first, last) at its functions.
void bind(const char* library, const Slot* first, const Slot* last) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
  if (!handle) cannot_load("cannot load a library", dlerror());
  for (const Slot* entry = first; entry != last; ++entry) {
    void* function = dlsym(handle, entry->name);
    if (!function) cannot_load(library, entry->name);
    std::atomic_ref<void*>(*entry->slot).store(function, std::memory_order_release);
  }
}

}  // namespace

// Called by a stub before its first jump; the stubs keep the caller's arguments meanwhile.
// `vl_bind_<library>` loads `soname` once, whichever of its stubs is called first.
#define VL_LAZY_LIBRARY(library, soname)                                                        \
  extern const Slot vl_##library##_table[];                                                     \
  extern const Slot vl_##library##_table_end[];                                                 \
  void vl_bind_##library() {                                                                    \
    static std::once_flag once;                                                                 \
    std::call_once(once, [] { bind(soname, vl_##library##_table, vl_##library##_table_end); }); \
  }

extern "C" {

VL_LAZY_LIBRARY(vips, util::soname::kVips)
// Tesseract brings Leptonica, its picture layer, whose functions are in the same table.
VL_LAZY_LIBRARY(tesseract, util::soname::kTesseract)
// libcurl brings its TLS, HTTP/2, Kerberos and LDAP libraries, whose start-up code alone costs
// a start about a third of its time before `main`: none of them is needed before the first
// page or download.
VL_LAZY_LIBRARY(curl, util::soname::kCurl)
// GLib itself comes with Qt; its object library (pictures' handles), its input and output
// library and libsecret (the keyring) bring eight more.
VL_LAZY_LIBRARY(gobject, util::soname::kGObject)
VL_LAZY_LIBRARY(gio, util::soname::kGio)
VL_LAZY_LIBRARY(secret, util::soname::kSecret)

}  // extern "C"
