// The number type of every model quantity, and the bits that carry one.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace motorlab {

// All model arithmetic is x87 double-extended: results are defined to the last of its 64 bits.
using real = long double;
static_assert(std::numeric_limits<real>::digits == 64,
              "the engine model needs the x87 80-bit extended type as long double");
static_assert(std::numeric_limits<real>::is_iec559);

// The ten bytes that carry an x87 value (significand, sign and exponent), as integers.
struct RealBits {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;
  friend bool operator==(const RealBits&, const RealBits&) = default;
};
inline RealBits bits_of(const real& x) {
  RealBits b;
  std::memcpy(&b.significand, &x, sizeof b.significand);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const unsigned char*>(&x) + 8,
              sizeof b.sign_exponent);
  return b;
}

}  // namespace motorlab
