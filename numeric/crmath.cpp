#include "numeric/crmath.h"

#include <array>
#include <bit>
#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <cstring>

// How the functions work
// ----------------------
// The fast path is fixed-point arithmetic on 128-bit integers: the argument's 64-bit
// significand enters exactly, every product is truncated toward zero (by less than one unit of
// its last place when it is the exact floor, less than two when it is `mul_hi`, which leaves out
// the lowest partial product), and nothing else rounds. Each function counts
// its truncations into a bound `err` on the distance between the computed value V and the exact
// value, in units of V's last place, and rounds V - err and V + err to 64 bits: when both give
// the same number, so does the exact value, which lies between them (Ziv's rounding test, with
// the bound proven below for every argument the fast path takes). Otherwise, and for the
// arguments the fast path does not take, the slow method decides: exact integer interval
// arithmetic, whose bounds contain the exact value by construction, at 128 fraction bits and
// then twice as many until both bounds round to the same number. The exact value of each of
// these functions at a representable argument is transcendental (Lindemann) except at the
// arguments handled up front (exp 0, log 1, sin 0, cos 0), so it is never a rounding boundary
// and the doubling ends.
//
// Tables and constants come from scripts/crmath_tables.c (GNU MPFR), each the floor of the exact
// value at its scale unless said otherwise; Taylor coefficients are exact quotients computed here.

namespace motorlab::crmath {

namespace {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;
using u64 = std::uint64_t;

struct U128 {
  u64 hi, lo;
};
struct U192 {
  u64 w2, w1, w0;  // most significant first
};
struct LogStep {
  u64 c;     // the factor that brings the argument next to 1
  U128 log;  // |log c| * 2^128
};

#include "numeric/crmath_tables.inc"

constexpr u128 wide(U128 v) {
  return static_cast<u128>(v.hi) << 64 | v.lo;
}
constexpr u128 one = 1;

inline int leading_zeros(u128 v) {  // v != 0
  const u64 hi = static_cast<u64>(v >> 64);
  return hi ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<u64>(v));
}

// ---- The 80-bit format ------------------------------------------------------------------------

struct Parts {
  u64 sig;     // the significand, with its explicit leading bit
  int biased;  // the biased exponent field, 0 for zeros and subnormals, 0x7fff for inf and NaN
  bool neg;
};

// Read in two loads of exactly the sizes the 80-bit store of x wrote (8 and 2 bytes), straight
// from the argument: a wider load, or one from a copy the compiler makes, waits for the store to
// retire instead of taking its bytes from it, which costs as much as a fast evaluation. (The
// compiler widens a plain two-byte read and copies the argument first, so the loads are asm.)
Parts parts(const real& x) {
  u64 sig;
  unsigned se;
  asm("movq %1, %0" : "=r"(sig) : "m"(x));
  // The sign and exponent word as an operand of its own: "8+%1" on x's operand is not an
  // address the assembler reads whatever form the operand takes.
  const auto* word = reinterpret_cast<const unsigned short*>(reinterpret_cast<const char*>(&x) + 8);
  asm("movzwl %1, %0" : "=r"(se) : "m"(*word));
  return {sig, static_cast<int>(se & 0x7fff), (se & 0x8000) != 0};
}

// A result's bits: significand and sign with exponent.
struct Bits {
  u64 sig;
  std::uint16_t se;
};

// The normal number (-1)^neg sig 2^(e - 63), sig with its leading bit set.
Bits make_bits(bool neg, int e, u64 sig) {
  return {sig, static_cast<std::uint16_t>((neg ? 0x8000 : 0) | (e + 16383))};
}

void store(real& x, Bits b) {
  std::memcpy(&x, &b.sig, sizeof b.sig);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &b.se, sizeof b.se);
}

real to_real(Bits b) {
  real x;
  store(x, b);
  return x;
}

real make_real(bool neg, int e, u64 sig) {
  return to_real(make_bits(neg, e, sig));
}

// |x| = sig 2^(e - 63) with the leading bit of sig set, for a finite nonzero x.
struct Unpacked {
  u64 sig;
  int e;
  bool neg;
};

Unpacked unpack(const Parts& p) {
  if (p.biased != 0) return {p.sig, p.biased - 16383, p.neg};
  const int shift = std::countl_zero(p.sig);
  return {p.sig << shift, -16382 - shift, p.neg};
}

// ---- Fixed-point products ---------------------------------------------------------------------

struct U256 {
  u128 hi, lo;
};

[[gnu::always_inline]] inline U256 mul_full(u128 a, u128 b) {
  const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
  const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
  const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
  const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
  const u128 mid = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), mid << 64 | static_cast<u64>(p00)};
}

// a b / 2^128 from three of the four partial products, short of the exact value by less than 2
// (the low product and the carry out of the middle ones' low halves are left out).
[[gnu::always_inline]] inline u128 mul_hi(u128 a, u128 b) {
  const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
  const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
  return static_cast<u128>(a1) * b1 + ((static_cast<u128>(a0) * b1) >> 64) +
         ((static_cast<u128>(a1) * b0) >> 64);
}
// floor(a b / 2^127), below 2^128 for its callers.
[[gnu::always_inline]] inline u128 mul_q127(u128 a, u128 b) {
  const U256 p = mul_full(a, b);
  return p.hi << 1 | p.lo >> 127;
}

// The high-order terms of the series need far fewer bits than 128: they are formed in 64-bit
// fixed point, each at a scale 2^s that keeps its values just below 2^64.
// floor(a b / 2^s), a and b 64-bit.
[[gnu::always_inline]] inline u64 mul_shift(u64 a, u64 b, int s) {
  return static_cast<u64>((static_cast<u128>(a) * b) >> s);
}
// a b / 2^s for a 128-bit a, a 64-bit b and s >= 64, short of the exact value by less than 2.
[[gnu::always_inline]] inline u128 mul_shift(u128 a, u64 b, int s) {
  return ((static_cast<u128>(static_cast<u64>(a >> 64)) * b) >> (s - 64)) +
         ((static_cast<u128>(static_cast<u64>(a)) * b) >> s);
}

// floor(2^128 / n) for n > 1 that is not a power of two: then 2^128 / n is no integer.
constexpr u128 inverse(u128 n) {
  return ~u128{0} / n;
}
constexpr u128 inverse_factorial_of(int n) {
  u128 f = 1;
  for (int i = 2; i <= n; ++i)
    f *= static_cast<u128>(i);
  return inverse(f);
}
// 1/n! 2^128 for n = 3 ... 15, computed when compiling.
constexpr auto inverse_factorials = [] {
  std::array<u128, 16> v{};
  for (int n = 3; n < 16; ++n)
    v[n] = inverse_factorial_of(n);
  return v;
}();
constexpr u128 inverse_factorial(int n) {
  return inverse_factorials[n];
}
// floor(2^s / n!), as the floor of floor(2^128 / n!) / 2^(128 - s).
constexpr u64 inverse_factorial_at(int n, int s) {
  return static_cast<u64>(inverse_factorials[n] >> (128 - s));
}

// ---- The rounding test ------------------------------------------------------------------------

// A fast result: the value m 2^(e - 126) with bit 126 of m set, exact within err units of m.
struct Approx {
  u128 m;
  u128 err;
  int e;
  bool neg;
};

// Ziv's test: the exact value lies in [m - err, m + err]; rounding is monotone, so when no
// rounding boundary (a midpoint between two 64-bit significands, where the bits below the 64th
// are 2^62) lies in the interval, the exact value rounds as m does. Boundaries are 2^63 apart and
// err stays below 2^60, so only the nearest needs checking; the binade's ends are representable
// and the next boundaries beyond them are at least 2^61 away.
[[gnu::always_inline]] inline bool round_certain(const Approx& a, Bits& out) {
  if (a.err >= (one << 60) || a.m < (one << 126) || a.m >= (one << 127)) return false;
  const u64 rest = static_cast<u64>(a.m) & ((u64{1} << 63) - 1);
  const u64 half = u64{1} << 62;
  const u64 err = static_cast<u64>(a.err);
  if (!(rest > half + err || rest + err < half)) return false;
  const u128 s = (a.m >> 63) + (rest > half ? 1 : 0);
  out = (s >> 64) ? make_bits(a.neg, a.e + 1, u64{1} << 63)
                  : make_bits(a.neg, a.e, static_cast<u64>(s));
  return true;
}

// v 2^scale within err units of v, for 0 < v, as an Approx (shifted left exactly, or right
// with one more unit for the truncated bit).
[[gnu::always_inline]] inline Approx normalized(u128 v, u128 err, int scale, bool neg) {
  const int top = 127 - leading_zeros(v);
  if (top == 127) return {v >> 1, (err >> 1) + 2, scale + 127, neg};
  const int shift = 126 - top;
  if (shift >= 64 || (err >> (63 - shift)) != 0) return {one << 126, one << 62, 0, neg};
  return {v << shift, err << shift, scale - shift + 126, neg};
}

