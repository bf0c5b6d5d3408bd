// Makes the interface's pictures at build time from three tables of
// qml/images (see its README): theme icons rendered from SVG, emoji drawn
// from the colour emoji font, and the few pictures drawn here where no icon
// fits. A row whose path ends in ".gif" becomes an animation: its frames are
// drawn here and ImageMagick's convert assembles them.
//   gen_images OUT_DIR ICON_THEME_DIR ICONS_TABLE EMOJI_TABLE DRAWN_TABLE
// Runs with the offscreen platform (fonts need a GUI application).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>
#include <qzxing/QZXing.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// One row of a table: the picture's path under the images folder, what it
// is made from, its size and the rest of the row.
struct Row {
  QString path;
  QString source;
  QSize size;
  QStringList args;
  QString where;  // "table:line", for messages
};

std::vector<Row> ReadTable(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) throw std::runtime_error("cannot read " + file.toStdString());
  std::vector<Row> rows;
  QTextStream stream(&in);
  for (int line = 1; !stream.atEnd(); ++line) {
    const QString text = stream.readLine().trimmed();
    if (text.isEmpty() || text.startsWith('#')) continue;
    const QStringList cells = text.split(QRegExp("\\s+"));
    const QString where = QString("%1:%2").arg(QFileInfo(file).fileName()).arg(line);
    bool wide = false, high = false;
    const int width = cells.value(2).toInt(&wide), height = cells.value(3).toInt(&high);
    if (cells.size() < 4 || !wide || !high || width <= 0 || height <= 0)
      throw std::runtime_error(where.toStdString() + ": expected PATH SOURCE WIDTH HEIGHT [ARGS]");
    rows.push_back({cells[0], cells[1], QSize(width, height), cells.mid(4), where});
  }
  return rows;
}

QImage Blank(const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Paints every opaque pixel in one colour, keeping the alpha.
void Tint(QImage& image, const QColor& colour) {
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), colour);
}

// ---- theme icons ----

// The theme's file for "context/name": the smallest fixed size that is at
// least the drawn size, else the largest; names ending in "-symbolic" come
// from the symbolic folder.
QString IconFile(const QString& theme, const QString& icon, const QSize& size) {
  if (icon.endsWith("-symbolic")) return QDir(theme).filePath("symbolic/" + icon + ".svg");
  static const int kSizes[] = {16, 22, 24, 32, 48, 64, 96, 128};
  QString best;
  for (int side : kSizes) {
    const QString file = QDir(theme).filePath(QString("%1x%1/%2.svg").arg(side).arg(icon));
    if (!QFileInfo::exists(file)) continue;
    best = file;
    if (side >= std::max(size.width(), size.height())) break;
  }
  return best;
}

// The rectangle of the picture's pixels that are not transparent.
QRect UsedArea(const QImage& image) {
  QRect used;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) used |= QRect(x, y, 1, 1);
  return used;
}

// The icon centred in the picture at the largest size its shape allows
// (args: "#colour" paints it in one colour; "trim" drops the icon's own
// margins first, so a small mark fills its picture).
QImage RenderIcon(const QString& theme, const Row& row) {
  const QString file = IconFile(theme, row.source, row.size);
  QSvgRenderer svg(file);
  if (file.isEmpty() || !svg.isValid()) throw std::runtime_error(row.where.toStdString() + ": no icon " + row.source.toStdString());
  const bool trim = row.args.contains("trim");
  // A trimmed icon is drawn large first so its mark keeps its detail.
  const QSize canvas = trim ? row.size * 8 : row.size;
  QImage image = Blank(canvas);
  QSizeF shape = svg.viewBoxF().size();
  shape.scale(canvas, Qt::KeepAspectRatio);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter, QRectF(QPointF((canvas.width() - shape.width()) / 2, (canvas.height() - shape.height()) / 2), shape));
  painter.end();
  if (trim) {
    const QImage mark = image.copy(UsedArea(image));
    image = Blank(row.size);
    const QImage fitted = mark.scaled(row.size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter(&image).drawImage((row.size.width() - fitted.width()) / 2, (row.size.height() - fitted.height()) / 2, fitted);
  }
  for (const QString& arg : row.args)
    if (arg.startsWith('#')) Tint(image, QColor(arg));
  return image;
}

