#include "buffers.h"

#include "preconditions.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace velmora {

namespace {

// Byte size of count elements of elementSize bytes; refuses negative counts and
// sizes that do not fit size_t instead of letting them wrap.
std::size_t ByteSize(long long count, std::size_t elementSize) {
  if (count < 0) throw std::bad_alloc();
  const auto n = static_cast<unsigned long long>(count);
  if (n != 0 && n > SIZE_MAX / elementSize) throw std::bad_alloc();
  return static_cast<std::size_t>(n) * elementSize;
}

// realloc that treats a zero size as a one-byte block, so that a valid pointer
// (not null, not freed) always comes back.
void* Reallocate(void* p, std::size_t bytes) {
  void* q = std::realloc(p, bytes == 0 ? 1 : bytes);
  if (q == nullptr) throw std::bad_alloc();
  return q;
}

}  // namespace

Vector AllocVector(int n) { return static_cast<Vector>(Reallocate(nullptr, ByteSize(n, sizeof(double)))); }

Vector ResizeVector(Vector p, int n) {
  if (p == nullptr) return AllocVector(n);
  return static_cast<Vector>(Reallocate(p, ByteSize(n, sizeof(double))));
}

void FreeVector(Vector p) { std::free(p); }

void CopyVector(int n, const double* source, double* destination) {
  VELMORA_EXPECTS(n >= 0 && (n == 0 || (source != nullptr && destination != nullptr)));
  for (int i = 0; i < n; ++i) destination[i] = source[i];
}

namespace {

void LinkRows(Matrix m, int rows, int cols) {
  for (int i = 1; i < rows; ++i) m[i] = m[i - 1] + cols;
}

}  // namespace

Matrix AllocMatrix(int rows, int cols) {
  const std::size_t blockBytes = ByteSize(static_cast<long long>(rows) * cols, sizeof(double));
  auto m = static_cast<Matrix>(Reallocate(nullptr, ByteSize(rows, sizeof(double*))));
  try {
    m[0] = static_cast<double*>(Reallocate(nullptr, blockBytes));
  } catch (...) {
    std::free(m);
    throw;
  }
  LinkRows(m, rows, cols);
  return m;
}

Matrix ResizeMatrix(Matrix m, int rows, int cols) {
  if (m == nullptr) return AllocMatrix(rows, cols);
  const std::size_t blockBytes = ByteSize(static_cast<long long>(rows) * cols, sizeof(double));
  const std::size_t rowBytes = ByteSize(rows, sizeof(double*));
  // Grow the block first: if that fails the matrix is left exactly as it was.
  m[0] = static_cast<double*>(Reallocate(m[0], blockBytes));
  m = static_cast<Matrix>(Reallocate(m, rowBytes));
  LinkRows(m, rows, cols);
  return m;
}

void FreeMatrix(Matrix m) {
  if (m == nullptr) return;
  std::free(m[0]);
  std::free(m);
}

}  // namespace velmora
