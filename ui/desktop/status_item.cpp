#include "ui/desktop/status_item.h"

#include <mutex>
#include <optional>

namespace macos {

namespace {

struct StatusItem {
  std::mutex mutex;
  std::optional<channel::Sender<StatusChoice>> sender;
  bool shown = false;
};

StatusItem& status_item() {
  static StatusItem item;
  return item;
}

}  // namespace

channel::Receiver<StatusChoice> status_item_events() {
  auto [sender, receiver] = channel::unbounded<StatusChoice>();
  std::lock_guard lock(status_item().mutex);
  if (status_item().sender) status_item().sender->close();
  status_item().sender = std::move(sender);
  return receiver;
}

bool pick_status_choice(StatusChoice choice) {
  std::lock_guard lock(status_item().mutex);
  if (!status_item().sender) return false;
  status_item().sender->send(choice);
  return true;
}

void show_status_item(bool shown) {
  std::lock_guard lock(status_item().mutex);
  status_item().shown = shown;
}

bool status_item_shown() {
  std::lock_guard lock(status_item().mutex);
  return status_item().shown;
}

}  // namespace macos
