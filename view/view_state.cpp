#include "view_state.h"

#include <new>

namespace velmora {

void Resize(MultiBodyModel& model, ViewState& state, int n) {
  CheckBodyCount(n, ViewState::kBytesPerBody);
  // The new positions are allocated before the model changes, and swapped in
  // only once it has: a failure on either side leaves both as they were.
  std::vector<Point2D> bodyScreen, handleScreen;
  try {
    bodyScreen.resize(static_cast<std::size_t>(n));
    handleScreen.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    throw BodyCountRefused::ForMemory(n);
  }
  Resize(model, n);
  state.BodyScreen.swap(bodyScreen);
  state.HandleScreen.swap(handleScreen);
}

}  // namespace velmora