// ---- exp ----------------------------------------------------------------------------------------
//
// x = (4096 m + j) ln2/4096 + r with r next to [0, c), c = ln2/4096 < 2^-12.528, so
// exp(x) = 2^m * 2^(j/4096) * exp(r), 2^(j/4096) = 2^(j1/64) 2^(j2/4096) from two 64-entry tables,
// and exp(r) = 1 + q, q = r + r^2/2 + r^3 P, P = 1/3! + r/4! + r^2/5! + r^3/6!: the terms from
// r^3 on are below 2^-40 and need only 64-bit fixed point, evaluated as (1/3! + r/4!) + r^2 (1/5! +
// r/6!) so that only three products follow one another after r, and a fourth for their sum t
// times the table's value T.
// Error budget of the Q2.126 value y = T (1 + q) in [1, 2), in units of 2^-126:
//  - r: X = x 2^139 is exact modulo 2^128 (|x| >= 2^-65 leaves its last bit at 2^11 or above),
//    C = floor(c 2^139) < 2^126.47 and r = X - k C modulo 2^128 is exact for C, which stands for
//    c by 1 unit of 2^-139 times |k| < 2^26.53: the computed r differs from x - k c by less than
//    2^-112.4, and 0 <= r < C (checked), so the polynomial takes 0 <= r < c.
//  - T = mul_hi(A, B), A and B the floors of values below 2 at 2^127: T* - T < 2 + 2 = 4.
//  - The 64-bit part, from r76 = floor(r 2^76) < 2^63.47 (|r - r76 2^-76| < 2^-76): s2 = r76^2 at
//    2^88 within 1; A = 1/3! + r/4! at 2^66 and B = 1/5! + r/6! at 2^70 each within 2.01 (its
//    coefficient's floor, its product's floor, the constant's floor times r76 2^-78 < 2^-14);
//    s3 = r^3 at 2^101 within 1 + 2^13 2^-12.528 (s2's error times r) < 2.39; P = A + s2 B at
//    2^66 within 2.01 + 1 + 2^-25 (B's and s2's errors times s2 and B) < 3.02; t = s3 P at 2^103
//    within 1 + 2.39 2^2 2^-2.58 (from s3, times P < 2^-2.58) + 3.02 2^37 2^-37.58 (from P,
//    times r^3) < 4.63, all short of the polynomial in r76 2^-76. That polynomial differs from
//    the one in r by less than its slope, below r^2/2 (1 + r) < 2^-26.05, times 2^-76:
//    2^-102.05 = 1.94 units of 2^-103. The series' tail r^7/7! (1 + r/8 + ...) < 2^-100 (1 +
//    2^-15.5) < 8.01 units of 2^-103. In all t falls short of r^3 (P + r^4/7! + ...) by less
//    than 4.63 + 1.94 + 8.01 = 14.58 units of 2^-103.
//  - r^2/2 at 2^139 from r's two words rh, rl: rh^2 2^-12 + rh rl 2^-75, each floored, short by
//    less than 1 + 1 + rl^2 2^-140 < 2.01 units of 2^-139.
//  - q = r + r^2/2 + t 2^-103: within 14.58 2^-103 + 2.01 2^-139 + 2^-112.47 1.0002 (r's error
//    times the slope of q) < 2^-99.13.
//  - y = T + floor(mul_hi(T, r + r^2/2) / 2^11) + floor(T63 t / 2^40), T63 = floor(T / 2^63) the
//    top 64 bits of T: short by less than 4 (T, times 1 + q) + 2^-99.13 T 2^126 < 2^27.87 (q) +
//    2^63 t 2^-103 < 2^22.83 (T63) + 2 2^-11 (mul_hi) + 2 (the floors) < 2^27.91 units of 2^-126
//    (2^-98.09 relative). Twelve million arguments over the fast path's domain, a quarter of them
//    next to multiples of c (r near 0 or c), came within 2^27.83 of the exact value.
// The test uses 2^29: the fast result is rounded unless the exact value lies within about 2^-34
// of its unit in the last place from a midpoint, about one argument in 2^33.
constexpr u128 exp_err = one << 29;

// C = floor(c 2^139), from the 192 bits of c 2^128. With 2 c 2^139 < 2^128 the r of a k one
// too small, in [c, 2c), and of one too large, in [-c, 0) and so at 2^128 - c or above modulo
// 2^128, both lie at or above C, apart from the r of the right k; x's sign tells which.
constexpr u128 exp_c = static_cast<u128>(ln2_4096_q128.w2) << 75 |
                       static_cast<u128>(ln2_4096_q128.w1) << 11 | ln2_4096_q128.w0 >> 53;

// y = 2^(j/4096) exp(r) for x = (4096 m + j) c + r, as above; false where r falls out of its
// range (a rounding of k c pushed it over an end), left to the slow method.
[[gnu::always_inline]] inline bool exp_value(const Parts& p, Approx& a) {
  const int ex = p.biased - 16383;  // -65 <= ex <= 13
  u128 big_x = static_cast<u128>(p.sig) << (ex + 76);
  if (p.neg) big_x = -big_x;
  // k = floor(x / c), from |x| to 40 fraction bits times 4096/ln2 to 50: for x > 0 an estimate
  // that may be one below, for x < 0 (-floor(|x|/c) - 1, the complement) one above; the exact r
  // below corrects it.
  constexpr u64 inv_c_q50 = 0x5c551d94ae0bf85dULL;  // floor(4096/ln2 2^50)
  const int shift = 23 - ex;
  const u64 x40 = shift < 64 ? p.sig >> shift : 0;
  const u64 k_abs = static_cast<u64>((static_cast<u128>(x40) * inv_c_q50) >> 90);
  auto k = static_cast<std::int64_t>(p.neg ? ~k_abs : k_abs);
  auto reduce = [&](std::int64_t kk) {  // k C modulo 2^128, in unsigned arithmetic
    return big_x - static_cast<u128>(static_cast<i128>(kk)) * exp_c;
  };
  u128 r = reduce(k);
  if (r >= exp_c) {  // r in [c, 2c), or r < 0 wrapped to 2^128 - c or above
    k += p.neg ? -1 : 1;
    r = reduce(k);
    if (r >= exp_c) return false;
  }
  const u128 table = mul_hi(wide(exp2_coarse[(k >> 6) & 63]), wide(exp2_fine[k & 63]));
  // The terms from r^3 on, at the scales of the budget above (each just below 2^64). r76 from
  // the two words: as r >> 63 the compiler, knowing r < 2^127, multiplies its zero high word too.
  const auto rh = static_cast<u64>(r >> 64), rl = static_cast<u64>(r);
  const u64 r76 = rh << 1 | rl >> 63;
  const u64 s2 = mul_shift(r76, r76, 64);
  const u64 s3 = mul_shift(s2, r76, 63);
  const u64 b = inverse_factorial_at(5, 70) + mul_shift(r76, inverse_factorial_at(6, 73), 79);
  const u64 ab = inverse_factorial_at(3, 66) + mul_shift(r76, inverse_factorial_at(4, 68), 78);
  const u64 t = mul_shift(s3, ab + mul_shift(s2, b, 92), 64);
  const u128 half_square =
      ((static_cast<u128>(rh) * rh) >> 12) + ((static_cast<u128>(rh) * rl) >> 75);
  // y = T (1 + q) with q's 64-bit part t multiplied by T's top 64 bits on its own: one product
  // after t, where the whole q would take a sum and three.
  const auto table_top = static_cast<u64>(table >> 63);
  a = {table + (mul_hi(table, r + half_square) >> 11) + ((static_cast<u128>(table_top) * t) >> 40),
       exp_err, static_cast<int>(k >> 12), false};
  return true;
}

[[gnu::always_inline]] inline bool exp_fast(const Parts& p, Bits& out) {
  Approx a;
  return exp_value(p, a) && round_certain(a, out);
}

