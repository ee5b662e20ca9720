// Platform services: the clipboard as ordered entries, opening addresses, revealing files in the
// file manager, path and message prompts answered asynchronously, and what other applications
// offer in drags; a recording fake stands in for all of them in tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "kit/drag.h"
#include "kit/executor.h"
#include "kit/geometry.h"
#include "kit/screen.h"

class QByteArray;
class QFileDialog;
class QMessageBox;
class QMimeData;
class QUrl;
class QWidget;

namespace kit {

class Window;

// One entry of the clipboard or of a drop: a text, a picture's bytes with their format, or
// file paths.
struct ClipboardEntry {
  enum class Kind { Text, Picture, Paths };
  Kind kind = Kind::Text;
  std::string text;
  std::string bytes;
  std::string
      format;  // of a picture: "png", "jpeg", "gif", "webp", "svg", "bmp", "tiff", "ico", "pnm"
  std::vector<std::string> paths;

  static ClipboardEntry of_text(std::string t);
  static ClipboardEntry of_picture(std::string bytes, std::string format);
  static ClipboardEntry of_paths(std::vector<std::string> paths);
};

// What another application offers on the clipboard or in a drag.
struct ExternalContent {
  std::vector<ClipboardEntry> entries;  // file paths first, then pictures, then text
  std::vector<std::string> formats;     // the offered MIME types
  std::string html;
  std::string url;  // the first address that is not a local file

  std::vector<std::string> paths() const;
  bool empty() const { return entries.empty() && html.empty() && url.empty(); }
};

// The entries, in the order a paste takes them: the files of "text/uri-list" (else of
// "x-special/gnome-copied-files"), the first picture type offered, then the text (the first
// address of the uri-list that is not a local file when no plain text is offered).
ExternalContent content_from_mime(const QMimeData& mime);

// The addresses of a "text/uri-list", in order: one a line, comment lines (starting with "#")
// and blank lines left out.
std::vector<QUrl> uri_list_entries(const QByteArray& list);

// What a copy puts on the clipboard: data under MIME types, file paths and plain text.
struct ClipboardWrite {
  std::vector<std::pair<std::string, std::string>> formats;  // MIME type, bytes
  std::vector<std::string> file_paths;                       // as "text/uri-list"
  std::string text;                                          // as "text/plain"
};

// The MIME data of a write, as the clipboard gets it; the caller owns it.
std::unique_ptr<QMimeData> mime_of(const ClipboardWrite& data);

enum class PromptLevel { Info, Warning, Critical };

struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  std::string button{};  // the accept button's label
  std::string title{};   // the prompt's title; the button's label when empty
};

// A drag from another application over a window.
struct ExternalDragEvent {
  enum class Kind { Entered, Over, Exited, Dropped };
  Kind kind = Kind::Entered;
  Point position;
  ExternalContent content;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual ExternalContent read_clipboard() = 0;
  // Replace the clipboard in one write; false when the clipboard did not take the data (no
  // clipboard, or the display server gave the selection to no one), in which case it keeps
  // what it held.
  virtual bool write_clipboard_text(const std::string& text) = 0;
  virtual bool write_clipboard(const ClipboardWrite& data) = 0;
  // Opens an address in the desktop's program for it (a web address in the default browser).
  // The future is ready with false when no program took it: at once when there is none, else
  // when the desktop's opener ends reporting a failure; with true once it has opened it. An
  // opener that keeps running (waiting for the browser it started) leaves it pending.
  virtual Future<bool> open_url(const std::string& url) = 0;
  // Shows a file selected in the file manager, else opens its folder.
  virtual void reveal_path(const std::string& path) = 0;
  // Asks for paths; nothing when the prompt is cancelled.
  virtual Future<std::optional<std::vector<std::string>>> prompt_for_paths(
      const PathPromptOptions& options, Window* parent) = 0;
  // A modal message with buttons, the first one the default; the index of the chosen button,
  // nothing when dismissed. Escape, and closing the box, choose the button `escape` when it
  // is given (a question whose default is also the safe answer), else the last one.
  virtual Future<std::optional<int>> prompt(Window* parent, PromptLevel level,
                                            const std::string& message, const std::string& detail,
                                            const std::vector<std::string>& buttons,
                                            std::optional<size_t> escape = std::nullopt) = 0;
  // Hands a drag that left the window to the system, so that other applications can take its
  // data; the image follows the pointer, held at the hotspot. Ready once the drag has ended;
  // nothing when the system drag could not start (the default, a QDrag, needs the left button
  // held).
  virtual std::optional<Future<Unit>> start_drag(Window& window, const DragData& data,
                                                 const QImage& image, Point hotspot);
  // The screens, primary first, and the pointer, in screen coordinates (kit/screen.h).
  virtual std::vector<Screen> screens();
  virtual Point pointer_location();
};

