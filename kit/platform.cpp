#include "kit/platform.h"

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCompleter>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include "kit/url_opener.h"
#include "kit/window.h"

namespace kit {

ClipboardEntry ClipboardEntry::of_text(std::string t) {
  ClipboardEntry e;
  e.kind = Kind::Text;
  e.text = std::move(t);
  return e;
}

ClipboardEntry ClipboardEntry::of_picture(std::string bytes, std::string format) {
  ClipboardEntry e;
  e.kind = Kind::Picture;
  e.bytes = std::move(bytes);
  e.format = std::move(format);
  return e;
}

ClipboardEntry ClipboardEntry::of_paths(std::vector<std::string> paths) {
  ClipboardEntry e;
  e.kind = Kind::Paths;
  e.paths = std::move(paths);
  return e;
}

std::vector<std::string> ExternalContent::paths() const {
  for (const auto& e : entries)
    if (e.kind == ClipboardEntry::Kind::Paths) return e.paths;
  return {};
}

namespace {

constexpr const char* kGnomeCopiedFiles = "x-special/gnome-copied-files";

// The path's own bytes: names need not be UTF-8, and decoding them would change them.
std::string local_path(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// The files a GNOME file manager copied or cut: "copy" or "cut", then one file address a line.
std::vector<std::string> gnome_copied_files(const QMimeData& mime) {
  std::vector<std::string> paths;
  if (!mime.hasFormat(QString::fromLatin1(kGnomeCopiedFiles))) return paths;
  const QList<QByteArray> lines = mime.data(QString::fromLatin1(kGnomeCopiedFiles)).split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QUrl url = QUrl::fromEncoded(lines[i].trimmed(), QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) paths.push_back(local_path(url));
  }
  return paths;
}

}  // namespace

std::vector<QUrl> uri_list_entries(const QByteArray& list) {
  std::vector<QUrl> out;
  for (QByteArray line : list.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    QUrl url = QUrl::fromEncoded(line);
    if (url.isValid()) out.push_back(std::move(url));
  }
  return out;
}

ExternalContent content_from_mime(const QMimeData& mime) {
  static const std::pair<const char*, const char*> kPictures[] = {
      {"image/png", "png"},
      {"image/jpeg", "jpeg"},
      {"image/gif", "gif"},
      {"image/webp", "webp"},
      {"image/tiff", "tiff"},
      {"image/bmp", "bmp"},
      {"image/x-icon", "ico"},
      {"image/vnd.microsoft.icon", "ico"},
      {"image/x-portable-anymap", "pnm"},
      {"image/svg+xml", "svg"},
  };
  ExternalContent out;
  for (const QString& f : mime.formats()) out.formats.push_back(f.toStdString());

  std::vector<std::string> paths;
  const QString uri_list = QStringLiteral("text/uri-list");
  const std::vector<QUrl> listed =
      mime.hasFormat(uri_list) ? uri_list_entries(mime.data(uri_list)) : std::vector<QUrl>{};
  for (const QUrl& u : listed) {
    if (u.isLocalFile()) {
      paths.push_back(local_path(u));
    } else if (out.url.empty() && u.isValid()) {
      out.url = u.toString().toStdString();
    }
  }
  if (paths.empty()) paths = gnome_copied_files(mime);
  if (!paths.empty()) out.entries.push_back(ClipboardEntry::of_paths(std::move(paths)));

  bool picture = false;
  for (auto [type, format] : kPictures) {
    if (mime.hasFormat(QString::fromLatin1(type))) {
      QByteArray bytes = mime.data(QString::fromLatin1(type));
      if (!bytes.isEmpty()) {
        out.entries.push_back(ClipboardEntry::of_picture(bytes.toStdString(), format));
        picture = true;
        break;
      }
    }
  }
  if (!picture && mime.hasImage()) {
    QImage img = qvariant_cast<QImage>(mime.imageData());
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.isNull() && img.save(&buf, "PNG")) {
      out.entries.push_back(ClipboardEntry::of_picture(bytes.toStdString(), "png"));
    }
  }
  if (mime.hasHtml()) out.html = mime.html().toStdString();
  // Without plain text Qt reads the uri-list as the text, or nothing (the X11 clipboard); a
  // source may also offer the list itself as plain text (Qt's X11 clipboard does). Either way
  // the text is the list's first address that is not a local file.
  QString plain;
  if (mime.hasFormat(QStringLiteral("text/plain"))) plain = mime.text();
  const bool plain_is_list =
      mime.hasFormat(uri_list) && !plain.isEmpty() && uri_list_entries(plain.toUtf8()) == listed;
  std::string text = plain.isEmpty() || plain_is_list ? out.url : plain.toStdString();
  if (!text.empty()) out.entries.push_back(ClipboardEntry::of_text(std::move(text)));
  return out;
}