// ---- log ----------------------------------------------------------------------------------------
//
// For x >= 1, x = 2^e m with m in [1, 2): c1 (from the top 8 bits of m) and c2 (from the top bits
// of t = m c1 - 1 < 2^-8) are rounded up, so that t and t2 = (1 + t) c2 - 1 < 2^-13.99 are not
// negative, and log x = e ln2 + log(1/c1) + log(1/c2) + log(1 + t2): all terms >= 0, nothing
// cancels. For x < 1, m in [1/2, 1) and the factors are rounded down: t = 1 - m c1 and
// t2 = 1 - (1 - t) c2 are not negative and -log x = |e| ln2 + log c1 + log c2 - log(1 - t2).
// Error budget, in units of 2^-128 of the sum S. t is exact (the product of two 64-bit integers).
// t2 = t c2 - gap from the floor of t c2 plus 1, so that it is never below the exact t2 and within
// 1 of it; t2 < 2^-14 / (1 - 2^-8) + 2^-62 < 2^-13.994. The series t2 -+ t2^2/2 + t2^3 k of
// log_sum (below), for t = t2 as computed, with th = floor(t 2^64) < 2^50.01 and hi(a, b) =
// floor(a b / 2^64), the floor of the high word of one 64-bit product:
//  - t^2/2 = floor(th^2 / 2) + hi(th, tl) for t = th 2^-64 + tl 2^-128 is short by below
//    1/2 + 1 + 1/2 (tl^2 2^-129 left out): below 2.
//  - k = 1/3 -+ t/4 + t^2/5 -+ t^3/6 + t^4/7 at the scale 2^65 from q = hi(th, th) (short of
//    t^2 2^64 by below 1 + 2^-12.99) and the floors C_n of 2^65/n, by Estrin's scheme:
//    a = C_3 -+ floor(th / 2) within 1 + 1.5, b = C_5 -+ hi(th, C_6) + hi(q, C_7) within
//    1 + 1.34 + 1.29, and k = a + hi(q, b) within 2.5 + 1.41 < 3.91 units of 2^-65 (th's error,
//    below 2^-64, enters times a coefficient, q's times b < 0.2001 2^65); k < 0.33336 2^65.
//  - t^3/2 at 2^105: c = hi(h, t77), h = floor(t^2/2 2^-36) < 2^63.02 at 2^92 (short by below
//    1.0001 units), t77 = floor(t 2^77) < 2^63.01: within 1.0001 2^-0.99 + 2^-0.98 + 1 < 2.01
//    units; c < 2^62.02.
//  - t^3 k = floor(c k / 2^41): within (2.01 2^63.42 + 3.91 2^62.02) 2^-41 + 1 < 2^24.225.
//  - the remainder beyond t^7/7: below t^8/8 / (1 - t) < 2^13.06.
// With the 2 of t^2/2 and t2's 1 the series is within 2^24.23. Each table logarithm is within 1,
// and e ln2, from ln2 to 128 bits, within e < 2^14.01: |dS| < 2^24.23, which the test takes as
// 2^25. As S > log(1 + 2^-14) > 2^-14.01 there (the near-one case below takes the rest), the fast
// result is rounded unless the exact value lies within 2^-25 of its unit in the last place from a
// midpoint (2^-31 for S >= 2^-8, 2^-38 for S >= 1/4; for the model's wall heat, S near 45, 2^-45).
// When x is within 2^-14 of 1
// (from either side) both tables give 1 and the value is kept in relative form, log(1 + t) = t (1 -
// g), t exact and 1 - g within 3 units of 2^-128 plus the series' remainder, relatively below t^8/9
// < 2^-115.1, that is 2^11.9 units of 2^-126; the product is exact and its rounding to 127 bits
// costs one unit, so the test takes 4100 units of 2^-126 (a relative bound of 2^-114).

// 1/n 2^128 for n = 2 ... 8.
constexpr auto log_coefficients = [] {
  std::array<u128, 9> v{};
  for (int n = 2; n <= 8; ++n)
    v[n] = (n & (n - 1)) == 0 ? one << (129 - std::bit_width(unsigned(n))) : inverse(u128(n));
  return v;
}();
constexpr u128 log_series(int n) {
  return log_coefficients[n];
}

// g = t (1/2 -+ t/3 + ... t^6/8) for the series log(1 + t) = t - t g (up) or
// -log(1 - t) = t + t g (down).
// h8 ... h5 at the scale 2^66 (their errors, below 2^-65, enter g times t^3 < 2^-41), from
// t77 = t 2^77 < 2^64.
inline u128 log_tail(u128 t, bool up) {
  const u64 t77 = static_cast<u64>(t >> 51);
  auto coefficient = [](int n) { return static_cast<u64>(log_series(n) >> 62); };
  u64 hs = coefficient(8);
  for (int n = 7; n >= 5; --n)
    hs = up ? coefficient(n) - mul_shift(t77, hs, 77) : coefficient(n) + mul_shift(t77, hs, 77);
  u128 h = up ? log_series(4) - mul_shift(t, hs, 66) : log_series(4) + mul_shift(t, hs, 66);
  for (int n = 3; n >= 2; --n)
    h = up ? log_series(n) - mul_hi(t, h) : log_series(n) + mul_hi(t, h);
  return mul_hi(t, h);
}

// log(1 + t) = t - t^2/2 + t^3 k (up) or -log(1 - t) = t + t^2/2 + t^3 k (down) for t (given as
// t 2^128) below 2^-13.994, k = 1/3 -+ t/4 + t^2/5 -+ t^3/6 + t^4/7 (the error budget is above).
inline u128 log_sum(u128 t, bool up) {
  auto at65 = [](int n) { return static_cast<u64>(log_series(n) >> 63); };  // floor(2^65 / n)
  const u64 th = static_cast<u64>(t >> 64), tl = static_cast<u64>(t);
  // k at the scale 2^65 by Estrin's scheme, from th = floor(t 2^64) and q = t^2 2^64.
  const u64 q = mul_shift(th, th, 64);
  const u64 a = up ? at65(3) - (th >> 1) : at65(3) + (th >> 1);
  const u64 p6 = mul_shift(th, at65(6), 64);
  const u64 b = (up ? at65(5) - p6 : at65(5) + p6) + mul_shift(q, at65(7), 64);
  const u64 k = a + mul_shift(q, b, 64);
  // t^2/2 at 2^128, then t^3/2 at 2^105 from its top bits and t77 = floor(t 2^77).
  const u128 half_square = (static_cast<u128>(th) * th >> 1) + mul_shift(th, tl, 64);
  const u64 c = mul_shift(static_cast<u64>(half_square >> 36), static_cast<u64>(t >> 51), 64);
  const u128 cube = static_cast<u128>(c) * k >> 41;
  return (up ? t - half_square : t + half_square) + cube;
}

// log(1 + t) (up) or -log(1 - t) (down) for x within 2^-14 of 1, t = x - 1 or 1 - x exact, in the
// relative form above; out of line, as the model's arguments seldom come this close to 1.
[[gnu::noinline]] bool log_near_one(u128 t, bool up, Bits& out) {
  if (t == 0) {  // x = 1: log 1 = +0
    out = {0, 0};
    return true;
  }
  const u128 g = log_tail(t, up);
  const u128 factor = up ? (one << 127) - (g >> 1) : (one << 127) + (g >> 1);  // Q1.127
  const U256 p = mul_full(t, factor);                                          // value p 2^-255
  const int top = p.hi ? 255 - leading_zeros(p.hi) : 127 - leading_zeros(p.lo);
  const int shift = top - 126;  // >= 1: t >= 2^-64 and factor >= 2^126
  const u128 m = shift >= 128 ? p.hi >> (shift - 128) : p.hi << (128 - shift) | p.lo >> shift;
  return round_certain({m, 4100, top - 255, !up}, out);
}

// The sum S = (hi 2^128 + lo) 2^-128, 2^-14.01 < S < 2^14, within 2^25 units of 2^-128, as an
// Approx: its leading one is bit 113 ... 141, so a single word, bits 78 ... 141, finds it, and
// m = floor(S 2^14 / 2^s) with s = 1 ... 29 (two funnel shifts of S 2^14, taken from constant
// shifts of its words) has it at bit 126, within 2^39 / 2^s + 1 units.
[[gnu::always_inline]] inline Approx log_normalized(u64 hi, u128 lo, bool neg) {
  const u64 w1 = static_cast<u64>(lo >> 64), w0 = static_cast<u64>(lo);
  const int s = 29 - std::countl_zero(hi << 50 | w1 >> 14);
  const u64 z2 = hi << 14 | w1 >> 50, z1 = w1 << 14 | w0 >> 50, z0 = w0 << 14;
  const u64 m_hi = z2 << (64 - s) | z1 >> s, m_lo = z1 << (64 - s) | z0 >> s;
  return {static_cast<u128>(m_hi) << 64 | m_lo, ((u64{1} << 39) >> s) + 1, s - 16, neg};
}

