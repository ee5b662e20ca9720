// Another program for the X11 tests: a small window at (20, 20) that starts a drag with the
// MIME data given on its command line ("type=text", or "type=utf16:text" for UTF-16 with a
// byte-order mark) when the left button is pressed on it. It prints "ready" once shown and the
// drop's outcome ("copied" or "ignored") when the drag ends, then quits.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

QByteArray encode(const QString& value) {
  if (!value.startsWith(QLatin1String("utf16:"))) return value.toUtf8();
  QByteArray out("\xFF\xFE", 2);
  for (QChar c : value.mid(6)) {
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
    const Qt::DropAction result = drag->exec(Qt::CopyAction);
    std::printf("%s\n", result == Qt::CopyAction ? "copied" : "ignored");
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QApplication::quit);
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Source source(app.arguments().mid(1));
  source.setWindowTitle(QStringLiteral("drag-helper"));
  source.setGeometry(20, 20, 120, 120);
  source.show();
  return QApplication::exec();
}
