// Half a minute of both clocks at full speed with a few hundred bodies on the
// multi-body tab, while the window is resized, the body count changed, the view
// fitted and bodies dragged now and then. Resident memory must level off once
// every kind of action has happened, and every state stays finite or ends in
// one error box with its clock stopped.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "form_fixture.h"
#include "form_invariants.h"
#include "resident_size.h"

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRun = std::chrono::seconds(30);
// Long enough for every window size and body count below to have been used
// once, so that the baseline holds the largest pictures and tables.
constexpr auto kWarmUp = std::chrono::seconds(6);
constexpr auto kBetweenActions = std::chrono::milliseconds(300);
// Growth allowed after the warm-up: the allocator keeps some freed blocks of
// the pictures and model arrays that come and go; a leak of one picture or one
// state per action would pass this within seconds.
constexpr std::int64_t kGrowthMarginKiB = 4 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine and adds shadow memory:
// resident size says nothing about leaks there (LeakSanitizer checks at exit).
constexpr bool kResidentSizeMeaningful = false;
#else
constexpr bool kResidentSizeMeaningful = true;
#endif

const QSize kWindowSizes[] = {{900, 700}, {500, 300}, {1000, 800}, {640, 480}};
// Both sides of the count from which the derivative takes two threads.
const char* const kBodyCounts[] = {"400", "250", "300"};

class SoakTest : public FormTest {
 protected:
  /// Presses on body `body` of the multi-body tab (or on the picture's centre
  /// when it is drawn outside) and drags it a little in three moves.
  void DragBody(int body) {
    Image* image = form->Image_MBP;
    const Point2D& at = form->MultiBodyViewState.BodyScreen[body % form->MultiBodyModel.Count];
    QPoint from(static_cast<int>(at.x), static_cast<int>(at.y));
    if (!image->rect().contains(from)) from = image->rect().center();
    QTest::mousePress(image, Qt::LeftButton, {}, from);
    for (int k = 1; k <= 3; ++k) QTest::mouseMove(image, from + QPoint(5 * k, 3 * k));
    QTest::mouseRelease(image, Qt::LeftButton, {}, from + QPoint(15, 9));
  }

  void Act(int action) {
    switch (action % 4) {
      case 0:
        form->resize(kWindowSizes[(action / 4) % std::size(kWindowSizes)]);
        break;
      case 1:
        Type(form->Edit_MBPNumber, kBodyCounts[(action / 4) % std::size(kBodyCounts)]);
        break;
      case 2:
        DragBody(action * 37);
        break;
      case 3:
        Click(form->Button_MBPAdjust);
        break;
    }
  }
};

TEST_F(SoakTest, BothClocksAtFullSpeedKeepMemoryLevelAndStatesFinite) {
  TForm_Velmora& f = *form;
  std::int64_t ticks[2] = {0, 0};
  QObject::connect(f.Timer_TBP, &Timer::Tick, [&](Timer*) { ++ticks[0]; });
  QObject::connect(f.Timer_MBP, &Timer::Tick, [&](Timer*) { ++ticks[1]; });
  f.PageControl_Velmora->setCurrentWidget(f.TabSheet1);
  Type(f.Edit_MBPNumber, kBodyCounts[0]);
  Type(f.Edit_TBPWait, "0");
  Type(f.Edit_MBPWait, "0");
  Click(f.Button_TBPAnim);
  Click(f.Button_MBPAnim);
  ASSERT_TRUE(errors.empty()) << errors.front();

  const std::int64_t atStart = ResidentKiB();
  std::int64_t baseline = -1, peak = -1;
  const Clock::time_point start = Clock::now();
  int actions = 0;
  while (Clock::now() - start < kRun) {
    Act(actions++);
    const std::string broken = BrokenInvariant(f);
    ASSERT_EQ(broken, "") << "after action " << actions;
    // A failed step shows one error and stops its clock; nothing repeats it.
    ASSERT_LE(errors.size(), 2u) << errors.back();
    QTest::qWait(static_cast<int>(kBetweenActions.count()));
    const std::int64_t resident = ResidentKiB();
    if (Clock::now() - start < kWarmUp) continue;
    if (baseline < 0) baseline = resident;
    peak = std::max(peak, resident);
  }
  const std::int64_t atEnd = ResidentKiB();
  std::cout << "soak: " << actions << " actions, " << ticks[0] << " three-body and " << ticks[1]
            << " multi-body ticks; resident KiB: " << atStart << " at start, " << baseline
            << " after the warm-up, peak " << peak << ", " << atEnd << " at the end (growth allowed "
            << kGrowthMarginKiB << ")" << std::endl;

  for (const std::string& e : errors) std::cout << "soak: error box: " << e << std::endl;
  EXPECT_EQ(f.Timer_TBP->Enabled() + f.Timer_MBP->Enabled() + errors.size(), 2u)
      << "each clock runs to the end, or one error box stopped it";
  EXPECT_GT(ticks[0], 1000) << "the three-body clock hardly ran";
  EXPECT_GT(ticks[1], 100) << "the multi-body clock hardly ran";
  if (kResidentSizeMeaningful) {
    ASSERT_GT(baseline, 0) << "no resident size from the operating system";
    EXPECT_LE(peak - baseline, kGrowthMarginKiB) << "resident memory grew after the warm-up";
  }
}

}  // namespace

}  // namespace velmora
