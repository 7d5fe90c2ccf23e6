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

// The controls' far edges and a margin.
TEST(ExtentOf, TheFarthestEdgesAndAMargin) {
  const ScreenRect controls[] = {{10, 10, 100, 20}, {500, 5, 80, 30}, {40, 400, 60, 25}};
  EXPECT_EQ(extent_of(controls, 8), (ScreenSize{588, 433}));
  EXPECT_EQ(extent_of({}, 8), (ScreenSize{0, 0}));
}

// Beside, never over the station while the screen can avoid it: the first side with room for
// the whole size, else the roomiest side with the size made smaller, else the station moved,
// and on a screen too small for both, at its right edge.
TEST(PlaceBeside, OnASideWithRoomElseSmallerElseTheStationMoved) {
  const ScreenSize wanted{540, 300}, least{200, 200};
  const ScreenRect screen{0, 0, 1366, 740};
  const struct {
    const char* what;
    ScreenRect station, available;
    Beside expected;
  } cases[] = {
      {"right", {100, 100, 677, 470}, screen, {{100, 100, 677, 470}, {777, 100, 540, 300}}},
      {"left", {700, 100, 600, 470}, screen, {{700, 100, 600, 470}, {160, 100, 540, 300}}},
      {"below", {500, 100, 450, 300}, screen, {{500, 100, 450, 300}, {500, 400, 540, 300}}},
      {"1366x768 at 100 %: on the right, narrower",
       {158, 106, 677, 470},
       screen,
       {{158, 106, 677, 470}, {835, 106, 531, 300}}},
      {"1366x768 at 150 %: the station moved left",
       {126, 20, 677, 470},
       {0, 0, 910, 490},
       {{0, 20, 677, 470}, {677, 20, 233, 300}}},
      {"too small for both",
       {0, 0, 677, 470},
       {0, 0, 800, 500},
       {{0, 0, 677, 470}, {260, 0, 540, 300}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(place_beside(c.station, wanted, least, c.available), c.expected);
  }
}

}  // namespace
}  // namespace motorlab
