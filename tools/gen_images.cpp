// Draws the interface's pictures under qml/images at their source sizes:
// window buttons, the back arrow, the emoji sets and the login window's
// pictures, among them the app's download QR code. The output is committed.
// Run by hand after adding a picture:
//   g++ -std=c++17 -fPIC -DENABLE_ENCODER_GENERIC tools/gen_images.cpp \
//     $(pkg-config --cflags --libs Qt5Gui) -lqzxing -o /tmp/gen_images
//   /tmp/gen_images qml/images
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <qzxing/QZXing.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Drawing = std::function<void(QPainter&, int side)>;

// A picture of side x side pixels, or side x height when height is given.
struct Picture {
  QString path;
  int side;
  Drawing draw;
  int height = 0;
};

// Where the download QR code leads.
constexpr char kAppDownloadUrl[] = "https://www.vorda.chat/download";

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

// A vertical gradient over the whole picture with a soft circle, the
// backgrounds of the login window.
Drawing Backdrop(const QColor& top, const QColor& bottom) {
  return [top, bottom](QPainter& p, int) {
    const QRect area = p.viewport();
    QLinearGradient gradient(0, 0, 0, area.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(area, gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(area.width() * 0.8, area.height() * 0.75), area.width() * 0.45, area.width() * 0.45);
  };
}

// A rounded yellow square with a speech bubble, the product's mark.
Drawing Logo() {
  return [](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#FAE100"));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
    p.setBrush(QColor("#333333"));
    p.drawEllipse(QRectF(s * 0.2, s * 0.25, s * 0.6, s * 0.42));
    QPainterPath tail(QPointF(s * 0.32, s * 0.6));
    tail.lineTo(s * 0.25, s * 0.8);
    tail.lineTo(s * 0.48, s * 0.64);
    p.drawPath(tail);
  };
}

// A circular arrow: refresh, and the loading mark.
Drawing Circling(const QColor& colour) {
  return [colour](QPainter& p, int s) {
    p.setPen(Stroke(colour, s));
    p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 60 * 16, 280 * 16);
    QPainterPath head(QPointF(s * 0.62, s * 0.12));
    head.lineTo(s * 0.66, s * 0.3);
    head.lineTo(s * 0.48, s * 0.3);
    p.drawPath(head);
  };
}

// A person's silhouette on grey: the default portrait.
Drawing Portrait() {
  return [](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#DDDDDD"));
    p.drawEllipse(QRectF(0, 0, s, s));
    p.setBrush(QColor("#FFFFFF"));
    p.drawEllipse(QRectF(s * 0.35, s * 0.2, s * 0.3, s * 0.3));
    p.drawChord(QRectF(s * 0.18, s * 0.55, s * 0.64, s * 0.6), 0, 180 * 16);
  };
}

// A corner triangle with a symbol: the switch between QR and phone login.
Drawing Corner(const Drawing& symbol) {
  return [symbol](QPainter& p, int) {
    const QRect area = p.viewport();
    QPainterPath corner(QPointF(area.width(), 0));
    corner.lineTo(area.width(), area.height());
    corner.lineTo(0, area.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#F2F2F2"));
    p.drawPath(corner);
    p.save();
    const int side = area.height() / 2;
    p.translate(area.width() - side - 8, area.height() - side - 8);
    symbol(p, side);
    p.restore();
  };
}

// Three finder squares: the QR symbol.
Drawing QrMark(const QColor& colour) {
  return [colour](QPainter& p, int s) {
    p.setPen(Stroke(colour, s / 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.3, s * 0.3));
    p.drawRect(QRectF(s * 0.6, s * 0.1, s * 0.3, s * 0.3));
    p.drawRect(QRectF(s * 0.1, s * 0.6, s * 0.3, s * 0.3));
    p.drawRect(QRectF(s * 0.65, s * 0.65, s * 0.15, s * 0.15));
  };
}

// A handset: the phone form.
Drawing Handset(const QColor& colour) {
  return [colour](QPainter& p, int s) {
    p.setPen(Stroke(colour, s / 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.84), s * 0.08, s * 0.08);
    p.drawLine(QPointF(s * 0.44, s * 0.8), QPointF(s * 0.56, s * 0.8));
  };
}

Drawing Triangle(const QColor& colour) {
  return [colour](QPainter& p, int) {
    const QRect area = p.viewport();
    QPainterPath shape(QPointF(0, 0));
    shape.lineTo(area.width(), 0);
    shape.lineTo(area.width() / 2.0, area.height());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(shape);
  };
}

Drawing Magnifier(const QColor& colour) {
  return [colour](QPainter& p, int s) {
    p.setPen(Stroke(colour, s));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.5, s * 0.5));
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.85, s * 0.85));
  };
}

// An exclamation mark in a circle.
Drawing Warning() {
  return [](QPainter& p, int s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#FF9F0A"));
    p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    p.setPen(Stroke(Qt::white, s));
    p.drawLine(QPointF(s * 0.5, s * 0.25), QPointF(s * 0.5, s * 0.55));
    p.drawPoint(QPointF(s * 0.5, s * 0.74));
  };
}

Drawing Fill(const QColor& colour) {
  return [colour](QPainter& p, int) { p.fillRect(p.viewport(), colour); };
}

// A QR code of the text, black on white.
Drawing QrCode(const QString& text) {
  return [text](QPainter& p, int s) {
    const QImage code = QZXing::encodeData(text, QZXing::EncoderFormat_QR_CODE, QSize(s, s),
                                           QZXing::EncodeErrorCorrectionLevel_M, true, false);
    p.fillRect(QRect(0, 0, s, s), Qt::white);
    p.drawImage(QRect(0, 0, s, s), code);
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
      {"close.png", 24, Cross(grey)},
      {"loading.png", 36, Circling(QColor("#333333"))},
      {"down_arrow.png", 14, Triangle(grey), 10},
      {"search_country_code.png", 28, Magnifier(QColor("#8E8E93"))},
      {"warning.png", 40, Warning()},
      {"erweima.png", 260, QrCode(kAppDownloadUrl)},
      {"index_page/kick_out_logo.png", 120, Logo()},
      {"session_page/version_left_focus.png", 2, Fill(QColor("#D8D8D8")), 40},
      {"session_page/version_right_focus.png", 2, Fill(QColor("#D8D8D8")), 40},
      {"login_page/login_bg_00.png", 583, Backdrop(QColor("#F5C400"), QColor("#E08A00")), 860},
      {"login_page/login_bg_01.png", 583, Backdrop(QColor("#4C8DF6"), QColor("#2A4FB8")), 860},
      {"login_page/login_bg_02.png", 583, Backdrop(QColor("#39B889"), QColor("#1F7A5A")), 860},
      {"login_page/login_backgroud.png", 640, Fill(QColor("#FFFFFF")), 860},
      {"login_page/download_vordachat_app.png", 640, Backdrop(QColor("#FFF8CC"), QColor("#FFFFFF")), 860},
      {"login_page/login_default.png", 80, Portrait()},
      {"login_page/qrcode_logo.png", 84, Logo()},
      {"login_page/qrcode_refresh.png", 56, Circling(QColor("#333333"))},
      {"login_page/switch_to_password.png", 140, Corner(Handset(QColor("#8E8E93"))), 134},
      {"login_page/switch_to_qrcode.png", 140, Corner(QrMark(QColor("#8E8E93"))), 134},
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
    QImage image(picture.side, picture.height ? picture.height : picture.side, QImage::Format_ARGB32_Premultiplied);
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
