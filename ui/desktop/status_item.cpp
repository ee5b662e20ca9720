/*
 * Keeps the tray icon with its menu and passes the chosen rows to a channel. One table of rows
 * supplies the menu's titles and the choice each row sends; a click goes from the action through
 * pick_status_row to pick_status_choice and the current sender. The state is one process-wide
 * object whose mutex is held only to read or swap its fields, while Qt calls and channel sends
 * happen outside it.
 */
#include "ui/desktop/status_item.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "ui/core/app_name.h"
#include "ui/desktop/app_icon.h"
#include "ui/desktop/hotkeys.h"
#include "ui/desktop/x11.h"

namespace desktop {

namespace {

// The index of the empty title in rows(); the two have to change together.
constexpr int kSeparatorRow = 4;

struct Row {
  std::string title;  // empty: the separator
  // The separator takes a position but no choice, so positions and choices part after it: position
  // 5 sends 4 and position 6 sends 5.
  StatusChoice choice;
};

const std::array<Row, 7>& rows() {
  static const std::array<Row, 7> list = {{
      {std::string("Open ") + core::kDisplayName, 0},
      {"Launcher  " + keys_text(kLauncherKeys), 1},
      {"Show the Shelf  " + keys_text(kShelfKeys), 2},
      {"Capture Screenshot", 3},
      {"", 0},
      {"Settings\u2026", 4},
      {std::string("Quit ") + core::kDisplayName, 5},
  }};
  return list;
}

struct StatusItem {
  std::mutex mutex;
  // Empty until status_item_events is first called; choices made before that are dropped.
  std::optional<channel::Sender<StatusChoice>> sender;
  // What was last asked for, which can be true while `icon` is null because the desktop has no
  // tray.
  bool shown = false;
  std::unique_ptr<QSystemTrayIcon> icon;
  std::unique_ptr<QMenu> menu;
};

StatusItem& status_item() {
  static StatusItem item;
  return item;
}

}  // namespace

channel::Receiver<StatusChoice> status_item_events() {
  auto [sender, receiver] = channel::unbounded<StatusChoice>();
  std::optional<channel::Sender<StatusChoice>> previous;
  {
    std::lock_guard lock(status_item().mutex);
    previous = std::move(status_item().sender);
    status_item().sender = std::move(sender);
  }
  // There is one receiver at a time: a new call closes the channel of the one before it, after the
  // lock is released.
  if (previous) previous->close();
  return receiver;
}

bool pick_status_choice(StatusChoice choice) {
  std::optional<channel::Sender<StatusChoice>> sender;
  {
    std::lock_guard lock(status_item().mutex);
    // The sender is copied so that the send runs without the lock.
    sender = status_item().sender;
  }
  if (!sender) return false;
  sender->send(choice);
  return true;
}

bool pick_status_row(int position) {
  if (position < 0 || position >= static_cast<int>(rows().size()) || position == kSeparatorRow) {
    return false;
  }
  return pick_status_choice(rows()[static_cast<size_t>(position)].choice);
}

std::vector<std::string> status_menu_titles() {
  std::vector<std::string> out;
  for (const Row& row : rows()) out.push_back(row.title);
  return out;
}

QMenu* make_status_menu() {
  auto* menu = new QMenu(QString::fromLatin1(core::kDisplayName));
  for (size_t i = 0; i < rows().size(); ++i) {
    if (rows()[i].title.empty()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(rows()[i].title));
    // The action carries its position in rows(), separator included, which is also what its click
    // handler passes on.
    action->setData(static_cast<int>(i));
    QObject::connect(action, &QAction::triggered, [i] { pick_status_row(static_cast<int>(i)); });
  }
  return menu;
}

bool status_item_available() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void show_status_item(bool shown) {
  // These take the objects out of the shared state, so that they are hidden and destroyed after
  // the lock is released.
  std::unique_ptr<QSystemTrayIcon> removed;
  std::unique_ptr<QMenu> removed_menu;
  {
    std::lock_guard lock(status_item().mutex);
    // Recorded before the tray is checked, so the wish stands even when no icon can be made; a
    // later call with true tries again.
    status_item().shown = shown;
    if (!shown) {
      removed = std::move(status_item().icon);
      removed_menu = std::move(status_item().menu);
    } else if (status_item().icon) {
      // An icon already exists, so a repeated request does not build a second one.
      return;
    }
  }
  if (!shown) {
    if (removed) removed->hide();
    return;
  }
  if (!status_item_available()) {
    desktop::log_unavailable_once("status item: no tray host on this desktop; skipped");
    return;
  }
  auto menu = std::unique_ptr<QMenu>(make_status_menu());
  auto icon = std::make_unique<QSystemTrayIcon>(app_icon::icon());
  icon->setToolTip(QString::fromLatin1(core::kDisplayName));
  icon->setContextMenu(menu.get());
  // A plain click opens the menu too, as the secondary click does.
  QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                   [menu = menu.get()](QSystemTrayIcon::ActivationReason reason) {
                     // The handler holds a plain pointer to the menu, so menu and icon are stored
                     // together and removed together.
                     if (reason == QSystemTrayIcon::Trigger) menu->popup(QCursor::pos());
                   });
  icon->show();
  std::lock_guard lock(status_item().mutex);
  status_item().menu = std::move(menu);
  status_item().icon = std::move(icon);
}

bool status_item_shown() {
  std::lock_guard lock(status_item().mutex);
  return status_item().shown;
}

bool status_item_on_tray() {
  std::lock_guard lock(status_item().mutex);
  // Tells whether an icon was really made, unlike `shown`; join_session relies on this when the
  // last window closes.
  return status_item().icon != nullptr;
}

}  // namespace desktop
