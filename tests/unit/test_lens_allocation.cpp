// The per-pixel path allocates nothing: every heap allocation of this test binary is counted while the
// lens runs over whole images of every projection, mono and stereo.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "full_frame_lens.h"
#include "lens.h"

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
  if (g_counting.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

// The non-throwing form too, so that everything the replaced delete frees came from malloc (other tests of
// this binary allocate that way, and a sanitizer's own new would not match the free).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  if (g_counting.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}

// Every new above allocates with malloc, so free is the matching release; GCC cannot see that the operators
// are replaced and warns about the pairing when it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace
{
LensState Lens(LensProjection projection, bool stereo)
{
  LensState lens = FullFrameLens(projection, 64, 32);
  lens.stereoShift = 4;
  lens.cylinderHeight = 100;
  if (stereo)
    SetStereoEye(lens, 0, 1, 1000.0);  // the left eye, converging at 1000 units
  return lens;
}

TEST(LensAllocation, RaysAndMasksAllocateNothing)
{
  const LensProjection projections[] = {LensProjection::Fisheye, LensProjection::Panorama,
                                        LensProjection::Cylindrical, LensProjection::Cubemap};
  for (LensProjection projection : projections)
    for (bool stereo : {false, true})
    {
      const LensState lens = Lens(projection, stereo);
      g_allocations.store(0);
      g_counting.store(true);
      double sum = 0;
      for (Int32 y = -2; y < 34; ++y)
        for (Int32 x = -2; x < 66; ++x)
        {
          LensRay ray;
          ComputeLensRay(lens, x + 0.5, y + 0.5, ray);
          sum += ray.direction.x + (IsMaskedPixel(lens, x, y) ? 1 : 0);
        }
      g_counting.store(false);
      EXPECT_EQ(g_allocations.load(), 0) << int(projection) << " stereo " << stereo << " " << sum;
    }
}
}  // namespace