// ---- emoji ----

// Emoji glyphs are bitmaps of this many pixels in the colour font; they are
// drawn at that size and scaled down.
constexpr int kEmojiPixels = 109;

// The emoji of "1F600" or a sequence "1F44D+1F3FB" on a transparent square,
// scaled into the picture with `scale` of its side, moved by `lift` of it.
QImage RenderEmoji(const Row& row, double scale = 1.0, double lift = 0.0) {
  QString text;
  for (const QString& point : row.source.split('+')) {
    bool ok = false;
    const uint code = point.toUInt(&ok, 16);
    if (!ok) throw std::runtime_error(row.where.toStdString() + ": bad code point " + point.toStdString());
    text += QString::fromUcs4(&code, 1);
  }
  QFont font("Noto Color Emoji");
  font.setPixelSize(kEmojiPixels);
  QImage glyph = Blank(QSize(kEmojiPixels * 3 / 2, kEmojiPixels * 3 / 2));
  {
    QPainter painter(&glyph);
    painter.setFont(font);
    painter.drawText(glyph.rect(), Qt::AlignCenter, text);
  }
  // Crop to the drawn pixels so every emoji fills its picture alike.
  const QRect used = UsedArea(glyph);
  if (used.isEmpty()) throw std::runtime_error(row.where.toStdString() + ": the font has no " + row.source.toStdString());
  const int side = std::max(used.width(), used.height());
  const QRect square(used.center().x() - side / 2, used.center().y() - side / 2, side, side);
  QImage image = Blank(row.size);
  QSizeF shape(row.size);
  shape.scale(row.size * scale, Qt::KeepAspectRatio);
  const double edge = std::min(shape.width(), shape.height());
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF((row.size.width() - edge) / 2, (row.size.height() - edge) / 2 - lift * row.size.height(), edge, edge),
                    glyph, square);
  return image;
}

// ---- drawn pictures ----

// Draws into the painter's whole viewport; `phase` runs from 0 to 1 over
// an animation's frames.
using Drawing = std::function<void(QPainter&, const QSizeF&, const QStringList& args, double phase)>;

QPen Stroke(const QColor& colour, double width) {
  QPen pen(colour, std::max(1.0, width));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QColor Colour(const QStringList& args, int index, const char* fallback) {
  return QColor(args.value(index, fallback));
}

// A filled circle (args: #colour [#symbol colour, symbol: cross|dash|square|squares]).
void Disc(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(args, 0, "#CCCCCC"));
  p.drawEllipse(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
  if (args.size() < 3) return;
  const double w = s.width();
  p.setPen(Stroke(Colour(args, 1, "#333333"), w / 10));
  p.setBrush(Qt::NoBrush);
  const QString symbol = args[2];
  if (symbol == "cross") {
    p.drawLine(QPointF(w * 0.3, w * 0.3), QPointF(w * 0.7, w * 0.7));
    p.drawLine(QPointF(w * 0.7, w * 0.3), QPointF(w * 0.3, w * 0.7));
  } else if (symbol == "dash") {
    p.drawLine(QPointF(w * 0.3, w * 0.5), QPointF(w * 0.7, w * 0.5));
  } else if (symbol == "square") {
    p.drawRect(QRectF(w * 0.32, w * 0.32, w * 0.36, w * 0.36));
  } else if (symbol == "squares") {
    p.drawRect(QRectF(w * 0.38, w * 0.28, w * 0.3, w * 0.3));
    p.drawRect(QRectF(w * 0.3, w * 0.4, w * 0.3, w * 0.3));
  }
}

// A vertical gradient with a soft circle (args: #top #bottom).
void Backdrop(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  QLinearGradient gradient(0, 0, 0, s.height());
  gradient.setColorAt(0, Colour(args, 0, "#FFFFFF"));
  gradient.setColorAt(1, Colour(args, 1, "#FFFFFF"));
  p.fillRect(QRectF(QPointF(), s), gradient);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 40));
  p.drawEllipse(QPointF(s.width() * 0.8, s.height() * 0.75), s.width() * 0.45, s.width() * 0.45);
}

