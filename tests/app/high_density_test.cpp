// The drawing areas on a screen with a device pixel ratio of 2: pictures at
// device resolution, every stated size and the pointer in logical pixels.
//
// The offscreen platform is given two screens, ratio 1 and ratio 2, so that a
// window can also be moved from one to the other. The dense one reports twice
// the base DPI, as a desktop scaled to 200 % does, rather than a platform
// ratio ("dpr"): on Qt 6.8 a window of this platform keeps ratio 1 whatever
// its screen's "dpr" says, while the scale factor that Qt derives from the
// DPI applies to screens and windows alike on every Qt 6.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <vector>

#include "Unit_velmora.h"
#include "form_fixture.h"
#include "number_text.h"

namespace velmora {

namespace {

constexpr char kScreens[] = R"({"screens": [
  {"name": "standard", "x": 0, "y": 0, "width": 1200, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96},
  {"name": "dense", "x": 1200, "y": 0, "width": 2400, "height": 2000, "logicalDpi": 192, "logicalBaseDpi": 96}]})";

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

QScreen* Screen(const char* name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == name) return screen;
  return nullptr;
}

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

/// The device pixels of one colour: their bounding box.
QRect ColourBounds(const QImage& picture, const QColor& colour) {
  QRect bounds;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixelColor(x, y) == colour) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

/// Whether some 2×2 block of device pixels, aligned as the blocks of a picture
/// drawn at half resolution and scaled up, holds the colour beside another.
/// A scaled-up picture has no such block.
bool HasDeviceResolutionEdge(const QImage& picture, const QRect& area, const QColor& colour) {
  for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2)
    for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
      const int hits = (picture.pixelColor(x, y) == colour) + (picture.pixelColor(x + 1, y) == colour) +
                       (picture.pixelColor(x, y + 1) == colour) + (picture.pixelColor(x + 1, y + 1) == colour);
      if (hits != 0 && hits != 4) return true;
    }
  return false;
}

class HighDensityTest : public FormTest {
 protected:
  // The screens are given to the platform before the application starts.
  static void SetUpTestSuite() {
    // Named relative to the working folder: Qt splits the platform's options
    // at every colon, a Windows drive letter's too.
    static QTemporaryDir dir(QDir::current().filePath("high_density_XXXXXX"));
    const QString config = QDir::current().relativeFilePath(dir.filePath("screens.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kScreens);
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + QDir::toNativeSeparators(config)).toLocal8Bit());
    FormTest::SetUpTestSuite();
  }

  // Each test shows the form on the screen it names.
  void SetUp() override { RecordErrors(); }

  /// The real main window shown on the named screen, its first pictures drawn.
  void Show(const char* screen) {
    QScreen* target = Screen(screen);
    ASSERT_NE(target, nullptr) << "the offscreen platform did not take the screen configuration";
    ShowForm(target);
  }

