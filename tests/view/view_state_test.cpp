// The view record beside the multi-body model: sized with it, both or neither,
// and counted with it when a body count is checked.

#include "view_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "multi_body_memory.h"

namespace {

// An operator new that can be told to fail: the (skip + 1)-th request of
// exactly failingBytes bytes throws std::bad_alloc.
std::atomic<std::size_t> failingBytes{0};
std::atomic<int> matchingRequestsToSkip{0};

}  // namespace

void* operator new(std::size_t bytes) {
  if (bytes != 0 && bytes == failingBytes.load() && matchingRequestsToSkip.fetch_sub(1) == 0) {
    failingBytes = 0;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace velmora {

namespace {

// The model's count and arrays and every field of the record, positions by
// address and by value.
struct Snapshot {
  std::int32_t count, dragTarget;
  const void* arrays[4];
  std::vector<double> values;

  Snapshot(const MultiBodyModel& m, const ViewState& s)
      : count(m.Count), dragTarget(s.DragTarget), arrays{m.Mass, m.State, s.BodyScreen.data(), s.HandleScreen.data()} {
    for (const std::vector<Point2D>* points : {&s.BodyScreen, &s.HandleScreen})
      for (const Point2D& p : *points) values.insert(values.end(), {p.x, p.y});
    for (const Point2D& p : {s.ViewTopLeft, s.ViewBottomRight, s.DragAnchor}) values.insert(values.end(), {p.x, p.y});
  }

  bool operator==(const Snapshot&) const = default;
};

// Four bodies, and a record where every field holds something of its own.
void MakeEdited(MultiBodyModel& model, ViewState& state) {
  Resize(model, state, 4);
  for (int i = 0; i < 4; ++i) {
    state.BodyScreen[i].Set(i, 10 * i);
    state.HandleScreen[i].Set(-i, 5 * i);
  }
  state.DragTarget = 3;
  state.ViewTopLeft.Set(-1, 1), state.ViewBottomRight.Set(1, -1), state.DragAnchor.Set(4, 4);
}

TEST(ViewState, ResizeGivesEveryBodyAZeroScreenPositionAndKeepsTheView) {
  MultiBodyModel model;
  ViewState state;
  MakeEdited(model, state);
  for (int n : {4, 7, 2}) {
    SCOPED_TRACE(n);
    for (Point2D& p : state.BodyScreen) p.Set(11, 12);
    for (Point2D& p : state.HandleScreen) p.Set(13, 14);
    Resize(model, state, n);
    ASSERT_EQ(model.Count, n);
    ASSERT_EQ(state.BodyScreen.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(state.HandleScreen.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(state.BodyScreen[i].x, 0.0);
      EXPECT_EQ(state.BodyScreen[i].y, 0.0);
      EXPECT_EQ(state.HandleScreen[i].x, 0.0);
      EXPECT_EQ(state.HandleScreen[i].y, 0.0);
    }
    EXPECT_EQ(state.ViewTopLeft.x, -1.0);
    EXPECT_EQ(state.ViewBottomRight.y, -1.0);
    EXPECT_EQ(state.DragAnchor.x, 4.0);
    EXPECT_EQ(state.DragTarget, 3) << "ending the gesture is the pointer's business";
  }
}

// The smallest count whose memory, the record's included, exceeds the bound.
std::int64_t FirstCountAboveTheBoundWithTheView() {
  const auto fits = [](std::int64_t n) {
    return *MultiBodyBytes(n, ViewState::kBytesPerBody) <= MultiBodyMemoryBound();
  };
  std::int64_t above = 1;
  while (fits(above)) above *= 2;
  for (std::int64_t step = above / 2; step > 0; step /= 2)
    if (!fits(above - step)) above -= step;
  return above;
}

// Resizing to n is refused and changes neither the model nor the record.
void ExpectRefusedAndUnchanged(std::int64_t n) {
  MultiBodyModel model;
  ViewState state;
  MakeEdited(model, state);
  const Snapshot before(model, state);
  EXPECT_THROW(Resize(model, state, static_cast<int>(n)), BodyCountRefused);
  EXPECT_TRUE(Snapshot(model, state) == before);
}

TEST(ViewState, RefusedCountsLeaveTheModelAndTheRecordAsTheyWere) {
  for (const std::int64_t n : {0, -2}) {
    SCOPED_TRACE(n);
    ExpectRefusedAndUnchanged(n);
  }

  // The count the record's bytes alone push past the memory bound.
  const std::int64_t aboveBound = FirstCountAboveTheBoundWithTheView();
  ASSERT_NO_THROW(CheckBodyCount(aboveBound)) << "the model alone must be accepted, so that only the record's bytes "
                                                 "refuse the count";
  SCOPED_TRACE("the model fits, the record's positions do not");
  ExpectRefusedAndUnchanged(aboveBound);
}

// Either of the record's two allocations failing, after the other succeeded,
// must leave the model and the record unchanged.
TEST(ViewState, AFailedAllocationLeavesTheModelAndTheRecordAsTheyWere) {
  constexpr int kCount = 77;
  for (int skip : {0, 1}) {
    SCOPED_TRACE(skip == 0 ? "body screen positions" : "handle screen positions");
    MultiBodyModel model;
    ViewState state;
    MakeEdited(model, state);
    const Snapshot before(model, state);
    matchingRequestsToSkip = skip;
    failingBytes = kCount * sizeof(Point2D);
    EXPECT_THROW(Resize(model, state, kCount), BodyCountRefused);
    failingBytes = 0;
    EXPECT_TRUE(Snapshot(model, state) == before);
    Resize(model, state, kCount);
    EXPECT_EQ(model.Count, kCount);
    EXPECT_EQ(state.HandleScreen.size(), static_cast<std::size_t>(kCount));
  }
}

// 344 bytes per body for the model, its step and the rule's segment record,
// and 32 for the view's record: 376 at every count, nothing that grows as N^2.
TEST(ViewState, ABodyCountClaims376BytesPerBody) {
  for (std::int64_t n : {1, 3, 383, 384, 1000, 10'000'000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(*MultiBodyBytes(n, ViewState::kBytesPerBody), static_cast<std::uint64_t>(376 * n));
  }
}

}  // namespace

}  // namespace velmora