[[gnu::always_inline]] inline bool log_fast(const Parts& p, Bits& out) {
  const Unpacked u = unpack(p);
  const bool up = u.e >= 0;  // x > 1
  const unsigned e = up ? unsigned(u.e) : unsigned(-(u.e + 1));
  const int j = static_cast<int>((u.sig >> 55) & 255);
  const LogStep& s1 = up ? log_up_coarse[j] : log_down_coarse[j];
  const u128 prod = static_cast<u128>(u.sig) * s1.c;
  // up: t = m c1 - 1 = prod 2^-126 - 1; down: t = 1 - m c1 = 1 - prod 2^-127.
  const u128 t = up ? (prod - (one << 126)) << 2 : ((one << 127) - prod) << 1;
  const int k = static_cast<int>(t >> 114);
  const LogStep& s2 = up ? log_up_fine[k] : log_down_fine[k];
  u128 t2 = t;
  if (k != 0) {
    // t2 = t c2 - gap with the product's floor one above: never negative, and within 1.
    const u64 th = static_cast<u64>(t >> 64), tl = static_cast<u64>(t);
    if (up) {  // gap = 1 - c2, c2 = C 2^-64
      const u128 tc = static_cast<u128>(th) * s2.c + ((static_cast<u128>(tl) * s2.c) >> 64);
      t2 = tc - (static_cast<u128>(0 - s2.c) << 64) + 1;
    } else {  // gap = c2 - 1, c2 = C 2^-63
      const u128 tc = (static_cast<u128>(th) * s2.c << 1) + ((static_cast<u128>(tl) * s2.c) >> 63);
      t2 = tc - (static_cast<u128>(s2.c - (u64{1} << 63)) << 65) + 1;
    }
  }
  const bool near_one = e == 0 && k == 0 && (up ? j == 0 : j == 255);
  if (near_one) return log_near_one(t2, up, out);
  const u128 series = log_sum(t2, up);
  // e ln2 as (hi, lo) 2^-128 from ln2 to 128 bits, then the three logarithms below 1.
  const u128 ln2_hi = static_cast<u128>(ln2_q128.w2) * e,
             ln2_lo = static_cast<u128>(ln2_q128.w1) * e;
  u64 hi = static_cast<u64>(ln2_hi >> 64);
  u128 lo = ln2_hi << 64;
  auto add = [&](u128 v) {
    lo += v;
    if (lo < v) ++hi;
  };
  add(ln2_lo);
  add(wide(s1.log));
  add(wide(s2.log));
  add(series);
  return round_certain(log_normalized(hi, lo, !up), out);
}

// ---- sin, cos -----------------------------------------------------------------------------------
//
// Reduction (for every |x| >= 2^-32): y = |x| 2/pi, with 2/pi to 290 words, as
// F = floor(y 2^126) mod 2^128 from the 192 bits of 2/pi that matter (the earlier ones give
// multiples of 2^128, the later ones less than one unit): q = F >> 126 is the quadrant and
// f = F mod 2^126 the fraction, within 2 units of 2^-126. With f reflected to at most 1/2 (and
// the quadrant moved on) the angle is phi = f pi/2 in [0, pi/4]; phi = a + rho with a = j pi/256
// from a 65-entry table of sin a and cos a (Q1.127 floors S and C), and
//   sin phi = S - S (1 - cos rho) + C sin rho,   cos phi = C - C (1 - cos rho) - S sin rho.
// The results need far less than 2^-127: with the bound below (about 2^-98) the rounding test
// fails for about one result in 2^32 above 1/2 (2^(lz - 33) of those with lz leading zeros in
// their Q1.127 high word), and then the slow method decides. With rho < pi/256 < 2^-6.34 only
// the first two terms of each series take 128 bits, sin rho = rho - rho^3/6 + Ts and
// 1 - cos rho = rho^2/2 - rho^4/24 + Tc, and the tails Ts = rho^5 (1/5! - z/7! + z^2 (1/9! -
// z/11!)) < 2^-38.6 and Tc = z^3 (1/6! - z/8! + z^2 (1/10! - z/12!)) < 2^-47.5 (z = rho^2) come
// from 64-bit fixed point, each product the high word of a 64 x 64 one. The series' remainders
// are below rho^13/13! < 2^-115.06 and rho^14/14! < 2^-125.2.
// Error budget, absolute; a product of a and b with errors e_a, e_b is within
// |a| e_b + |b| e_a + e_a e_b plus its truncation, bounded with the largest |a|, |b| at rho <
// pi/256:
//  - rho = mul_hi(8 g, pi/2 2^127) and the exact angle less a differ by below pi 2^-126 (f's 2
//    units) + 2^-127 (mul_hi) + 2^-134 (the constant) < 7.3 units of 2^-127, and sin(a + rho),
//    cos(a + rho) move by no more. The rest is counted against the exact functions of the
//    computed rho.
//  - 128 bits: z = rho^2 is short by below 2^-127 (square_hi), rho/6 within 2.02 2^-128 (mul_hi,
//    the constant), rho^3/6 = mul_hi(rho/6, z) within 2^-126.99, rho^4/24 within 1.51 2^-128.
//  - 64 bits: z76 = z 2^76 and rho70 = rho 2^70 are floors, within 2^-75.99 and 2^-70; zz88 is
//    within 2 z 2^-76 + 2^-88 < 2^-86.8; the polynomial ps70 within 2^-67.8 and pc73 within
//    2^-70.8 (a unit of the scale for each floor, the constants' floors times z and z^2);
//    rho^5 = rho70 zz88 within 2^-92.3 and z^3 within 2^-98.5; Ts within 2^-97.98 and Tc within
//    2^-106.9.
//  - sin rho within 2^-97.98 + 2^-126.99 + 2^-115.06 < 5.44e8 units of 2^-127, 1 - cos rho
//    within 1.07e6 units (Tc, z/2 and its floor, rho^4/24, the remainder).
//  - sin phi and cos phi: the table's floor 1, the two mul_hi 2 + 2, the table's errors times
//    sin rho and 1 - cos rho below 0.02, and S e_cos + C e_sin <= e_cos + e_sin; with rho's
//    7.3 below E = 5.45e8 < 2^29.03 units of 2^-127, taken as 2^30. (Measured against MPFR over
//    random arguments: up to about 2^28.5.)

// pi/12 2^127, as floor(floor(pi/2 2^127) / 6): short of it by less than 1.
constexpr u128 pi_twelfth_q127 = wide(half_pi_q127) / 6;

// a^2 / 2^128, short of the exact value by less than 2 (the low square left out, the middle
// products' sum truncated).
[[gnu::always_inline]] inline u128 square_hi(u128 a) {
  const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
  return static_cast<u128>(a1) * a1 + ((static_cast<u128>(a1) * a0) >> 63);
}

// The high word of a b, a and b 64-bit: at the scale 2^(p + q - 64) for scales 2^p and 2^q.
[[gnu::always_inline]] inline u64 high(u64 a, u64 b) {
  return mul_shift(a, b, 64);
}

struct TrigParts {
  u128 sin_a, cos_a;  // Q1.127, of the table's angle a = j pi/256
  u128 sin_rho;       // Q0.128, of rho = phi - a
  u128 vers_rho;      // Q0.128, of 1 - cos rho
  unsigned q;         // the quadrant of |x|
  bool reflected;     // the angle is q pi/2 - phi, not q pi/2 + phi
};

// sin phi = sin a - sin a (1 - cos rho) + cos a sin rho, or
// cos phi = cos a - cos a (1 - cos rho) - sin a sin rho.
[[gnu::always_inline]] inline u128 sin_or_cos_phi(const TrigParts& tp, bool sine) {
  return sine ? tp.sin_a - mul_hi(tp.sin_a, tp.vers_rho) + mul_hi(tp.cos_a, tp.sin_rho)
              : tp.cos_a - mul_hi(tp.cos_a, tp.vers_rho) - mul_hi(tp.sin_a, tp.sin_rho);
}

// 64 bits of 2/pi from bit i on (bit 1 is the first after the binary point), zeros before;
// the next word enters shifted in two steps, which give 0 for off = 0 (w + 1 stays within the
// table for every exponent).
[[gnu::always_inline]] inline u64 two_over_pi_bits(int i) {
  if (i >= 1) {
    const int w = (i - 1) >> 6, off = (i - 1) & 63;
    return two_over_pi[w] << off | (two_over_pi[w + 1] >> 1) >> (63 - off);
  }
  return i <= -63 ? 0 : two_over_pi[0] >> (1 - i);
}

