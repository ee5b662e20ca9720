// Another program for the X11 tests that drags as browsers built on other toolkits do: plain
// Xlib speaking the XDND protocol itself, so that it can offer types (such as Mozilla's
// "text/x-moz-url") that a Qt drag source would convert. Usage:
//   xdnd_source WINDOW X Y type=data...
// It enters the X window WINDOW (an id, decimal or 0x hex) at the screen point (X, Y), drops
// there and serves the target's data requests until the target reports the drop finished. Data
// as "type=text" (UTF-8) or "type=utf16le:text" (UTF-16LE without a byte-order mark, as Firefox
// sends links). It prints "finished copy" (the target took the drop), "finished none" (it
// refused it), "refused" (it refused the point) or "timeout", and exits.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// How long the target may take to answer one step.
constexpr int kAnswerMs = 8000;
constexpr int kXdndVersion = 5;

std::string encode(const std::string& value) {
  const std::string prefix = "utf16le:";
  if (value.rfind(prefix, 0) != 0) return value;
  std::string out;
  // The test's texts are ASCII or two-byte UTF-8 (Latin-1 range) sequences.
  const std::string text = value.substr(prefix.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    unsigned unit = c;
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      unit = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
    }
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

class Source {
 public:
  explicit Source(Display* d) : d_(d) {
    window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
  }

  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(window_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d_, target, False, NoEventMask, &e);
    XFlush(d_);
  }

  // Answers data requests until a client message of `type` arrives; false on timeout.
  bool serve_until(const char* type, XClientMessageEvent* out) {
    const Atom wanted = atom(type);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    for (;;) {
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == SelectionRequest) answer(e.xselectionrequest);
        if (e.type == ClientMessage && e.xclient.message_type == wanted) {
          *out = e.xclient;
          return true;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left.count()));
    }
  }

  void offer(std::vector<std::pair<Atom, std::string>> data) {
    data_ = std::move(data);
    std::vector<long> types;
    for (const auto& entry : data_) types.push_back(static_cast<long>(entry.first));
    XChangeProperty(d_, window_, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(types.data()),
                    static_cast<int>(types.size()));
    XSetSelectionOwner(d_, atom("XdndSelection"), window_, CurrentTime);
  }

  const std::vector<std::pair<Atom, std::string>>& data() const { return data_; }

 private:
  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const Atom property = request.property ? request.property : request.target;
    if (request.target == atom("TARGETS")) {
      std::vector<long> types;
      for (const auto& entry : data_) types.push_back(static_cast<long>(entry.first));
      XChangeProperty(d_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(types.data()),
                      static_cast<int>(types.size()));
      reply.xselection.property = property;
    }
    for (const auto& [type, bytes] : data_) {
      if (type != request.target) continue;
      XChangeProperty(d_, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
      reply.xselection.property = property;
    }
    XSendEvent(d_, request.requestor, False, NoEventMask, &reply);
    XFlush(d_);
  }

  Display* d_;
  Window window_;
  std::vector<std::pair<Atom, std::string>> data_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: xdnd_source WINDOW X Y type=data...\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const auto target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const long x = std::strtol(argv[2], nullptr, 10);
  const long y = std::strtol(argv[3], nullptr, 10);
  Source source(d);
  std::vector<std::pair<Atom, std::string>> data;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    data.emplace_back(source.atom(arg.substr(0, eq).c_str()), encode(arg.substr(eq + 1)));
  }
  source.offer(data);

  const long more_types = data.size() > 3 ? 1 : 0;
  long first[3] = {0, 0, 0};
  for (size_t i = 0; i < data.size() && i < 3; ++i) first[i] = static_cast<long>(data[i].first);
  source.send(target, "XdndEnter", (static_cast<long>(kXdndVersion) << 24) | more_types, first[0],
              first[1], first[2]);
  const long copy = static_cast<long>(source.atom("XdndActionCopy"));
  source.send(target, "XdndPosition", 0, (x << 16) | y, CurrentTime, copy);
  XClientMessageEvent status{};
  if (!source.serve_until("XdndStatus", &status)) {
    std::printf("timeout\n");
    return 1;
  }
  if ((status.data.l[1] & 1) == 0) {
    source.send(target, "XdndLeave", 0, 0, 0, 0);
    std::printf("refused\n");
    return 0;
  }
  source.send(target, "XdndDrop", 0, CurrentTime, 0, 0);
  XClientMessageEvent finished{};
  if (!source.serve_until("XdndFinished", &finished)) {
    std::printf("timeout\n");
    return 1;
  }
  const bool took = (finished.data.l[1] & 1) != 0 && finished.data.l[2] == copy;
  std::printf("finished %s\n", took ? "copy" : "none");
  std::fflush(stdout);
  XCloseDisplay(d);
  return 0;
}