std::unique_ptr<Platform> make_qt_platform();

// Qt's own file dialog for `prompt_for_paths`, opening in `folder`: Return on a folder typed in
// its name field opens that folder, in every mode; with files and folders both allowed, its
// accept button takes the selected files and folders together (a double click still opens a
// folder). Deletes itself when closed.
QFileDialog* make_path_dialog(const PathPromptOptions& options, QWidget* parent,
                              const std::string& folder);

// Qt's box for `prompt`: the level's icon, the message, the detail as its secondary text, kept
// on one line up to a readable width, and the buttons in order, the first one the default and
// `escape` (else the last one) the one Escape and closing press.
// Deletes itself when closed.
QMessageBox* make_prompt_box(QWidget* parent, PromptLevel level, const std::string& message,
                             const std::string& detail, const std::vector<std::string>& buttons,
                             std::optional<size_t> escape = std::nullopt);

// Records what the application asks of the platform; tests answer prompts by hand.
class TestPlatform final : public Platform {
 public:
  struct PathPrompt {
    PathPromptOptions options;
    Promise<std::optional<std::vector<std::string>>> answer;
  };
  struct MessagePrompt {
    PromptLevel level;
    std::string message;
    std::string detail;
    std::vector<std::string> buttons;
    std::optional<size_t> escape;
    Promise<std::optional<int>> answer;
  };
  struct DragOut {
    DragData data;
    QImage image;
    Point hotspot;
    Promise<Unit> done;  // resolve to end the drag
  };

  // What read_clipboard returns. A write replaces it with what its MIME data reads back as,
  // so a copy pastes as it would through the real clipboard.
  ExternalContent clipboard;
  std::vector<ClipboardWrite> clipboard_writes;  // the writes the clipboard took
  // Set to make the clipboard refuse writes (they are neither recorded nor kept).
  bool refuse_clipboard_writes = false;
  std::vector<std::string> opened_urls;
  // While set, the opens that reach a program are left pending in `url_answers`, in order, for
  // the test to answer (an opener that fails after a while, or keeps running); else each is
  // answered true at once.
  bool hold_url_answers = false;
  std::vector<Promise<bool>> url_answers;
  std::vector<std::string> revealed_paths;
  std::vector<PathPrompt> path_prompts;
  std::vector<MessagePrompt> prompts;
  std::vector<DragOut> drags_out;
  // While set, drags out do not start (as a system drag without the button held).
  bool refuse_drags = false;
  // What screens() and pointer_location() give.
  std::vector<Screen> screen_list = {
      {"test", bounds(0, 0, 1920, 1080), bounds(0, 0, 1920, 1080), 1}};
  Point pointer;

  ExternalContent read_clipboard() override { return clipboard; }
  bool write_clipboard_text(const std::string& text) override;
  bool write_clipboard(const ClipboardWrite& data) override;
  // While set, no program opens addresses (a desktop without a browser).
  bool no_url_opener = false;

  Future<bool> open_url(const std::string& url) override;
  void reveal_path(const std::string& path) override { revealed_paths.push_back(path); }
  Future<std::optional<std::vector<std::string>>> prompt_for_paths(const PathPromptOptions& options,
                                                                   Window* parent) override;
  Future<std::optional<int>> prompt(Window* parent, PromptLevel level, const std::string& message,
                                    const std::string& detail,
                                    const std::vector<std::string>& buttons,
                                    std::optional<size_t> escape = std::nullopt) override;
  std::optional<Future<Unit>> start_drag(Window& window, const DragData& data,
                                         const QImage& image, Point hotspot) override {
    (void)window;
    if (refuse_drags) return std::nullopt;
    drags_out.push_back({data, image, hotspot, {}});
    return drags_out.back().done.future();
  }
  std::vector<Screen> screens() override { return screen_list; }
  Point pointer_location() override { return pointer; }
};

}  // namespace kit
