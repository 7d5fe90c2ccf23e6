/*
 * Computes window and frame positions with integer arithmetic on rectangles, keeping no state.
 * Positions are clamped along each axis separately; place_beside() builds on that by trying the
 * four sides of the station in turn, then a moved station, then an overlap. The last two functions
 * shift coordinates so that edges fall on whole device pixels.
 */
#include "station/placement.h"

#include <algorithm>
#include <cmath>

namespace motorlab {

ScreenPoint place_inside(const ScreenRect& frame, const ScreenRect& available) {
  const auto fit = [](int at, int size, int low, int length) {
    // The outer max lets the low edge win. On a 1920 wide screen from 0, a 300 wide frame at 1900
    // moves to 1620; a 2000 wide one would get -80 and goes to 0.
    return std::max(low, std::min(at, low + length - size));
  };
  return ScreenPoint{fit(frame.x, frame.width, available.x, available.width),
                     fit(frame.y, frame.height, available.y, available.height)};
}

ScreenSize extent_of(std::span<const ScreenRect> controls, int margin) {
  ScreenSize size;
  for (const ScreenRect& c : controls) {
    // A control at x 10, 100 wide, with margin 8 asks for 118. Without controls the size stays 0
    // by 0.
    size.width = std::max(size.width, c.x + c.width + margin);
    size.height = std::max(size.height, c.y + c.height + margin);
  }
  return size;
}

namespace {

// The second window on one side of the station: `room` across, beside it along the station's
// edge and kept inside the screen.
struct Side {
  // May be negative, when the station reaches past that edge of the screen.
  int room;
  bool across_x;  // right or left: the room is a width
  ScreenRect (*at)(const ScreenRect& station, ScreenSize size, const ScreenRect& available);
};

int along(int at, int size, int low, int length) {
  return std::max(low, std::min(at, low + length - size));
}

ScreenRect right_of(const ScreenRect& s, ScreenSize z, const ScreenRect& a) {
  return {s.x + s.width, along(s.y, z.height, a.y, a.height), z.width, z.height};
}
ScreenRect left_of(const ScreenRect& s, ScreenSize z, const ScreenRect& a) {
  return {s.x - z.width, along(s.y, z.height, a.y, a.height), z.width, z.height};
}
ScreenRect below(const ScreenRect& s, ScreenSize z, const ScreenRect& a) {
  return {along(s.x, z.width, a.x, a.width), s.y + s.height, z.width, z.height};
}
ScreenRect above(const ScreenRect& s, ScreenSize z, const ScreenRect& a) {
  return {along(s.x, z.width, a.x, a.width), s.y - z.height, z.width, z.height};
}

}  // namespace

Beside place_beside(const ScreenRect& station, ScreenSize wanted, ScreenSize least,
                    const ScreenRect& available) {
  const ScreenRect& a = available;
  const Side sides[] = {
      {a.x + a.width - (station.x + station.width), true, right_of},
      {station.x - a.x, true, left_of},
      {a.y + a.height - (station.y + station.height), false, below},
      {station.y - a.y, false, above},
  };
  // Along the station's edge the second window takes what the screen has.
  const auto sized = [&](const Side& side, int room) {
    return side.across_x
               ? ScreenSize{std::min(wanted.width, room), std::min(wanted.height, a.height)}
               : ScreenSize{std::min(wanted.width, a.width), std::min(wanted.height, room)};
  };
  for (const Side& side : sides) {
    // The order of `sides` is the order of preference, since the first side with full room wins.
    if (side.room >= (side.across_x ? wanted.width : wanted.height))
      return {station, side.at(station, sized(side, side.room), a)};
  }
  // Else the side that gives the largest share of the wanted size.
  const auto share = [&](const Side& side) {
    // Shares make widths and heights comparable: 500 of a wanted width of 1000 is 0.5 and loses to
    // 300 of a wanted height of 500, which is 0.6.
    return static_cast<double>(side.room) / (side.across_x ? wanted.width : wanted.height);
  };
  const Side* roomiest = nullptr;
  for (const Side& side : sides) {
    if (side.room < (side.across_x ? least.width : least.height)) continue;
    // The strict comparison leaves a tie to the earlier side.
    if (roomiest == nullptr || share(side) > share(*roomiest)) roomiest = &side;
  }
  if (roomiest != nullptr)
    return {station, roomiest->at(station, sized(*roomiest, roomiest->room), a)};

  // Room made by moving the station to the left edge (or the top), the second window after it.
  if (a.width - station.width >= least.width) {
    const ScreenRect moved{a.x, station.y, station.width, station.height};
    // Only across_x of sides[0] matters to sized() here; the room is passed apart, because the one
    // stored in it belongs to the unmoved station.
    return {moved, right_of(moved, sized(sides[0], a.width - station.width), a)};
  }
  if (a.height - station.height >= least.height) {
    const ScreenRect moved{station.x, a.y, station.width, station.height};
    return {moved, below(moved, sized(sides[2], a.height - station.height), a)};
  }
  const ScreenSize size{std::min(wanted.width, a.width), std::min(wanted.height, a.height)};
  return {station,
          {a.x + a.width - size.width, along(station.y, size.height, a.y, a.height), size.width,
           size.height}};
}

int on_device_pixel(int at, double dpr, bool up) {
  const auto whole = [dpr](int c) {
    const double device = c * dpr;
    // The tolerance absorbs rounding: 10 * 1.1 is not exactly 11 in a double.
    return std::abs(device - std::round(device)) < 1e-6;
  };
  // Searches outwards, upwards first at each distance. At 1.25, 101 goes down to 100 (device pixel
  // 125), but with `up` to 104 (130).
  for (int k = 0; k < 8; ++k) {
    if (whole(at + k)) return at + k;
    if (!up && whole(at - k)) return at - k;
  }
  return at;
}

ScreenRect on_device_pixels(const ScreenRect& r, double dpr) {
  const int left = on_device_pixel(r.x, dpr, false);
  const int top = on_device_pixel(r.y, dpr, false);
  // Measured from the moved left edge, not from r.x, so the width cannot shrink when the left edge
  // moves right. At 1.25, x 101 and width 50 give left 100, right 152 and width 52.
  const int right = on_device_pixel(left + r.width, dpr, true);
  const int bottom = on_device_pixel(top + r.height, dpr, true);
  return ScreenRect{left, top, right - left, bottom - top};
}

}  // namespace motorlab
