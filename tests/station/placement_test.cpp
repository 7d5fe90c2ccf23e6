// Whole device pixels at fractional scales (the window's tests hold place_inside to its cases).
#include "station/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace motorlab {
namespace {

TEST(OnDevicePixel, TheNearestOrNextCoordinateOnAWholeDevicePixel) {
  const struct {
    int at;
    double dpr;
    bool up;
    int expected;
  } cases[] = {
      {7, 1.0, false, 7},    {7, 2.0, true, 7},     // every coordinate is whole
      {7, 1.5, true, 8},     {7, 1.5, false, 8},    // every other one; a tie goes up
      {8, 1.5, true, 8},     {-3, 1.5, false, -2},  //
      {9, 1.25, false, 8},   {9, 1.25, true, 12},   // every fourth
      {11, 1.25, false, 12}, {13, 1.25, false, 12},
      {50, 1.01, false, 50}, {50, 1.01, true, 50},  // none within reach: where it was
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + " at " + std::to_string(c.dpr) + (c.up ? " up" : ""));
    EXPECT_EQ(on_device_pixel(c.at, c.dpr, c.up), c.expected);
  }
}

// Its corner moves to the nearest whole pixels, its far edges to the next: every edge on whole
// device pixels, and never smaller than it was.
TEST(OnDevicePixels, PutsEveryEdgeOnAWholePixelAndNeverShrinks) {
  for (double dpr : {1.0, 1.25, 1.5, 1.75, 2.0}) {
    for (int x = 40; x < 48; ++x) {
      const ScreenRect r{x, 2 * x - 33, 97 + x % 5, 25 + x % 3};
      const ScreenRect s = on_device_pixels(r, dpr);
      SCOPED_TRACE(std::to_string(dpr) + " " + std::to_string(x));
      for (int edge : {s.x, s.y, s.x + s.width, s.y + s.height})
        EXPECT_DOUBLE_EQ(edge * dpr, std::round(edge * dpr)) << edge;
      EXPECT_LE(std::abs(s.x - r.x), 2);
      EXPECT_LE(std::abs(s.y - r.y), 2);
      EXPECT_GE(s.width, r.width);
      EXPECT_GE(s.height, r.height);
      EXPECT_LT(s.width, r.width + 4);
    }
  }
}

}  // namespace
}  // namespace motorlab