// A rounded yellow square with a speech bubble: the product's mark.
void Logo(QPainter& p, const QSizeF& size, const QStringList&, double) {
  const double s = std::min(size.width(), size.height());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#FAE100"));
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
  p.setBrush(QColor("#333333"));
  p.drawEllipse(QRectF(s * 0.2, s * 0.25, s * 0.6, s * 0.42));
  QPainterPath tail(QPointF(s * 0.32, s * 0.6));
  tail.lineTo(s * 0.25, s * 0.8);
  tail.lineTo(s * 0.48, s * 0.64);
  p.drawPath(tail);
}

void Fill(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  p.fillRect(QRectF(QPointF(), s), Colour(args, 0, "#00000000"));
}

// A line of the colour along the picture's long side that fades out towards
// both ends (args: colour): a divider that marks a place without a hard edge.
void Fade(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  const bool upright = s.height() >= s.width();
  QLinearGradient gradient(0, 0, upright ? 0 : s.width(), upright ? s.height() : 0);
  QColor clear = Colour(args, 0, "#CCCCCC");
  clear.setAlpha(0);
  gradient.setColorAt(0, clear);
  gradient.setColorAt(0.5, Colour(args, 0, "#CCCCCC"));
  gradient.setColorAt(1, clear);
  p.fillRect(QRectF(QPointF(), s), gradient);
}

// A QR code of the text, black on white (args: text).
void QrCode(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  const QSize side = s.toSize();
  const QImage code = QZXing::encodeData(args.value(0), QZXing::EncoderFormat_QR_CODE, side,
                                         QZXing::EncodeErrorCorrectionLevel_M, true, false);
  p.fillRect(QRect(QPoint(), side), Qt::white);
  p.drawImage(QRect(QPoint(), side), code);
}

// A grey corner triangle holding a theme icon: the switch between the login
// forms (args: icon file, filled in by the caller from the icon table).
void Corner(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  QPainterPath corner(QPointF(s.width(), 0));
  corner.lineTo(s.width(), s.height());
  corner.lineTo(0, s.height());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#F2F2F2"));
  p.drawPath(corner);
  QSvgRenderer icon(args.value(0));
  const double side = s.height() / 2;
  icon.render(&p, QRectF(s.width() - side - 8, s.height() - side - 8, side, side));
}

// A ring of twelve dots, one bright, turning with the phase (args: #colour
// [step/steps] for a single frame of a sequence).
void Spinner(QPainter& p, const QSizeF& s, const QStringList& args, double phase) {
  if (args.size() > 1) phase = args[1].section('/', 0, 0).toDouble() / args[1].section('/', 1, 1).toDouble();
  const double side = std::min(s.width(), s.height());
  const QPointF centre(s.width() / 2, s.height() / 2);
  QColor colour = Colour(args, 0, "#999999");
  const int head = static_cast<int>(std::floor(phase * 12)) % 12;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    const double angle = 2 * M_PI * i / 12 - M_PI / 2;
    colour.setAlphaF(0.2 + 0.8 * ((i - head + 12) % 12 == 0 ? 1.0 : (12 - (head - i + 12) % 12) / 24.0));
    p.setBrush(colour);
    const QPointF dot = centre + QPointF(std::cos(angle), std::sin(angle)) * side * 0.36;
    p.drawEllipse(dot, side * 0.07, side * 0.07);
  }
}

// A round badge with a "V" (args: #colour [#mark colour]).
void VBadge(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  const double side = std::min(s.width(), s.height());
  const QRectF box((s.width() - side) / 2, (s.height() - side) / 2, side, side);
  p.setPen(QPen(Qt::white, side / 14));
  p.setBrush(Colour(args, 0, "#FAE100"));
  p.drawEllipse(box.adjusted(side / 28, side / 28, -side / 28, -side / 28));
  p.setPen(Stroke(Colour(args, 1, "#FFFFFF"), side / 9));
  QPainterPath mark(box.topLeft() + QPointF(side * 0.3, side * 0.34));
  mark.lineTo(box.topLeft() + QPointF(side * 0.5, side * 0.68));
  mark.lineTo(box.topLeft() + QPointF(side * 0.7, side * 0.34));
  p.setBrush(Qt::NoBrush);
  p.drawPath(mark);
}