namespace {

// The property of a prompt's button holding its index among the buttons asked for.
constexpr const char* kButtonIndex = "kit_button_index";

// A secondary text up to this width stays on one line; a longer one wraps at it.
constexpr int kDetailLineWidth = 600;

QWidget* widget_of(Window* w) {
  return w ? w->qt_window() : nullptr;
}

class QtPlatform final : public Platform {
 public:
  ExternalContent read_clipboard() override {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return {};
    return content_from_mime(*mime);
  }

  bool write_clipboard_text(const std::string& text) override {
    ClipboardWrite data;
    data.text = text;
    return write_clipboard(data);
  }

  // The clipboard reads back the data it was given only while this process holds the
  // selection: on X11 another client can hold on to it, and without a display server there is
  // no clipboard at all.
  bool write_clipboard(const ClipboardWrite& data) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    QMimeData* mime = mime_of(data).release();
    clipboard->setMimeData(mime);  // takes the data
    return clipboard->mimeData() == mime;
  }

  // A web address goes to xdg-open, watched for its exit status (kit/url_opener.h). Without
  // xdg-open, and for other addresses, Qt hands the address over (to xdg-open, xdg-email,
  // $BROWSER or a browser it knows) and says false when none of them is there.
  Future<bool> open_url(const std::string& url) override {
    const QUrl address(QString::fromStdString(url));
    const bool web =
        address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https");
    const QString opener =
        web ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : QString();
    if (!opener.isEmpty()) {
      if (std::optional<Future<bool>> opened =
              start_url_opener(opener.toStdString(), url, openers_)) {
        return *opened;
      }
    }
    return ready_future(QDesktopServices::openUrl(address));
  }

  void reveal_path(const std::string& path) override {
    QString file = QString::fromStdString(path);
    QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      QDesktopServices::openUrl(folder);
      return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [folder](QDBusPendingCallWatcher* w) {
                       if (w->isError()) QDesktopServices::openUrl(folder);
                       w->deleteLater();
                     });
  }

  Future<std::optional<std::vector<std::string>>> prompt_for_paths(const PathPromptOptions& options,
                                                                   Window* parent) override {
    Promise<std::optional<std::vector<std::string>>> promise;
    QFileDialog* dialog = make_path_dialog(options, widget_of(parent), start_folder());
    QObject::connect(dialog, &QFileDialog::finished, [this, dialog, promise](int result) {
      if (result != QDialog::Accepted) {
        promise.resolve(std::nullopt);
        return;
      }
      last_folder_ = dialog->directory().absolutePath().toStdString();
      std::vector<std::string> paths;
      for (const QString& f : dialog->selectedFiles()) paths.push_back(f.toStdString());
      promise.resolve(std::move(paths));
    });
    dialog->open();
    return promise.future();
  }

  Future<std::optional<int>> prompt(Window* parent, PromptLevel level, const std::string& message,
                                    const std::string& detail,
                                    const std::vector<std::string>& buttons,
                                    std::optional<size_t> escape = std::nullopt) override {
    Promise<std::optional<int>> promise;
    QMessageBox* box = make_prompt_box(widget_of(parent), level, message, detail, buttons, escape);
    QObject::connect(box, &QMessageBox::finished, [box, promise](int) {
      const QAbstractButton* clicked = box->clickedButton();
      const QVariant index = clicked ? clicked->property(kButtonIndex) : QVariant();
      if (index.isValid()) {
        promise.resolve(index.toInt());
      } else {
        promise.resolve(std::nullopt);
      }
    });
    box->open();
    return promise.future();
  }

 private:
  // Where a path prompt opens: the folder the last accepted one was in while it still exists,
  // else the home folder.
  std::string start_folder() const {
    if (!last_folder_.empty() && QFileInfo(QString::fromStdString(last_folder_)).isDir())
      return last_folder_;
    return QDir::homePath().toStdString();
  }

  std::string last_folder_;
  // Holds the watches of the openers still running; they go with the platform.
  QObject openers_;
};

// Qt's dialog behind every path prompt. Return in the name field on a typed folder opens that
// folder, as a double click does, where Qt's own dialog would take it in a folder prompt;
// choosing a folder stays the accept button's job. With files and folders both allowed, the
// accept button takes every selected entry that exists, where Qt's own dialog would open a
// selected folder or refuse a file.
class PathDialog final : public QFileDialog {
 public:
  PathDialog(QWidget* parent, bool files_and_folders)
      : QFileDialog(parent), files_and_folders_(files_and_folders) {}

