// A build-time tool: renders an SVG picture into a square RGBA PNG.
//   velloran_render_icon <in.svg> <out.png> <side in pixels>
// Exits with 1 and a line on standard error when the picture cannot be read or written.

#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: velloran_render_icon <in.svg> <out.png> <side>\n");
    return 1;
  }
  QGuiApplication app(argc, argv);
  const int side = std::atoi(argv[3]);
  QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
  if (side <= 0 || !renderer.isValid()) {
    std::fprintf(stderr, "velloran_render_icon: cannot render %s at %s px\n", argv[1], argv[3]);
    return 1;
  }
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "velloran_render_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