[[gnu::always_inline]] inline TrigParts trig_parts(const Unpacked& u) {
  const int i0 = u.e - 64;
  const u64 w2 = two_over_pi_bits(i0), w1 = two_over_pi_bits(i0 + 64),
            w0 = two_over_pi_bits(i0 + 128);
  const u128 f_all = (static_cast<u128>(u.sig) * w2 << 64) + static_cast<u128>(u.sig) * w1 +
                     ((static_cast<u128>(u.sig) * w0) >> 64);
  unsigned q = static_cast<unsigned>(f_all >> 126);
  u128 f = f_all & ((one << 126) - 1);
  const bool reflected = f >= (one << 125);
  if (reflected) {
    f = (one << 126) - f;
    q = (q + 1) & 3;
  }
  const int j = static_cast<int>(f >> 119);                  // 0 ... 64
  const u128 g8 = (f - (static_cast<u128>(j) << 119)) << 3;  // below 2^122
  const u128 rho = mul_hi(g8, wide(half_pi_q127));           // Q0.128
  const u128 rho6 = mul_hi(g8, pi_twelfth_q127);             // rho/6, Q0.128
  const u128 z = square_hi(rho);                             // rho^2, Q0.128
  const u128 cube6 = mul_hi(rho6, z);                        // rho^3/6, Q0.128
  const u128 fourth24 = mul_hi(cube6, rho) >> 2;             // rho^4/24, Q0.128
  // The tails at 64 bits, from z 2^76 < 2^63.3 and rho 2^70 < 2^63.7 (scales in the names).
  const u64 z76 = static_cast<u64>(z >> 52), rho70 = static_cast<u64>(rho >> 58);
  const u64 zz88 = high(z76, z76);
  // Ts = rho z^2 (1/5! - z/7! + z^2 (1/9! - z/11!)), Tc = z^3 (1/6! - z/8! + z^2 (1/10! - z/12!)).
  const u64 ps70 =
      inverse_factorial_at(5, 70) - high(z76, inverse_factorial_at(7, 58)) +
      high(zz88, inverse_factorial_at(9, 46) - high(z76, inverse_factorial_at(11, 34)));
  const u64 pc73 =
      inverse_factorial_at(6, 73) - high(z76, inverse_factorial_at(8, 61)) +
      high(zz88, inverse_factorial_at(10, 49) - high(z76, inverse_factorial_at(12, 37)));
  const u64 ts100 = high(high(rho70, zz88), ps70);
  const u64 tc109 = high(high(z76, zz88), pc73);
  const u128 sin_rho = rho - cube6 + (static_cast<u128>(ts100) << 28);
  const u128 vers_rho = (z >> 1) - fourth24 + (static_cast<u128>(tc109) << 19);
  return {wide(sin_step[j][0]), wide(sin_step[j][1]), sin_rho, vers_rho, q, reflected};
}

constexpr u128 trig_err = one << 30;

// The Q1.127 value v, exact within err units (err < 2^60), with its sign, as a result: Ziv's test
// as in round_certain, on the words of v shifted left by its leading zeros lz, where the
// significand is the high word and the midpoint between it and the next is at 2^63 in the low
// word r. The exact value lies within e = err 2^lz of r; e < 2^62 keeps the midpoints next to
// this one (at r = -2^62 below the binade, 2^64 + 2^63 above) out of reach, so none lies in the
// interval when r > 2^63 + e or r < 2^63 - e. Values below 2^-63 (no high word), or too small
// for their error, fail.
[[gnu::always_inline]] inline bool round_q127(u128 v, u128 err, bool neg, Bits& out) {
  const u64 hi = static_cast<u64>(v >> 64), lo = static_cast<u64>(v);
  const int lz = std::countl_zero(hi);
  if (hi == 0 || lz > 61 - static_cast<int>(std::bit_width(static_cast<u64>(err)))) return false;
  const u64 sig = lz ? hi << lz | lo >> (64 - lz) : hi, r = lo << lz;
  const u64 half = u64{1} << 63, e = static_cast<u64>(err) << lz;
  if (!(r > half + e || r < half - e)) return false;
  if (r < half)
    out = make_bits(neg, -lz, sig);
  else
    out = sig == ~u64{0} ? make_bits(neg, 1 - lz, half) : make_bits(neg, -lz, sig + 1);
  return true;
}

// Which of sin phi and cos phi gives sin or cos of the angle q pi/2 +- phi, and its sign,
// negated for a negative x (sine only).
struct TrigChoice {
  bool use_sin, neg;
};
[[gnu::always_inline]] inline TrigChoice trig_choice(const TrigParts& tp, bool want_sin,
                                                     bool x_neg) {
  // sin: q = 0 -> +-sin phi, 1 -> cos phi, 2 -> -+sin phi, 3 -> -cos phi;
  // cos: q = 0 -> cos phi, 1 -> -+sin phi, 2 -> -cos phi, 3 -> +-sin phi.
  const unsigned q = want_sin ? tp.q : (tp.q + 1) & 3;
  const bool use_sin = (q & 1) == 0;
  bool neg = (q & 2) != 0;
  if (use_sin && tp.reflected) neg = !neg;
  if (want_sin && x_neg) neg = !neg;
  return {use_sin, neg};
}

[[gnu::always_inline]] inline bool trig_round(const TrigParts& tp, bool want_sin, bool x_neg,
                                              Bits& out) {
  const TrigChoice c = trig_choice(tp, want_sin, x_neg);
  return round_q127(sin_or_cos_phi(tp, c.use_sin), trig_err, c.neg, out);
}

// ---- sin 2x, cos 2x from the reduction of x -----------------------------------------------------
//
// For a normal x below the largest binade, 2x is exact and 2|x| = q pi + 2 (+-phi), so
// sin 2|x| = (-1)^q (+-sin 2phi) and cos 2|x| = (-1)^q cos 2phi, with 2phi in [0, pi/2]:
// sin 2phi = 2 S C and cos 2phi = 1 - 2 S^2 from the Q1.127 values S, C of sin phi and cos phi
// (each within E < 5.45e8 units of 2^-127 of the exact value at the exact phi, above).
// Error budget, in units of 2^-127: |2 S C - 2 s c| <= 2 E (s + c) + 2 E^2 2^-127 <= 2 E sqrt 2
// + 2^-67 < 1.5415e9, and |2 S^2 - 2 s^2| <= 4 E s + 2^-67 < 1.5415e9 (s <= sin pi/4 + 2^-120);
// each product is a mul_hi, short by below 2 units of 2^-125: 8 more, below 1.5416e9 < 2^30.53,
// taken as 3 2^30. Near the zeros of sin 2x and cos 2x the relative bound
// grows and the test fails: there the results come from 2x's own reduction.
constexpr u128 double_angle_err = 3 * (one << 30);

// b ? x : y, word by word: the compiler's form of the choice goes through the stack, and its
// 16-byte reload waits for the two 8-byte stores to retire.
[[gnu::always_inline]] inline u128 choose(bool b, u128 x, u128 y) {
  const u64 m = -static_cast<u64>(b);
  const u64 hi = (static_cast<u64>(x >> 64) & m) | (static_cast<u64>(y >> 64) & ~m);
  const u64 lo = (static_cast<u64>(x) & m) | (static_cast<u64>(y) & ~m);
  return static_cast<u128>(hi) << 64 | lo;
}

// v into a result's field as two 8-byte stores, for the same reason.
[[gnu::always_inline]] inline void put(u128& to, u128 v) {
  const u64 lo = static_cast<u64>(v), hi = static_cast<u64>(v >> 64);
  std::memcpy(&to, &lo, sizeof lo);
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + sizeof lo, &hi, sizeof hi);
}

// The signed fixed-point values of sin x, cos x, sin 2x and cos 2x from x's reduction, written
// into f where the caller's result holds them (a copy of the record would reload its words as
// they are being stored); valid stays false when cos 2phi would come out negative (S over
// sin pi/4 by its error), where the bound above does not hold.
[[gnu::always_inline]] inline void fixed_angle(const TrigParts& tp, bool x_neg, FixedAngle& f) {
  const u128 s = sin_or_cos_phi(tp, true), c = sin_or_cos_phi(tp, false);
  // sin x takes sin phi in quadrants 0 and 2, cos x the other one.
  const TrigChoice for_sin = trig_choice(tp, true, x_neg), for_cos = trig_choice(tp, false, x_neg);
  put(f.sin_x, choose(for_sin.use_sin, s, c));
  f.sin_x_neg = for_sin.neg;
  put(f.cos_x, choose(for_sin.use_sin, c, s));
  f.cos_x_neg = for_cos.neg;
  put(f.sin_2x, mul_hi(s, c) << 2);
  f.sin_2x_neg = (((tp.q & 1) != 0) != tp.reflected) != x_neg;
  const u128 two_s2 = square_hi(s) << 2;
  put(f.cos_2x, (one << 127) - two_s2);
  f.cos_2x_neg = (tp.q & 1) != 0;
  f.valid = two_s2 < (one << 127);
}

