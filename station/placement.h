// Where windows and frames go on a screen, in whole pixels.
#pragma once

#include <span>

namespace motorlab {

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;  // top-left corner and size, logical pixels
  bool operator==(const ScreenRect&) const = default;
};

// Where a window whose frame is `frame` goes on a screen whose free area is `available`: where
// it fits, where it is; where it would reach past an edge, moved back just enough; where it is
// larger than the area, with its top-left corner at the area's.
ScreenPoint place_inside(const ScreenRect& frame, const ScreenRect& available);

// A logical coordinate near `at` that falls on a whole device pixel at `dpr` device pixels per
// logical one (at 150 % every other one, at 125 % every fourth): a frame that starts or ends
// inside a device pixel loses that line. `up` takes the next such coordinate, otherwise the
// nearest; `at` itself where none is near.
int on_device_pixel(int at, double dpr, bool up);

struct ScreenSize {
  int width = 0, height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// The least client area that shows every one of `controls` (placed in it) whole, with `margin`
// to the right of and below the farthest: a window's minimum size.
ScreenSize extent_of(std::span<const ScreenRect> controls, int margin);

// A second window (the journal) beside a window whose frame is `station`, inside `available`,
// not over it: on the side with room for all of `wanted`, right, left, below or above in that
// order; else on the side with the most room, made smaller but not below `least`; else, where
// only moving the station makes room, the station moved towards an edge as little as needed;
// on a screen too small even for that, at its right edge over the station. Frames, logical
// pixels.
struct Beside {
  ScreenRect station;  // where the station's frame goes (where it is unless it had to move)
  ScreenRect second;
  bool operator==(const Beside&) const = default;
};
Beside place_beside(const ScreenRect& station, ScreenSize wanted, ScreenSize least,
                    const ScreenRect& available);

// `r` with its edges on whole device pixels: its corner at the nearest, its far edges at the
// next ones, so that it never shrinks.
ScreenRect on_device_pixels(const ScreenRect& r, double dpr);

}  // namespace motorlab
