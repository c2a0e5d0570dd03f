// Memory given back: after a large body count and a small one, the process
// holds about what a fresh start with the small one holds. A program of its
// own, so that the fresh start is this process's own. Linux only: resident
// size from /proc/self/status (resident_size.h).

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "form_fixture.h"
#include "resident_size.h"

namespace velmora {

namespace {

// 200 000 bodies claim some 146 MB (728 bytes a body). What may stay after
// going back to 3: the allocator's bookkeeping and the odd page a live block
// keeps, far below one large count's arrays or its selector; without the
// allocator's trim some 60 MB stayed, growing to 90 MB over the cycles.
constexpr std::int64_t kMarginKiB = 8 * 1024;

#if defined(__SANITIZE_ADDRESS__) || !defined(__linux__)
// AddressSanitizer keeps freed memory in quarantine: resident size says
// nothing about memory given back there. Elsewhere than on Linux (under Wine
// /proc/self/status is Wine's own) there is no such figure to read.
constexpr bool kResidentSizeMeaningful = false;
#else
constexpr bool kResidentSizeMeaningful = true;
#endif

TEST_F(FormTest, ALargeCountsMemoryIsGivenBackAfterASmallOne) {
  const std::int64_t fresh = ResidentKiB();
  if (fresh < 0 || !kResidentSizeMeaningful) GTEST_SKIP() << "no meaningful resident size here";
  TForm_Velmora& f = *form;
  std::int64_t large = 0, back = 0;
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    Type(f.Edit_MBPNumber, "200000");
    ASSERT_EQ(f.MultiBodyModel.Count, 200000);
    QApplication::processEvents();
    large = ResidentKiB();
    Type(f.Edit_MBPNumber, "3");
    ASSERT_EQ(f.MultiBodyModel.Count, 3);
    QApplication::processEvents();
    back = ResidentKiB();
    std::cout << "memory: resident KiB " << fresh << " fresh, " << large << " with 200 000 bodies, " << back
              << " back at 3 (cycle " << cycle << ")" << std::endl;
    // Of their 140 MB, what is written at once: the selector, the masses and states.
    EXPECT_GT(large - fresh, 40 * 1024) << "200 000 bodies hardly took memory: nothing to give back";
    EXPECT_LE(back - fresh, kMarginKiB);
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace

}  // namespace velmora
