#include "station/placement.h"

#include <algorithm>
#include <cmath>

namespace motorlab {

ScreenPoint place_inside(const ScreenRect& frame, const ScreenRect& available) {
  const auto fit = [](int at, int size, int low, int length) {
    return std::max(low, std::min(at, low + length - size));
  };
  return ScreenPoint{fit(frame.x, frame.width, available.x, available.width),
                     fit(frame.y, frame.height, available.y, available.height)};
}

int on_device_pixel(int at, double dpr, bool up) {
  const auto whole = [dpr](int c) {
    const double device = c * dpr;
    return std::abs(device - std::round(device)) < 1e-6;
  };
  for (int k = 0; k < 8; ++k) {
    if (whole(at + k)) return at + k;
    if (!up && whole(at - k)) return at - k;
  }
  return at;
}

ScreenRect on_device_pixels(const ScreenRect& r, double dpr) {
  const int left = on_device_pixel(r.x, dpr, false);
  const int top = on_device_pixel(r.y, dpr, false);
  const int right = on_device_pixel(left + r.width, dpr, true);
  const int bottom = on_device_pixel(top + r.height, dpr, true);
  return ScreenRect{left, top, right - left, bottom - top};
}

}  // namespace motorlab