// ---- cos(x - c), cos 2(x - c) from the values of x and c ----------------------------------------
//
// cos(x - c) = cos x cos c + sin x sin c and cos 2(x - c) = cos 2x cos 2c + sin 2x sin 2c, with
// x - c exact. With a, b the exact cosine and sine, A, B their values within E, P, Q those of c
// within E: |A P + B Q - (a p + b q)| <= E (|P| + |Q|) + E (|a| + |b|) <= 2 sqrt 2 E + 2 E^2,
// plus below 8 for the two products (each a mul_hi short by below 2 units of 2^-126): for the
// single angle (E < 5.45e8) below 1.5416e9 < 2^30.53, taken as 3 2^30; for the double angle
// (E < 1.5416e9) below 4.361e9 < 2^32.03, taken as 2^33.
constexpr u128 difference_err = 3 * (one << 30), double_difference_err = one << 33;

struct Signed {
  u128 mag;
  bool neg;
};
// a b + c d from magnitudes and signs; below 2^128, since each pair is a unit vector within
// its small error.
[[gnu::always_inline]] inline Signed sum_of_products(u128 a, bool a_neg, u128 b, bool b_neg, u128 c,
                                                     bool c_neg, u128 d, bool d_neg) {
  const u128 p = mul_hi(a, b) << 1, q = mul_hi(c, d) << 1;
  const bool p_neg = a_neg != b_neg, q_neg = c_neg != d_neg;
  if (p_neg == q_neg) return {p + q, p_neg};
  return p >= q ? Signed{p - q, p_neg} : Signed{q - p, q_neg};
}

// ---- Special values -----------------------------------------------------------------------------

// Read through volatile so that the operations happen at run time and raise their flags.
const volatile real huge_value = 0x1p16383L;
const volatile real tiny_value = 0x1p-16382L;
const volatile real zero_value = 0.0L;

bool is_nan(const Parts& p) {
  return p.biased == 0x7fff && (p.sig << 1) != 0;
}

// The cases before any reduction: NaN, infinities, and |x| < 2^-32, where sin x rounds to x and
// cos x to 1 (x^2/6 and x^2/2 stay below a quarter unit in the last place).
bool trig_special(real x, const Parts& p, SinCos& out) {
  if (p.biased == 0x7fff) {
    const real v = is_nan(p) ? x + x : x - x;
    out = {v, v};
    return true;
  }
  if (p.biased < 16383 - 32) {
    out = {x, 1.0L};
    return true;
  }
  return false;
}

}  // namespace

// ---- The slow method
// -----------------------------------------------------------------------------

namespace {

// Without expression templates: plain values are all this needs, and they keep ?: simple.
using cpp_int = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<>,
                                              boost::multiprecision::et_off>;
using boost::multiprecision::msb;

// An integer interval [lo, hi] scaled by 2^-n; it contains the exact value.
struct Bounds {
  cpp_int lo, hi;
};

cpp_int pow2(unsigned n) {
  cpp_int v = 1;
  return v << n;
}
cpp_int div_floor(const cpp_int& a, const cpp_int& b) {  // b > 0
  cpp_int q = a / b;
  if (a < 0 && q * b != a) --q;
  return q;
}
cpp_int div_ceil(const cpp_int& a, const cpp_int& b) {  // b > 0
  cpp_int q = a / b;
  if (a > 0 && q * b != a) ++q;
  return q;
}
cpp_int shift_floor(const cpp_int& a, unsigned n) {
  return div_floor(a, pow2(n));
}
cpp_int shift_ceil(const cpp_int& a, unsigned n) {
  return div_ceil(a, pow2(n));
}

// ln2 2^n bounds: ln 2 = sum 1/(i 2^i); the remainder after the last term taken (below one unit)
// is below twice the next term.
Bounds ln2_bounds(unsigned n) {
  Bounds b{0, 0};
  const cpp_int unit = pow2(n);
  for (unsigned i = 1;; ++i) {
    const cpp_int d = cpp_int(i) << i;
    b.lo += div_floor(unit, d);
    b.hi += div_ceil(unit, d);
    if (d > unit) break;
  }
  b.hi += 2;
  return b;
}

// exp(r) 2^n for the exact r 2^-n, |r| < 1/2, rounded down (lower) or up.
cpp_int exp_series(const cpp_int& r, unsigned n, bool upper) {
  const cpp_int unit = pow2(n);
  const bool neg = r < 0;
  const cpp_int a = neg ? cpp_int(-r) : r;
  // Magnitudes of the terms, lo and hi chains; with neg the series alternates and its
  // partial sums bracket the limit once the terms decrease (they do from the first).
  cpp_int t_lo = unit, t_hi = unit, sum = unit;
  for (unsigned i = 1;; ++i) {
    t_lo = div_floor(t_lo * a, unit * i);
    t_hi = div_ceil(t_hi * a, unit * i);
    const bool minus = neg && (i & 1);
    if (minus)
      sum -= upper ? t_lo : t_hi;
    else
      sum += upper ? t_hi : t_lo;
    if (t_hi <= 1) break;
  }
  // The remainder is below the last term's bound (alternating) or twice it (a < 1/2).
  return upper ? sum + 2 * t_hi : sum - 2 * t_hi;
}

// sum over i of (-1)^i a^(2i + s) / (2i + s)! 2^n (s = 1 sine, 0 cosine) for the exact
// a 2^-n in [0, 1.6], rounded down or up.
cpp_int trig_series(const cpp_int& a, unsigned n, bool sine, bool upper) {
  const cpp_int unit = pow2(n);
  cpp_int t_lo = sine ? a : unit, t_hi = t_lo, sum = t_lo;
  const cpp_int a2_lo = shift_floor(a * a, n), a2_hi = shift_ceil(a * a, n);
  for (unsigned i = 1;; ++i) {
    const unsigned d = (2 * i + (sine ? 1 : 0)) * (2 * i - (sine ? 0 : 1));
    t_lo = div_floor(t_lo * a2_lo, unit * d);
    t_hi = div_ceil(t_hi * a2_hi, unit * d);
    if (i & 1)
      sum -= upper ? t_lo : t_hi;
    else
      sum += upper ? t_hi : t_lo;
    if (t_hi <= 1 && i > 2) break;
  }
  return upper ? sum + t_hi : sum - t_hi;
}

// atanh(z) 2^n = sum z^(2i+1)/(2i+1) for the exact z 2^-n in [0, 0.18], down or up.
cpp_int atanh_series(const cpp_int& z, unsigned n, bool upper) {
  const cpp_int unit = pow2(n);
  const cpp_int z2 = upper ? shift_ceil(z * z, n) : shift_floor(z * z, n);
  cpp_int t = z, sum = z;
  for (unsigned i = 1;; ++i) {
    t = upper ? shift_ceil(t * z2, n) : shift_floor(t * z2, n);
    sum += upper ? div_ceil(t, 2 * i + 1) : div_floor(t, 2 * i + 1);
    if (t <= 1) break;
  }
  return upper ? sum + 2 * t : sum;
}

// The nearest real (ties to even) to v 2^e for v >= 0, with subnormal results and
// overflow (returned as +inf without a flag; the caller raises it).
real nearest_real(const cpp_int& v, long e) {
  if (v == 0) return 0.0L;
  const long nb = static_cast<long>(msb(v)) + 1;
  const long top = nb - 1 + e;  // the exponent of the leading bit
  long p = 64;
  if (top < -16382) p = 64 - (-16382 - top);
  if (p < 0) return 0.0L;
  cpp_int q;
  long qe;
  if (nb <= p) {
    q = v;
    qe = e;
  } else {
    const long shift = nb - p;
    q = v >> shift;
    const cpp_int rest = v - (q << shift);
    const cpp_int half = pow2(static_cast<unsigned>(shift - 1));
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    qe = e + shift;
  }
  if (q == 0) return 0.0L;
  const long qtop = static_cast<long>(msb(q)) + qe;
  if (qtop > 16383) return __builtin_infl();
  // q < 2^65 and its value is representable: build it from its significand.
  const long qbits = static_cast<long>(msb(q)) + 1;
  if (qtop >= -16382) {
    const u64 sig = static_cast<u64>(qbits > 64 ? q >> static_cast<unsigned>(qbits - 64)
                                                : q << static_cast<unsigned>(64 - qbits));
    return make_real(false, static_cast<int>(qtop), sig);
  }
  // Subnormal: significand q 2^(qe + 16445) with the exponent field 0.
  const u64 sig = static_cast<u64>(q << static_cast<unsigned>(qe + 16445));
  real x;
  const std::uint16_t se = 0;
  std::memcpy(&x, &sig, sizeof sig);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &se, sizeof se);
  return x;
}

