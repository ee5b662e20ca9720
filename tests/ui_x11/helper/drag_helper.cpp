// Another program for the X11 tests: a small window at (20, 20) that starts a drag with the
// MIME data given on its command line ("type=text"; "type=utf16:text" for UTF-16 with a
// byte-order mark; "type=utf16le:text" for UTF-16LE without one, as browsers send links;
// "type=@path" for a file's bytes) when the left button is pressed on it. It prints "ready" once
// shown and the drop's outcome ("copied" or "ignored") when the drag ends. On X11 the drag ends
// for the source as soon as it has sent the drop, before the target has asked for the data, so
// the helper keeps serving the target until the target reports the drop finished (Qt then
// releases the drag object), or until kServeMs have passed, and only then quits.
// With "--drop-target" as its only argument it takes drops instead: it prints "dropped " and the
// dropped "text/uri-list" on one line (line breaks as "|") and quits.
// Options before the data: "--class=NAME" gives its window that WM_CLASS class (as a browser's),
// "--passive" makes its window one the window manager never activates.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

// How long the helper serves the target's data requests after the drop at most.
constexpr int kServeMs = 5000;

QByteArray encode(const QString& value) {
  if (value.startsWith(QLatin1Char('@'))) {
    QFile file(value.mid(1));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  const bool bom = value.startsWith(QLatin1String("utf16:"));
  if (!bom && !value.startsWith(QLatin1String("utf16le:"))) return value.toUtf8();
  QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
  for (QChar c : value.mid(bom ? 6 : 8)) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

class Source final : public QWidget {
 public:
  explicit Source(QStringList args) : args_(std::move(args)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    auto* mime = new QMimeData();
    for (const QString& arg : args_) {
      const qsizetype eq = arg.indexOf(QLatin1Char('='));
      if (eq > 0) mime->setData(arg.left(eq), encode(arg.mid(eq + 1)));
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    connect(drag, &QObject::destroyed, qApp, &QApplication::quit, Qt::QueuedConnection);
    const Qt::DropAction result = drag->exec(Qt::CopyAction);
    std::printf("%s\n", result == Qt::CopyAction ? "copied" : "ignored");
    std::fflush(stdout);
    QTimer::singleShot(kServeMs, qApp, &QApplication::quit);
  }
  void showEvent(QShowEvent*) override {
    QTimer::singleShot(200, [] {
      std::printf("ready\n");
      std::fflush(stdout);
    });
  }

 private:
  QStringList args_;
};

class Target final : public QWidget {
 public:
  Target() { setAcceptDrops(true); }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    QByteArray uris = e->mimeData()->data(QStringLiteral("text/uri-list"));
    uris.replace("\r\n", "|");
    std::printf("dropped %s\n", uris.constData());
    std::fflush(stdout);
    e->acceptProposedAction();
    QTimer::singleShot(200, qApp, &QApplication::quit);
  }
  void showEvent(QShowEvent*) override {
    QTimer::singleShot(200, [] {
      std::printf("ready\n");
      std::fflush(stdout);
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (app.arguments().mid(1) == QStringList{QStringLiteral("--drop-target")}) {
    Target target;
    target.setWindowTitle(QStringLiteral("drop-helper"));
    target.setGeometry(20, 20, 120, 120);
    target.show();
    return QApplication::exec();
  }
  QStringList args = app.arguments().mid(1);
  bool passive = false;
  while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))) {
    const QString option = args.takeFirst();
    if (option.startsWith(QLatin1String("--class="))) {
      // The class is read when the first window is made.
      QCoreApplication::setApplicationName(option.mid(8));
    } else if (option == QLatin1String("--passive")) {
      passive = true;
    }
  }
  Source source(args);
  if (passive) {
    source.setAttribute(Qt::WA_ShowWithoutActivating);
    source.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  }
  source.setWindowTitle(QStringLiteral("drag-helper"));
  source.setGeometry(20, 20, 120, 120);
  source.show();
  return QApplication::exec();
}
