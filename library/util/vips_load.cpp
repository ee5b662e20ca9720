// Loads libvips for the stubs of vips_stubs.S, the first time one of them is called.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* kLibrary = "libvips.so.42";

struct Slot {
  void** slot;       // where the stub jumps through
  const char* name;  // the function's symbol
};

[[noreturn]] void cannot_load(const char* what, const char* detail) {
  // A call into libvips that cannot be answered: the program cannot go on.
  std::fprintf(stderr, "velloran: %s: %s\n", what, detail ? detail : "");
  std::abort();
}

}  // namespace

extern "C" {

extern const Slot vl_vips_table[];
extern const Slot vl_vips_table_end[];

// Called by a stub before its first jump; the stubs keep the caller's arguments meanwhile.
void vl_vips_bind() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Global, for the format modules libvips loads in turn.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (!library) cannot_load("cannot load the picture library", dlerror());
    for (const Slot* entry = vl_vips_table; entry != vl_vips_table_end; ++entry) {
      void* function = dlsym(library, entry->name);
      if (!function) cannot_load("the picture library lacks", entry->name);
      std::atomic_ref<void*>(*entry->slot).store(function, std::memory_order_release);
    }
  });
}

}  // extern "C"