  void TearDown() override {
    FormTest::TearDown();
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  /// Body 1's disc (red, mass 0.5) in the picture: its box in logical pixels is
  /// 14 pixels per unit of mass around its centre, so in device pixels twice
  /// that. Its velocity line runs upward, so left, right and bottom are the disc's.
  void ExpectBodyOneDiscAtDeviceResolution() {
    const QImage& picture = form->Image_TBP->Picture();
    ASSERT_EQ(picture.devicePixelRatio(), 2.0);
    const Point2D centre = form->ThreeBodyViewState.BodyScreen[0];
    const double radius = 14 * form->ThreeBodyModel.Mass[0];
    const QRect red = ColourBounds(picture, kRed);
    EXPECT_EQ(red.left(), 2 * Trunc(centre.x - radius));
    EXPECT_EQ(red.right(), 2 * Trunc(centre.x + radius) - 1);
    EXPECT_EQ(red.bottom(), 2 * Trunc(centre.y + radius) - 1);
    EXPECT_TRUE(HasDeviceResolutionEdge(picture, red, kRed)) << "the disc was drawn at half resolution";
  }
};

TEST_F(HighDensityTest, PictureIsBackedAtTheScreensRatioAndSizedInLogicalPixels) {
  Show("dense");
  Image* image = form->Image_TBP;
  ASSERT_EQ(image->devicePixelRatioF(), 2.0);
  EXPECT_EQ(image->Width(), form->Panel_TBPAnim->width());
  EXPECT_EQ(image->Height(), form->Panel_TBPAnim->height());
  EXPECT_EQ(image->Picture().size(), 2 * form->Panel_TBPAnim->size());
  ExpectBodyOneDiscAtDeviceResolution();
}

TEST_F(HighDensityTest, VelocityLinesAreOneLogicalPixelWide) {
  Show("dense");
  // Body 1's line leaves its disc upward: the rows between the handle and the
  // disc's top hold only the line.
  const QImage& picture = form->Image_TBP->Picture();
  const Point2D centre = form->ThreeBodyViewState.BodyScreen[0];
  const Point2D handle = form->ThreeBodyViewState.HandleScreen[0];
  const int lineRow = 2 * Trunc(handle.y);
  ASSERT_LT(Trunc(handle.y), Trunc(centre.y - 7)) << "the line does not leave the disc";
  std::vector<int> redColumns;
  for (int x = 0; x < picture.width(); ++x)
    if (picture.pixelColor(x, lineRow) == kRed) redColumns.push_back(x);
  EXPECT_EQ(redColumns, (std::vector<int>{2 * Trunc(centre.x), 2 * Trunc(centre.x) + 1}));
}

struct PickCase {
  const char* name;
  int offset;      // logical pixels below body 3's centre
  bool picksBody;  // otherwise the press pans the view
};

class HighDensityPickTest : public HighDensityTest, public ::testing::WithParamInterface<PickCase> {};

// The pick square's half-side is 25 logical pixels, 50 device pixels; a press
// and a drag move the body by logical pixels.
TEST_P(HighDensityPickTest, PickSquareAndDragAreInLogicalPixels) {
  Show("dense");
  Image* image = form->Image_TBP;
  velmora::ThreeBodyModel& model = form->ThreeBodyModel;
  const Point2D before = form->ThreeBodyViewState.BodyScreen[2];
  const Point2D worldBefore(model.State[4], model.State[5]);
  // Past the centre by offset whole pixels, measured from the exact centre.
  const QPoint press(Trunc(before.x), GetParam().picksBody ? Trunc(before.y) + GetParam().offset
                                                           : static_cast<int>(std::ceil(before.y)) + GetParam().offset);
  const QPoint to = press + QPoint(30, 20);
  QTest::mousePress(image, Qt::LeftButton, {}, press);
  QTest::mouseMove(image, to);
  QTest::mouseRelease(image, Qt::LeftButton, {}, to);

  const Point2D after = form->ThreeBodyViewState.BodyScreen[2];
  if (GetParam().picksBody) {
    EXPECT_NEAR(after.x, to.x(), 1e-6);
    EXPECT_NEAR(after.y, to.y(), 1e-6);
    EXPECT_EQ(form->Edit_TBPPos3x->text(), QString::fromStdString(FloatToText(model.State[4])));
  } else {
    EXPECT_EQ(model.State[4], worldBefore.x);
    EXPECT_EQ(model.State[5], worldBefore.y);
    EXPECT_NEAR(after.x, before.x + 30, 1e-6);
    EXPECT_NEAR(after.y, before.y + 20, 1e-6);
  }
  // The disc is drawn where the model says, in device pixels.
  EXPECT_EQ(image->Picture().pixelColor(2 * Trunc(after.x), 2 * Trunc(after.y)), kBlue);
}

INSTANTIATE_TEST_SUITE_P(Offsets, HighDensityPickTest,
                         ::testing::Values(PickCase{"inside_24", 24, true}, PickCase{"edge_25", 25, false}),
                         [](const ::testing::TestParamInfo<PickCase>& info) { return info.param.name; });

TEST_F(HighDensityTest, PictureFollowsTheWindowToAScreenOfAnotherRatio) {
  Show("standard");
  ASSERT_EQ(form->Image_TBP->Picture().devicePixelRatio(), 1.0);
  form->windowHandle()->setScreen(Screen("dense"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Image_TBP->Picture().devicePixelRatio() == 2.0; }, 5000))
      << "the picture kept ratio " << form->Image_TBP->Picture().devicePixelRatio();
  // Redrawn at the new ratio, not the old picture scaled up.
  ExpectBodyOneDiscAtDeviceResolution();
}

}  // namespace

}  // namespace velmora
