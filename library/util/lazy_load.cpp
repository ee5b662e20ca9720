// Loads libvips, Tesseract, libcurl or a GLib library for the stubs of lazy_stubs.S, the first time one of its stubs is
// called.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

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
extern "C" {

extern const Slot vl_vips_table[];
extern const Slot vl_vips_table_end[];
extern const Slot vl_tesseract_table[];
extern const Slot vl_tesseract_table_end[];
extern const Slot vl_curl_table[];
extern const Slot vl_curl_table_end[];
extern const Slot vl_gobject_table[];
extern const Slot vl_gobject_table_end[];
extern const Slot vl_gio_table[];
extern const Slot vl_gio_table_end[];
extern const Slot vl_secret_table[];
extern const Slot vl_secret_table_end[];

void vl_bind_vips() {
  static std::once_flag once;
  std::call_once(once, [] { bind("libvips.so.42", vl_vips_table, vl_vips_table_end); });
}

// Tesseract brings Leptonica, its picture layer, whose functions are in the same table.
void vl_bind_tesseract() {
  static std::once_flag once;
  std::call_once(once,
                 [] { bind("libtesseract.so.5", vl_tesseract_table, vl_tesseract_table_end); });
}

// libcurl brings its TLS, HTTP/2, Kerberos and LDAP libraries, whose start-up code alone costs
// a start about a third of its time before `main`: none of them is needed before the first
// page or download.
void vl_bind_curl() {
  static std::once_flag once;
  std::call_once(once, [] { bind("libcurl.so.4", vl_curl_table, vl_curl_table_end); });
}

// GLib itself comes with Qt; its object library (pictures' handles), its input and output
// library and libsecret (the keyring) bring eight more.
void vl_bind_gobject() {
  static std::once_flag once;
  std::call_once(once,
                 [] { bind("libgobject-2.0.so.0", vl_gobject_table, vl_gobject_table_end); });
}

void vl_bind_gio() {
  static std::once_flag once;
  std::call_once(once, [] { bind("libgio-2.0.so.0", vl_gio_table, vl_gio_table_end); });
}

void vl_bind_secret() {
  static std::once_flag once;
  std::call_once(once, [] { bind("libsecret-1.so.0", vl_secret_table, vl_secret_table_end); });
}

}  // extern "C"