 protected:
  void accept() override {
    if (open_typed_folder()) return;
    const QStringList chosen = selectedFiles();
    const bool all_there = !chosen.isEmpty() && std::all_of(chosen.begin(), chosen.end(),
                                                            [](const QString& path) {
                                                              return QFileInfo::exists(path);
                                                            });
    if (files_and_folders_ && all_there) {
      QDialog::accept();
    } else {
      QFileDialog::accept();  // Qt's own answer: a typed name that is not there, say
    }
  }

 private:
  // Qt's name field accepts the dialog when Return is pressed in it: when its text names a
  // folder (from the shown folder, or from home with "~"), that folder opens instead.
  bool open_typed_folder() {
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name || sender() != name) return false;
    QString typed = name->text();
    if (typed.isEmpty()) return false;
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/")))
      typed.replace(0, 1, QDir::homePath());
    const QFileInfo folder(directory(), typed);
    if (!folder.isDir()) return false;
    name->clear();
    // The completions shown for the typed path would show the new folder's entries.
    if (QCompleter* completer = name->completer()) completer->popup()->hide();
    setDirectory(folder.absoluteFilePath());
    return true;
  }

  bool files_and_folders_;
};

}  // namespace

std::unique_ptr<QMimeData> mime_of(const ClipboardWrite& data) {
  auto mime = std::make_unique<QMimeData>();
  for (const auto& [type, bytes] : data.formats) {
    mime->setData(QString::fromStdString(type),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  if (!data.file_paths.empty()) {
    QList<QUrl> urls;
    for (const auto& p : data.file_paths)
      urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    mime->setUrls(urls);
  }
  if (!data.text.empty()) mime->setText(QString::fromStdString(data.text));
  return mime;
}

QFileDialog* make_path_dialog(const PathPromptOptions& options, QWidget* parent,
                              const std::string& folder) {
  const bool both = options.files && options.directories;
  QFileDialog* dialog = new PathDialog(parent, both);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const std::string& title = options.title.empty() ? options.button : options.title;
  if (!title.empty()) dialog->setWindowTitle(QString::fromStdString(title));
  if (!options.button.empty()) {
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(options.button));
  }
  if (both) {
    // Qt's own dialog: a desktop's native one takes either files or folders.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else if (options.directories) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  // Set after the mode and title: Qt names the dialog after its mode when it changes.
  if (!title.empty()) dialog->setWindowTitle(QString::fromStdString(title));
  dialog->setDirectory(QString::fromStdString(folder));
  return dialog;
}

QMessageBox* make_prompt_box(QWidget* parent, PromptLevel level, const std::string& message,
                             const std::string& detail, const std::vector<std::string>& buttons,
                             std::optional<size_t> escape) {
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(level == PromptLevel::Critical  ? QMessageBox::Critical
               : level == PromptLevel::Warning ? QMessageBox::Warning
                                               : QMessageBox::Information);
  box->setText(QString::fromStdString(message));
  box->setInformativeText(QString::fromStdString(detail));
  // Qt sizes the box to its message and wraps a longer secondary text at every chance.
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    const QFontMetrics metrics = label->fontMetrics();
    const int one_line = metrics.horizontalAdvance(label->text()) + metrics.averageCharWidth();
    label->setMinimumWidth(std::min(one_line, kDetailLineWidth));
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    QPushButton* added = box->addButton(QString::fromStdString(buttons[i]),
                                        i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    added->setProperty(kButtonIndex, static_cast<int>(i));
    if (i == 0) box->setDefaultButton(added);
    if (i == escape.value_or(buttons.size() - 1)) box->setEscapeButton(added);
  }
  return box;
}

std::unique_ptr<Platform> make_qt_platform() {
  return std::make_unique<QtPlatform>();
}

Future<bool> TestPlatform::open_url(const std::string& url) {
  if (no_url_opener) return ready_future(false);
  opened_urls.push_back(url);
  if (!hold_url_answers) return ready_future(true);
  url_answers.emplace_back();
  return url_answers.back().future();
}

bool TestPlatform::write_clipboard_text(const std::string& text) {
  ClipboardWrite w;
  w.text = text;
  return write_clipboard(w);
}

bool TestPlatform::write_clipboard(const ClipboardWrite& data) {
  if (refuse_clipboard_writes) return false;
  clipboard_writes.push_back(data);
  clipboard = content_from_mime(*mime_of(data));
  return true;
}

Future<std::optional<std::vector<std::string>>> TestPlatform::prompt_for_paths(
    const PathPromptOptions& options, Window*) {
  path_prompts.push_back({options, {}});
  return path_prompts.back().answer.future();
}

Future<std::optional<int>> TestPlatform::prompt(Window*, PromptLevel level,
                                                const std::string& message,
                                                const std::string& detail,
                                                const std::vector<std::string>& buttons,
                                                std::optional<size_t> escape) {
  prompts.push_back({level, message, detail, buttons, escape, {}});
  return prompts.back().answer.future();
}

}  // namespace kit