bool same_bits(real a, real b) {
  return bits_of(a) == bits_of(b);
}

// The rounding of a value known to lie in [lo, hi] 2^e, when both ends agree.
bool round_bounds(const Bounds& b, long e, real& out) {
  if (b.lo > 0) {
    const real a = nearest_real(b.lo, e), c = nearest_real(b.hi, e);
    if (!same_bits(a, c)) return false;
    out = a;
    return true;
  }
  if (b.hi < 0) {
    const real a = nearest_real(-b.hi, e), c = nearest_real(-b.lo, e);
    if (!same_bits(a, c)) return false;
    out = -a;
    return true;
  }
  return false;
}

// Precisions of the doubling loop; the last leaves the 2/pi table enough bits for the largest
// argument. Arguments whose exact value lies so close to a rounding boundary that the last does
// not decide are not known to exist: the closest known for 64-bit significands are nearer 2^-140.
constexpr unsigned slow_precisions[] = {128, 256, 512, 1024, 2048};

real finish(real r) {
  if (parts(r).biased == 0x7fff) return huge_value * huge_value;  // overflow, raised
  return r;
}

}  // namespace

namespace slow {

real exp(real x) {
  const Unpacked u = unpack(parts(x));
  const long lsb = u.e - 63;  // x = sig 2^lsb
  const long k = static_cast<long>(__builtin_llrintl(x * 1.4426950408889634074L));
  real out = 0.0L;
  for (unsigned base : slow_precisions) {
    const unsigned n = base + static_cast<unsigned>(lsb < 0 ? -lsb : 0);
    cpp_int big_x = cpp_int(u.sig) << static_cast<unsigned>(static_cast<long>(n) + lsb);
    if (u.neg) big_x = -big_x;
    const Bounds l = ln2_bounds(n);
    // r = x - k ln2 lies in [lo, hi]; exp is increasing.
    const cpp_int r_lo = k >= 0 ? big_x - k * l.hi : big_x - k * l.lo;
    const cpp_int r_hi = k >= 0 ? big_x - k * l.lo : big_x - k * l.hi;
    const Bounds b{exp_series(r_lo, n, false), exp_series(r_hi, n, true)};
    if (round_bounds(b, k - static_cast<long>(n), out)) return finish(out);
  }
  return finish(out);
}

real log(real x) {
  const Unpacked u = unpack(parts(x));
  // m = sig 2^-63 in [1, 2), or sig 2^-64 in [1/2, 1) above sqrt 2; z = (m - 1) / (m + 1).
  const bool halve = u.sig > 0xB504F333F9DE6484ULL;
  const long e = u.e + (halve ? 1 : 0);
  const cpp_int d = halve ? pow2(64) : pow2(63);
  const cpp_int num = cpp_int(u.sig) - d, den = cpp_int(u.sig) + d;
  const bool z_neg = num < 0;
  const cpp_int num_abs = z_neg ? cpp_int(-num) : num;
  real out = 0.0L;
  for (unsigned n : slow_precisions) {
    const cpp_int z_lo = div_floor(num_abs << n, den), z_hi = div_ceil(num_abs << n, den);
    const cpp_int a_lo = 2 * atanh_series(z_lo, n, false), a_hi = 2 * atanh_series(z_hi, n, true);
    const Bounds l = ln2_bounds(n);
    Bounds b = e >= 0 ? Bounds{e * l.lo, e * l.hi} : Bounds{e * l.hi, e * l.lo};
    if (z_neg) {
      b.lo -= a_hi;
      b.hi -= a_lo;
    } else {
      b.lo += a_lo;
      b.hi += a_hi;
    }
    if (round_bounds(b, -static_cast<long>(n), out)) return out;
  }
  return out;
}

namespace {

// sin (or cos) of x, |x| >= 2^-32, by the exact reduction of x 2/pi.
real slow_trig(real x, bool want_sin) {
  static const cpp_int two_over_pi_all = [] {
    cpp_int v = 0;
    for (u64 w : two_over_pi)
      v = v << 64 | cpp_int(w);
    return v;
  }();
  constexpr long table_bits = 64L * two_over_pi_words;
  const Unpacked u = unpack(parts(x));
  real out = 0.0L;
  for (unsigned n : slow_precisions) {
    // y 2^n mod 2^(n+2) from the bits of 2/pi from i0 = e - 64 to i1 = i0 + n + 65.
    const long i1 = u.e - 64 + static_cast<long>(n) + 65;
    if (i1 > table_bits) break;
    const unsigned width = static_cast<unsigned>(n + 66);
    const cpp_int window =
        (two_over_pi_all >> static_cast<unsigned>(table_bits - i1)) & (pow2(width) - 1);
    const cpp_int f_all = ((cpp_int(u.sig) * window) >> 64) & (pow2(n + 2) - 1);
    const unsigned q0 = static_cast<unsigned>(f_all >> n);
    const cpp_int f_lo = f_all & (pow2(n) - 1), f_hi = f_lo + 2;
    // pi/2 2^n from 1 / (2/pi), with 2/pi to n + 8 bits.
    const unsigned m = n + 8;
    const cpp_int t = two_over_pi_all >> static_cast<unsigned>(table_bits - m);
    const cpp_int hp_lo = div_floor(pow2(m + n), t + 1), hp_hi = div_ceil(pow2(m + n), t);
    const cpp_int a_lo = shift_floor(f_lo * hp_lo, n), a_hi = shift_ceil(f_hi * hp_hi, n);
    // sin(q pi/2 + a) for a in [a_lo, a_hi], 0 <= a <= pi/2 + tiny: sin rises, cos falls.
    const unsigned q = want_sin ? q0 : (q0 + 1) & 3;
    Bounds b;
    if ((q & 1) == 0) {
      b.lo = trig_series(a_lo, n, true, false);
      b.hi = a_hi >= hp_lo ? pow2(n) : trig_series(a_hi, n, true, true);
    } else {
      b.lo = trig_series(a_hi, n, false, false);
      b.hi = trig_series(a_lo, n, false, true);
    }
    bool neg = (q & 2) != 0;
    if (want_sin && u.neg) neg = !neg;
    if (neg) b = Bounds{-b.hi, -b.lo};
    if (round_bounds(b, -static_cast<long>(n), out)) return out;
  }
  return out;
}

}  // namespace

real sin(real x) {
  SinCos sc;
  return trig_special(x, parts(x), sc) ? sc.sin : slow_trig(x, true);
}
real cos(real x) {
  SinCos sc;
  return trig_special(x, parts(x), sc) ? sc.cos : slow_trig(x, false);
}

}  // namespace slow

// ---- The functions ------------------------------------------------------------------------------

real exp(real x) {
  const Parts p = parts(x);
  // 2^-65 <= |x| < 2^13, all of the model's arguments, goes straight to the fast path, which is
  // inlined at this one place (a call and its result through memory cost a tenth of it).
  if (p.biased < 16383 - 65 || p.biased >= 16383 + 13) [[unlikely]] {
    if (p.biased == 0x7fff) {
      if (is_nan(p)) return x + x;
      return p.neg ? 0.0L : x;
    }
    if (p.biased < 16383 - 65) return 1.0L + x;  // |x| < 2^-65: exp(x) rounds to 1
    if (x > 11357.0L) return huge_value * huge_value;
    if (x < -11400.0L) return tiny_value * tiny_value;
    if (x < -11355.0L || x > 11356.0L) return slow::exp(x);
  }
  Bits out;
  if (exp_fast(p, out)) return to_real(out);
  return slow::exp(x);
}

real log(real x) {
  const Parts p = parts(x);
  // Positive, finite and not zero: the fast path, which also gives log 1 = +0.
  if (!p.neg && p.biased != 0x7fff && (p.biased != 0 || p.sig != 0)) {
    Bits out;
    if (log_fast(p, out)) return to_real(out);
    return slow::log(x);
  }
  if (is_nan(p)) return x + x;
  if (p.biased == 0 && p.sig == 0) return -1.0L / zero_value;
  if (p.neg) return (x - x) / (x - x);
  return x;  // +inf
}

namespace {

// The sine or the cosine alone: the reduction, and the one combination it needs.
real sin_or_cos(real x, bool sine) {
  const Parts p = parts(x);
  SinCos sc;
  if (trig_special(x, p, sc)) return sine ? sc.sin : sc.cos;
  const Unpacked u = unpack(p);
  Bits out;
  if (trig_round(trig_parts(u), sine, u.neg, out)) return to_real(out);
  return sine ? slow::sin(x) : slow::cos(x);
}

}  // namespace

real sin(real x) {
  return sin_or_cos(x, true);
}

