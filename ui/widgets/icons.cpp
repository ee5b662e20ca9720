#include "ui/widgets/icons.h"

#include <algorithm>

#include <QDirIterator>
#include <QFile>

// The pictures live in this static library: their resource is registered by hand.
static void init_assets() {
  Q_INIT_RESOURCE(velloran_assets);
}

namespace icons {

namespace {

const QString kRoot = QStringLiteral(":/velloran/");

void ensure_assets() {
  static const bool done = (init_assets(), true);
  (void)done;
}

}  // namespace

Assets::Assets() {
  ensure_assets();
}

std::optional<std::string_view> Assets::load(std::string_view path) const {
  std::string key(path);
  auto it = loaded_.find(key);
  if (it == loaded_.end()) {
    QFile file(kRoot + QString::fromStdString(key));
    std::optional<std::string> bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll().toStdString();
    it = loaded_.emplace(std::move(key), std::move(bytes)).first;
  }
  if (!it->second) return std::nullopt;
  return std::string_view(*it->second);
}

std::vector<std::string> Assets::list(std::string_view prefix) const {
  std::vector<std::string> out;
  QDirIterator it(kRoot, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    std::string path = it.next().mid(kRoot.size()).toStdString();
    if (path.starts_with(prefix)) out.push_back(std::move(path));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string icon_path(std::string_view name) {
  return "icons/" + std::string(name) + ".svg";
}

}  // namespace icons
