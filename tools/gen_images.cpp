// Draws the interface's pictures under qml/images at their source sizes:
// window buttons, the back arrow and the emoji sets. The output is committed.
// Run by hand after adding a picture:
//   g++ -std=c++17 -fPIC tools/gen_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/gen_images
//   /tmp/gen_images qml/images
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Drawing = std::function<void(QPainter&, int side)>;

struct Picture {
  QString path;
  int side;
  Drawing draw;
};

QPen Stroke(const QColor& colour, int side) {
  QPen pen(colour, std::max(1.0, side / 10.0));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

Drawing Cross(const QColor& colour) {
  return [colour](QPainter& p, int s) {
    p.setPen(Stroke(colour, s));
    p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
    p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
  };
}

Drawing Dash(const QColor& colour) {
  return [colour](QPainter& p, int s) {
    p.setPen(Stroke(colour, s));
    p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
  };
}

Drawing Square(const QColor& colour, bool twice) {
  return [colour, twice](QPainter& p, int s) {
    p.setPen(Stroke(colour, s));
    p.setBrush(Qt::NoBrush);
    if (twice) {
      p.drawRect(QRectF(s * 0.35, s * 0.15, s * 0.5, s * 0.5));
      p.drawRect(QRectF(s * 0.15, s * 0.35, s * 0.5, s * 0.5));
    } else {
      p.drawRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
    }
  };
}

Drawing Chevron(const QColor& colour) {
  return [colour](QPainter& p, int s) {
    p.setPen(Stroke(colour, s));
    QPainterPath path(QPointF(s * 0.65, s * 0.15));
    path.lineTo(s * 0.3, s * 0.5);
    path.lineTo(s * 0.65, s * 0.85);
    p.drawPath(path);
  };
}

// A macOS-style round button, with its symbol drawn when hovered.
Drawing Disc(const QColor& colour, const Drawing& symbol) {
  return [colour, symbol](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    if (symbol) symbol(p, s);
  };
}

// A face whose colour and mouth follow the index, so neighbours differ.
Drawing Face(int index) {
  return [index](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((index * 37) % 360, 120, 250));
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    p.setBrush(QColor("#333333"));
    p.drawEllipse(QRectF(s * 0.3, s * 0.35, s * 0.1, s * 0.12));
    p.drawEllipse(QRectF(s * 0.6, s * 0.35, s * 0.1, s * 0.12));
    p.setPen(Stroke(QColor("#333333"), s / 2));
    p.setBrush(Qt::NoBrush);
    const int span = (index % 2 ? 1 : -1) * 180 * 16 / (2 + index % 3);
    p.drawArc(QRectF(s * 0.3, s * 0.45, s * 0.4, s * 0.3), 0, -span);
  };
}

std::vector<Picture> Pictures() {
  const QColor grey("#666666");
  std::vector<Picture> pictures = {
      {"back.png", 32, Chevron(grey)},
      {"close_win_pc.png", 20, Cross(grey)},
      {"min_win_pc.png", 20, Dash(grey)},
      {"max_win_pc.png", 20, Square(grey, false)},
      {"normal_win_pc.png", 20, Square(grey, true)},
      {"index_page/mac_close_normal.png", 24, Disc(QColor("#FF5F57"), nullptr)},
      {"index_page/mac_close_hover.png", 24, Disc(QColor("#FF5F57"), Cross(QColor("#4D0000")))},
      {"index_page/mac_min_normal.png", 24, Disc(QColor("#FEBC2E"), nullptr)},
      {"index_page/mac_min_hover.png", 24, Disc(QColor("#FEBC2E"), Dash(QColor("#5A2E00")))},
      {"index_page/mac_min_on_max_hover.png", 24, Disc(QColor("#CCCCCC"), nullptr)},
      {"index_page/mac_max_normal.png", 24, Disc(QColor("#28C840"), nullptr)},
      {"index_page/mac_max_hover.png", 24, Disc(QColor("#28C840"), Square(QColor("#005A00"), false))},
      {"index_page/mac_to_normal_hover.png", 24, Disc(QColor("#28C840"), Square(QColor("#005A00"), true))},
  };
  const char* const stems[] = {
      "aida", "aoman", "bishi", "bizui", "caimi", "chahan", "dahongchun", "daxiao", "deyi", "fadai",
      "feiwen", "fendou", "fennu", "ganga", "haixiu", "heiha", "jianxiao", "jianzha", "jie", "jingkong",
      "jingxia", "jizhi", "kaixin", "koubizi", "ku", "kulou", "kun", "lenghan", "lianhong", "liuhan",
      "maimeng", "manma", "nanguo", "outu", "qiaoda", "qinqin", "qiudale", "se", "shenfangou", "shengqi",
      "shuijiao", "sorry", "suai", "taoqi", "tiaopi", "touxiang", "touxiao", "tuxue", "weiqu", "weixiao",
      "wulian", "wuliao", "wuyu", "xiao", "xiaoshengdian", "yinxian", "yiwen", "yun", "zaijian", "zhoumei"};
  int index = 0;
  for (const char* stem : stems) pictures.push_back({QString("emoji/emoji_%1.png").arg(stem), 56, Face(index++)});
  for (int i = 0; i <= 170; ++i)
    pictures.push_back({QString("emoji/emoji_q/q_%1.png").arg(i, 3, 10, QChar('0')), 56, Face(i)});
  for (int i = 1; i <= 70; ++i)
    pictures.push_back({QString("emoji/emoji_south_korea/emotion_gif_%1.png").arg(i, 3, 10, QChar('0')), 120, Face(i)});
  for (int i = 1; i <= 27; ++i)
    pictures.push_back({QString("emoji/emoji_zodoriz/v%1.png").arg(i, 2, 10, QChar('0')), 120, Face(i)});
  return pictures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGES_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  for (const Picture& picture : Pictures()) {
    QImage image(picture.side, picture.side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.draw(painter, picture.side);
    painter.end();
    const QString path = root.filePath(picture.path);
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