real cos(real x) {
  return sin_or_cos(x, false);
}

SinCos sincos(real x) {
  const Parts p = parts(x);
  SinCos sc;
  if (trig_special(x, p, sc)) return sc;
  const Unpacked u = unpack(p);
  const TrigParts tp = trig_parts(u);
  Bits out;
  // The bits go to the result as integers: loading them into the FPU only to store them again
  // would wait for the integer stores to retire.
  if (trig_round(tp, true, u.neg, out))
    store(sc.sin, out);
  else
    sc.sin = slow::sin(x);
  if (trig_round(tp, false, u.neg, out))
    store(sc.cos, out);
  else
    sc.cos = slow::cos(x);
  return sc;
}

namespace {

// The arguments whose double is computed apart: those of the cases before any reduction, and
// those whose double is no longer exact (it rounds to infinity or is one).
bool double_apart(real x, const Parts& p) {
  SinCos sc;
  return trig_special(x, p, sc) || p.biased >= 0x7ffe;
}

}  // namespace

AngleAndDouble sincos_and_double(real x) {
  const Parts p = parts(x);
  AngleAndDouble r;
  if (double_apart(x, p)) {
    const SinCos at_x = sincos(x), at_2x = sincos(2.0L * x);
    r.sin_x = at_x.sin;
    r.cos_x = at_x.cos;
    r.sin_2x = at_2x.sin;
    r.cos_2x = at_2x.cos;
    return r;
  }
  const Unpacked u = unpack(p);
  const TrigParts tp = trig_parts(u);
  FixedAngle& f = r.fixed;
  fixed_angle(tp, u.neg, f);
  Bits out;
  // The bits go to the result as integers (as in sincos).
  if (round_q127(f.sin_x, trig_err, f.sin_x_neg, out))
    store(r.sin_x, out);
  else
    r.sin_x = slow::sin(x);
  if (round_q127(f.cos_x, trig_err, f.cos_x_neg, out))
    store(r.cos_x, out);
  else
    r.cos_x = slow::cos(x);
  if (f.valid && round_q127(f.sin_2x, double_angle_err, f.sin_2x_neg, out))
    store(r.sin_2x, out);
  else
    r.sin_2x = sin(2.0L * x);
  if (f.valid && round_q127(f.cos_2x, double_angle_err, f.cos_2x_neg, out))
    store(r.cos_2x, out);
  else
    r.cos_2x = cos(2.0L * x);
  return r;
}

Cosines cos_and_double(real x) {
  const Parts p = parts(x);
  if (double_apart(x, p)) return {cos(x), cos(2.0L * x)};
  const Unpacked u = unpack(p);
  const TrigParts tp = trig_parts(u);
  FixedAngle f;
  fixed_angle(tp, u.neg, f);
  Cosines r;
  Bits out;
  if (round_q127(f.cos_x, trig_err, f.cos_x_neg, out))
    store(r.cos_x, out);
  else
    r.cos_x = slow::cos(x);
  if (f.valid && round_q127(f.cos_2x, double_angle_err, f.cos_2x_neg, out))
    store(r.cos_2x, out);
  else
    r.cos_2x = cos(2.0L * x);
  return r;
}

AngleShift angle_shift(real c) {
  return {c, sincos_and_double(c).fixed};
}

Cosines cos_and_double_of_difference(real x, const FixedAngle& at_x, const AngleShift& shift,
                                     real y) {
  const real c = shift.c;
  // Both valid: x and c are normal and below 2^16383, so c / 2 and 2 c are exact, and within
  // them the subtraction x - c is exact (Sterbenz): y is x - c when it equals its result.
  if (!at_x.valid || !shift.fixed.valid || !(c > 0.0L && c / 2.0L <= x && x <= 2.0L * c) ||
      !(bits_of(y) == bits_of(x - c)))
    return cos_and_double(y);
  const FixedAngle& at_c = shift.fixed;
  Cosines r;
  Bits out;
  const Signed cos_y = sum_of_products(at_x.cos_x, at_x.cos_x_neg, at_c.cos_x, at_c.cos_x_neg,
                                       at_x.sin_x, at_x.sin_x_neg, at_c.sin_x, at_c.sin_x_neg);
  if (round_q127(cos_y.mag, difference_err, cos_y.neg, out))
    store(r.cos_x, out);
  else
    r.cos_x = cos(y);
  const Signed cos_2y = sum_of_products(at_x.cos_2x, at_x.cos_2x_neg, at_c.cos_2x, at_c.cos_2x_neg,
                                        at_x.sin_2x, at_x.sin_2x_neg, at_c.sin_2x, at_c.sin_2x_neg);
  if (round_q127(cos_2y.mag, double_difference_err, cos_2y.neg, out))
    store(r.cos_2x, out);
  else
    r.cos_2x = cos(2.0L * y);
  return r;
}

// ---- Powers ------------------------------------------------------------------------------------
//
// b^e is exp(e log b) with three roundings: the logarithm, the x87 product and the exponential.
// Here the logarithm's bits go to the product and the product's to the exponential inside the
// integer unit: a value's trip from the integer unit to the x87 and back is a store and a load
// that the processor does not forward, which costs more than the product itself.

namespace {

Parts parts_of(Bits b) {
  return {b.sig, b.se & 0x7fff, (b.se & 0x8000) != 0};
}

// Normal: the biased exponent in range and the leading bit set.
bool is_normal(const Parts& p) {
  return p.biased != 0 && p.biased != 0x7fff && (p.sig >> 63) != 0;
}

// a b rounded to the nearest 64-bit significand, ties to even, as the x87 rounds it, for normal
// a and b with a normal product; false for any other.
bool multiply(const Parts& a, const Parts& b, Parts& out) {
  if (!is_normal(a) || !is_normal(b)) return false;
  // a b = p 2^(ea + eb - 126) with p in [2^126, 2^128): brought to [2^127, 2^128).
  u128 p = static_cast<u128>(a.sig) * b.sig;
  int e = (a.biased - 16383) + (b.biased - 16383);
  if (p >> 127)
    ++e;
  else
    p <<= 1;
  u64 sig = static_cast<u64>(p >> 64);
  const u64 rest = static_cast<u64>(p);
  const u64 half = u64{1} << 63;
  if (rest > half || (rest == half && (sig & 1) != 0)) {
    if (++sig == 0) {  // rounded up to the next binade
      sig = half;
      ++e;
    }
  }
  const int biased = e + 16383;
  if (biased <= 0 || biased >= 0x7fff) return false;
  out = {sig, biased, a.neg != b.neg};
  return true;
}

// The arguments the logarithm's fast path takes from the public log, less the subnormals:
// positive and normal (1 among them, whose logarithm it gives as +0).
bool takes_fast_log(const Parts& p) {
  return !p.neg && is_normal(p);
}

// exp of the product of `exponent` and the logarithm `ln` (given as bits), the bits of
// exp(exponent * ln).
real exp_of_product(real exponent, Bits ln) {
  Parts product;
  if (multiply(parts(exponent), parts_of(ln), product)) {
    Bits out;
    if (product.biased >= 16383 - 65 && product.biased < 16383 + 13 && exp_fast(product, out))
      return to_real(out);
    return exp(make_real(product.neg, product.biased - 16383, product.sig));
  }
  return exp(exponent * to_real(ln));
}

}  // namespace

real power(real base, real exponent) {
  if (base == 0.0L && exponent > 0.0L) return 0.0L;
  const Parts b = parts(base);
  Bits ln;
  if (takes_fast_log(b) && log_fast(b, ln)) return exp_of_product(exponent, ln);
  return exp(exponent * log(base));
}

Powers powers(real base, real e1, real e2) {
  if (base == 0.0L) return {power(base, e1), power(base, e2)};
  const Parts b = parts(base);
  Bits ln;
  if (takes_fast_log(b) && log_fast(b, ln)) return {exp_of_product(e1, ln), exp_of_product(e2, ln)};
  const real ln_base = log(base);
  return {exp(e1 * ln_base), exp(e2 * ln_base)};
}

LogAndPower log_and_power(real base, real exponent) {
  const Parts b = parts(base);
  Bits ln;
  if (takes_fast_log(b) && log_fast(b, ln)) return {to_real(ln), exp_of_product(exponent, ln)};
  const real ln_base = log(base);
  return {ln_base, exp(exponent * ln_base)};
}

void set_arithmetic_state() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  // Precision control (bits 8-9) 11: 64 bits; rounding control (bits 10-11) 00: to nearest.
  cw = static_cast<std::uint16_t>((cw & ~0x0F00u) | 0x0300u);
  asm volatile("fldcw %0" : : "m"(cw));
}

}  // namespace motorlab::crmath