// A ring around an avatar with a crown at its top (args: #colour).
void CrownFrame(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  const double side = std::min(s.width(), s.height());
  const QColor colour = Colour(args, 0, "#FAE100");
  p.setPen(QPen(colour, side * 0.05));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8));
  QPainterPath crown(QPointF(side * 0.36, side * 0.16));
  crown.lineTo(side * 0.34, side * 0.02);
  crown.lineTo(side * 0.43, side * 0.09);
  crown.lineTo(side * 0.5, 0);
  crown.lineTo(side * 0.57, side * 0.09);
  crown.lineTo(side * 0.66, side * 0.02);
  crown.lineTo(side * 0.64, side * 0.16);
  crown.closeSubpath();
  p.setPen(QPen(colour.darker(130), side * 0.01));
  p.setBrush(colour);
  p.drawPath(crown);
}

// A filled circle holding a theme icon painted white: the avatars of the
// system accounts (args: #colour, icon file filled in by the caller).
void IconDisc(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  const double side = std::min(s.width(), s.height());
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(args, 0, "#3FA7F5"));
  p.drawEllipse(QRectF((s.width() - side) / 2, (s.height() - side) / 2, side, side));
  const int mark = static_cast<int>(side * 0.5);
  QImage icon = Blank(QSize(mark, mark));
  {
    QPainter inner(&icon);
    inner.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(args.value(1)).render(&inner, QRectF(0, 0, mark, mark));
  }
  Tint(icon, Qt::white);
  p.drawImage(QPointF((s.width() - mark) / 2, (s.height() - mark) / 2), icon);
}

// A rounded label of bold white text: the count badge beyond 99 (args:
// #colour TEXT).
void Pill(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  const double radius = s.height() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(args, 0, "#F7334B"));
  p.drawRoundedRect(QRectF(QPointF(), s), radius, radius);
  QFont font;
  font.setBold(true);
  font.setPixelSize(static_cast<int>(s.height() * 0.56));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(QPointF(), s), Qt::AlignCenter, args.value(1));
}

// A right-angled triangle filling the top right corner: the mark of a
// pinned row (args: #colour).
void CornerMark(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  QPainterPath mark(QPointF(0, 0));
  mark.lineTo(s.width(), 0);
  mark.lineTo(s.width(), s.height());
  mark.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(args, 0, "#FAE100"));
  p.drawPath(mark);
}

// A strip of sound: rounded vertical bars of set heights, evenly spaced on
// a clear ground, so that tiled side by side it reads as one wave
// (args: #colour).
void Wave(QPainter& p, const QSizeF& s, const QStringList& args, double) {
  static const double heights[] = {0.35, 0.6, 0.9, 0.55, 0.3, 0.7, 1.0, 0.65, 0.4, 0.8};
  const int bars = sizeof heights / sizeof heights[0];
  const double pitch = s.width() / bars, bar = std::max(1.0, pitch * 0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(args, 0, "#FFFFFF"));
  for (int i = 0; i < bars; ++i) {
    const double h = std::max(bar, s.height() * heights[i]);
    p.drawRoundedRect(QRectF(i * pitch + (pitch - bar) / 2, (s.height() - h) / 2, bar, h), bar / 2, bar / 2);
  }
}

const std::map<QString, Drawing>& Drawings() {
  static const std::map<QString, Drawing> drawings = {
      {"disc", Disc},     {"backdrop", Backdrop}, {"logo", Logo},       {"fill", Fill},
      {"qrcode", QrCode}, {"corner", Corner},     {"spinner", Spinner}, {"vbadge", VBadge},
      {"crown", CrownFrame}, {"icondisc", IconDisc},  {"pill", Pill},       {"cornermark", CornerMark},
      {"wave", Wave},     {"fade", Fade},
  };
  return drawings;
}

