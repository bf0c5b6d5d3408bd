// How the program draws without shaders, alike in Qt Quick's OpenGL and
// software renderers (pictures cut to a shape, glows), and which of the two
// renderers it chooses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcessEnvironment>

#include "desktop/h_glow.h"
#include "desktop/h_shaped_image.h"
#include "shell/program.h"

namespace {

// Checks drawing by reading single pixels of small pictures made in memory, so no window or screen
// is needed. A source picture in two colours shows by the colour of one pixel which part of it was
// drawn, and alpha 0 shows what was cut away. Glows are checked by size and by alpha along their
// middle row. The choice of renderer is tested apart from this, as a function of an environment
// and a GPU flag.
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;

// A picture of size whose left half is blue and right half red.
QImage TwoColourPicture(QSize size) {
  QImage picture(size, QImage::Format_ARGB32);
  picture.fill(kRed);
  // At width 80, columns 0 to 39 become blue and 40 to 79 stay red. The temporary painter ends
  // with the statement, before the picture is returned.
  QPainter(&picture).fillRect(0, 0, size.width() / 2, size.height(), QColor(kBlue));
  return picture;
}

// The braces of shape hold the size drawn, whether the picture is cropped to fill it (false fits
// it in whole), the corner radius and the corner kept square.
struct ShapeCase {
  const char* what;
  QSize picture;
  PictureShape shape;
  QPoint point;
  QRgb expected;  // 0: transparent
};

TEST(ShapePictureTest, CutsFitsAndCropsToTheShape) {
  using C = PictureShape;
  // Cropped to 40 by 40, the 80 by 40 picture shows its columns 20 to 59, so x 2 is column 22,
  // blue, and x 25 is column 45, red. Fitted, it shrinks to 40 by 20 and leaves ten empty rows
  // above and below.
  const ShapeCase cases[] = {
      {"a circle's centre", {80, 40}, {{40, 40}, true, 20, C::NoCorner}, {25, 20}, kRed},
      {"a circle's corner", {80, 40}, {{40, 40}, true, 20, C::NoCorner}, {1, 1}, 0},
      {"a circle's far corner", {80, 40}, {{40, 40}, true, 20, C::NoCorner}, {38, 38}, 0},
      {"a radius beyond half the side is a circle", {80, 40}, {{40, 40}, true, 90, C::NoCorner}, {1, 38}, 0},
      {"cropped: the middle half, blue then red", {80, 40}, {{40, 40}, true, 0, C::NoCorner}, {2, 20}, kBlue},
      {"cropped: fills top to bottom", {80, 40}, {{40, 40}, true, 0, C::NoCorner}, {38, 0}, kRed},
      {"fitted: room above the picture", {80, 40}, {{40, 40}, false, 0, C::NoCorner}, {20, 5}, 0},
      {"fitted: the whole picture, blue on the left", {80, 40}, {{40, 40}, false, 0, C::NoCorner}, {5, 20}, kBlue},
      {"no radius keeps the corners", {80, 40}, {{40, 30}, true, 0, C::NoCorner}, {0, 0}, kBlue},
      {"own bubble: top right square", {40, 30}, {{40, 30}, true, 8, C::TopRight}, {39, 0}, kRed},
      {"own bubble: top left round", {40, 30}, {{40, 30}, true, 8, C::TopRight}, {0, 0}, 0},
      {"own bubble: bottom right round", {40, 30}, {{40, 30}, true, 8, C::TopRight}, {39, 29}, 0},
      {"received bubble: top left square", {40, 30}, {{40, 30}, true, 8, C::TopLeft}, {0, 0}, kBlue},
      {"received bubble: top right round", {40, 30}, {{40, 30}, true, 8, C::TopLeft}, {39, 0}, 0},
      {"received bubble: bottom left round", {40, 30}, {{40, 30}, true, 8, C::TopLeft}, {0, 29}, 0},
  };
  for (const ShapeCase& c : cases) {
    const QImage shaped = shapePicture(TwoColourPicture(c.picture), c.shape);
    ASSERT_EQ(shaped.size(), c.shape.size) << c.what;
    EXPECT_EQ(shaped.pixel(c.point), c.expected) << c.what;
  }
}

TEST(ShapePictureTest, EdgesAreAntialiased) {
  const QImage shaped = shapePicture(TwoColourPicture({40, 40}), {{40, 40}, true, 20, PictureShape::NoCorner});
  // Along the top edge the circle covers a little of each pixel, then more.
  const int partial = qAlpha(shaped.pixel(12, 1));
  // The middle of pixel (12, 1) lies about 19.96 from the circle's centre, and the radius is 20,
  // so the edge runs through it.
  EXPECT_GT(partial, 0);
  EXPECT_LT(partial, 255);
}

TEST(ShapePictureTest, ANullPictureIsTransparent) {
  const QImage shaped = shapePicture(QImage(), {{10, 10}, true, 5, PictureShape::NoCorner});
  ASSERT_EQ(shaped.size(), QSize(10, 10));
  EXPECT_EQ(shaped.pixel(5, 5), 0u);
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TEST(ReadShapedPictureTest, ReadsAtTheDrawnSize) {
  for (const char* format : {"PNG", "JPG"}) {
    QByteArray bytes = Encoded(TwoColourPicture({800, 400}), format);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage shaped = readShapedPicture(&buffer, {{40, 40}, true, 20, PictureShape::NoCorner}, true);
    ASSERT_EQ(shaped.size(), QSize(40, 40)) << format;
    EXPECT_EQ(qAlpha(shaped.pixel(1, 1)), 0) << format;
    // Shrunk to 80 by 40 and cropped, x 30 is column 50, well inside the red half. JPG is lossy,
    // hence limits rather than exact colours.
    EXPECT_GT(qRed(shaped.pixel(30, 20)), 240) << format;
    EXPECT_LT(qBlue(shaped.pixel(30, 20)), 15) << format;
  }
}

TEST(ReadShapedPictureTest, UnreadableBytesGiveNothing) {
  QByteArray bytes("not a picture");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  EXPECT_TRUE(readShapedPicture(&buffer, {{40, 40}, true, 20, PictureShape::NoCorner}, false).isNull());
}

GlowShape Glow(QSizeF size, qreal glowRadius, qreal cornerRadius, qreal spread = 0.1) {
  return {size, glowRadius, spread, cornerRadius, QColor(0, 0, 0, 0x30)};
}

// The image is the rectangle plus the margin on both sides, times the ratio: 100 + 2 * 18 = 136,
// and 272 at ratio 2. The margin adds glow and corner radius, 8 + 10, but a corner radius of 100
// is capped, which leaves 14.
TEST(GlowTest, ReachesBeyondTheRectangle) {
  struct Case {
    const char* what;
    GlowShape glow;
    qreal ratio;
    qreal margin;
    QSize pixels;
  } cases[] = {
      {"glow and corner radius", Glow({100, 50}, 8, 10), 1, 18, {136, 86}},
      {"twice the pixels", Glow({100, 50}, 8, 10), 2, 18, {272, 172}},
      {"a corner radius beyond half the side", Glow({20, 20}, 2, 100), 1, 14, {48, 48}},
      {"no corner radius", Glow({20, 10}, 1, 0), 1, 1, {22, 12}},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(glowMargin(c.glow), c.margin) << c.what;
    EXPECT_EQ(glowImage(c.glow, c.ratio).size(), c.pixels) << c.what;
  }
}

TEST(GlowTest, FadesFromTheColourInsideToNothingOutside) {
  const GlowShape glow = Glow({100, 50}, 8, 10);
  const QImage image = glowImage(glow, 1);
  const int middle = image.height() / 2;
  EXPECT_EQ(image.pixel(image.width() / 2, middle), qPremultiply(glow.color.rgba()));
  EXPECT_LT(qAlpha(image.pixel(0, middle)), 2);
  EXPECT_LT(qAlpha(image.pixel(0, 0)), 1);
  // Starts below any alpha, so the first column passes. The 40 columns cross the margin of 18 and
  // go 22 pixels into the rectangle; equal neighbours are allowed, as the alpha climbs only to 48.
  int previous = -1;
  for (int x = 0; x < 40; ++x) {
    const int alpha = qAlpha(image.pixel(x, middle));
    EXPECT_GE(alpha, previous) << x;
    EXPECT_EQ(alpha, qAlpha(image.pixel(image.width() - 1 - x, middle))) << "mirrored at " << x;
    previous = alpha;
  }
  // A wider spread holds the full colour further out.
  const QImage spread = glowImage(Glow({100, 50}, 8, 10, 0.8), 1);
  EXPECT_GT(qAlpha(spread.pixel(15, middle)), qAlpha(image.pixel(15, middle)));
}

// A backend that is set and not empty decides even against the hardware: opengl stays without a
// GPU, and software wins on one.
TEST(SceneGraphChoiceTest, SoftwareWhereOpenGlWouldBeSoftware) {
  struct Case {
    const char* what;
    QStringList variables;
    bool gpuDevice;
    bool software;
  } cases[] = {
      {"a GPU", {}, true, false},
      {"no GPU", {}, false, true},
      {"the user's software backend on a GPU", {"QT_QUICK_BACKEND=software"}, true, true},
      {"the user's other backend without a GPU", {"QT_QUICK_BACKEND=opengl"}, false, false},
      {"the older variable", {"QMLSCENE_DEVICE=softwarecontext"}, true, true},
      {"an empty backend is none", {"QT_QUICK_BACKEND=", "QMLSCENE_DEVICE=software"}, true, true},
      {"Mesa told to draw in software", {"LIBGL_ALWAYS_SOFTWARE=1"}, true, true},
      {"Mesa told not to", {"LIBGL_ALWAYS_SOFTWARE=false"}, true, false},
      {"Mesa's software driver", {"GALLIUM_DRIVER=llvmpipe"}, true, true},
      {"a GPU driver named", {"GALLIUM_DRIVER=radeonsi"}, true, false},
  };
  for (const Case& c : cases) {
    // Starts empty, so the variables of the machine running the tests cannot change a case.
    QProcessEnvironment environment;
    // Splits at the first equals sign; "QT_QUICK_BACKEND=" gives a variable that is set but empty,
    // which must not count as a choice.
    for (const QString& variable : c.variables)
      environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    EXPECT_EQ(quickDrawsInSoftware(environment, c.gpuDevice), c.software) << c.what;
  }
}

}  // namespace