QImage RenderDrawn(const Row& row, double phase) {
  const auto drawing = Drawings().find(row.source);
  if (drawing == Drawings().end()) throw std::runtime_error(row.where.toStdString() + ": no drawing " + row.source.toStdString());
  QImage image = Blank(row.size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  drawing->second(painter, QSizeF(row.size), row.args, phase);
  return image;
}

// ---- output ----

void Save(const QImage& image, const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  if (!image.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
}

// Frames of an animation: drawn side by side into one strip, which
// ImageMagick quantizes once (its cost is per picture, not per pixel) and
// then cuts into the frames of a looping GIF.
constexpr int kFrames = 12;
constexpr int kFrameDelayCs = 8;

class Animations {
 public:
  void Add(const std::function<QImage(int frame)>& frame, const QSize& size, const QString& path) {
    QImage strip = Blank(QSize(size.width() * kFrames, size.height()));
    QPainter painter(&strip);
    for (int i = 0; i < kFrames; ++i) painter.drawImage(i * size.width(), 0, frame(i));
    painter.end();
    const QString file = strips_.filePath(QString("%1.png").arg(jobs_.size()));
    Save(strip, file);
    QDir().mkpath(QFileInfo(path).path());
    jobs_.push_back({QString("convert '%1' +repage -colors 256 gif:- | convert gif:- -crop %2x%3 +repage "
                             "-set delay %4 -set dispose background -loop 0 '%5'")
                         .arg(file).arg(size.width()).arg(size.height()).arg(kFrameDelayCs).arg(path),
                     path});
  }

  // Runs the assembling commands, several at a time.
  void Finish() {
    constexpr size_t kAtOnce = 6;
    for (size_t first = 0; first < jobs_.size(); first += kAtOnce) {
      std::vector<std::unique_ptr<QProcess>> running;
      for (size_t i = first; i < std::min(jobs_.size(), first + kAtOnce); ++i) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->start("sh", {"-c", "set -e; " + jobs_[i].command});
      }
      for (size_t i = 0; i < running.size(); ++i) {
        QProcess& process = *running[i];
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
            !QFileInfo(jobs_[first + i].path).size())
          throw std::runtime_error("convert failed for " + jobs_[first + i].path.toStdString() + ": " +
                                   process.readAllStandardError().toStdString());
      }
    }
  }

 private:
  struct Job {
    QString command;
    QString path;
  };
  QTemporaryDir strips_;
  std::vector<Job> jobs_;
};

void Make(const QString& out, const Row& row, Animations& animations, const std::function<QImage(double phase)>& render) {
  const QString path = QDir(out).filePath(row.path);
  if (row.path.endsWith(".gif"))
    animations.Add([&](int i) { return render(double(i) / kFrames); }, row.size, path);
  else
    Save(render(0), path);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s OUT_DIR ICON_THEME_DIR ICONS_TABLE EMOJI_TABLE DRAWN_TABLE\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString theme = QString::fromLocal8Bit(argv[2]);
  try {
    Animations animations;
    for (const Row& row : ReadTable(QString::fromLocal8Bit(argv[3])))
      Make(out, row, animations, [&](double) { return RenderIcon(theme, row); });
    for (const Row& row : ReadTable(QString::fromLocal8Bit(argv[4])))
      // An animated sticker bobs and swells once per loop.
      Make(out, row, animations, [&](double phase) {
        const double wave = std::sin(2 * M_PI * phase);
        return RenderEmoji(row, row.path.endsWith(".gif") ? 0.86 + 0.08 * wave : 1.0, 0.05 * wave);
      });
    for (Row row : ReadTable(QString::fromLocal8Bit(argv[5]))) {
      // A drawing may hold an icon, named as "icon:context/name".
      for (QString& arg : row.args)
        if (arg.startsWith("icon:")) arg = IconFile(theme, arg.mid(5), row.size);
      Make(out, row, animations, [&](double phase) { return RenderDrawn(row, phase); });
    }
    animations.Finish();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gen_images: %s\n", error.what());
    return 1;
  }
  return 0;
}
