// The correctly rounded functions against GNU MPFR: a fixed sample over the model's ranges and
// the whole domain, the committed hard cases, the slow method on its own, the edges of the
// domain, and the special values with the flags the C library raises for them.
#include "numeric/crmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/numeric/crmath_oracle.h"

namespace motorlab {
namespace {

using namespace oracle;

std::string hex(real x) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", x);
  return text;
}

class Crmath : public ::testing::Test {
 protected:
  void SetUp() override {
    use_80_bit_range();
    crmath::set_arithmetic_state();
  }
};

constexpr int fault_flags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

real c_library(Function f, real x) {
  switch (f) {
    case Function::sin:
      return sinl(x);
    case Function::cos:
      return cosl(x);
    case Function::exp:
      return expl(x);
    case Function::log:
      return logl(x);
  }
  return 0.0L;
}

TEST_F(Crmath, AFixedSampleOverTheModelsRangesAndTheWholeDomainIsCorrectlyRounded) {
  for (Function f : functions) {
    SCOPED_TRACE(name(f));
    std::mt19937_64 gen(20261222 + static_cast<int>(f));
    int wrong = 0, flagged = 0;
    for (int i = 0; i < 40000; ++i) {
      const real x = (i & 1) ? domain_argument(f, gen) : model_argument(f, gen);
      std::feclearexcept(FE_ALL_EXCEPT);
      const real got = ours(f, x);
      const int flags = std::fetestexcept(fault_flags);
      std::feclearexcept(FE_ALL_EXCEPT);
      const volatile real theirs = c_library(f, x);
      static_cast<void>(theirs);
      if (flags != std::fetestexcept(fault_flags) && ++flagged <= 3)
        ADD_FAILURE() << name(f) << "(" << hex(x)
                      << ") raised other fault flags than the C library";
      const real want = correct(f, x);
      if (!same_bits(got, want) && ++wrong <= 5)
        ADD_FAILURE() << name(f) << "(" << hex(x) << ") = " << hex(got) << ", correctly rounded "
                      << hex(want);
    }
  }
}

TEST_F(Crmath, SincosGivesTheBitsOfSinAndCos) {
  std::mt19937_64 gen(5);
  for (int i = 0; i < 20000; ++i) {
    const real x =
        (i & 1) ? domain_argument(Function::sin, gen) : model_argument(Function::sin, gen);
    const crmath::SinCos sc = crmath::sincos(x);
    ASSERT_TRUE(same_bits(sc.sin, crmath::sin(x))) << hex(x);
    ASSERT_TRUE(same_bits(sc.cos, crmath::cos(x))) << hex(x);
  }
}

// The fixed-point values behind sincos_and_double within the bounds their rounding tests take
// as proven (in units of 2^-127: 5.45e8 for x, 1.5416e9 for 2x), against MPFR; the sample
// includes angles just below the table's steps j pi/256, where the series' tails are largest.
TEST_F(Crmath, TheFixedValuesLieWithinTheirProvenBounds) {
  std::mt19937_64 gen(23);
  std::vector<real> xs;
  for (int i = 0; i < 20000; ++i)
    xs.push_back((i & 1) ? domain_argument(Function::sin, gen)
                         : model_argument(Function::sin, gen));
  const real step = 0x1.921fb54442d18469898cc51701b8p-7L;  // pi/256
  for (int j = 1; j <= 64; ++j)
    xs.push_back(j * step - 0x1p-40L);
  mpfr_t a, exact, got;
  mpfr_inits2(256, a, exact, got, static_cast<mpfr_ptr>(nullptr));
  auto error = [&](auto v, bool neg, bool sine) {  // in units of 2^-127
    mpfr_set_ui(got, static_cast<unsigned long>(v >> 64), MPFR_RNDN);
    mpfr_mul_2ui(got, got, 64, MPFR_RNDN);
    mpfr_add_ui(got, got, static_cast<unsigned long>(v & ~0ULL), MPFR_RNDN);
    if (neg) mpfr_neg(got, got, MPFR_RNDN);
    if (sine)
      mpfr_sin(exact, a, MPFR_RNDN);
    else
      mpfr_cos(exact, a, MPFR_RNDN);
    mpfr_mul_2ui(exact, exact, 127, MPFR_RNDN);
    mpfr_sub(got, got, exact, MPFR_RNDN);
    return std::fabs(mpfr_get_d(got, MPFR_RNDN));
  };
  double worst_x = 0.0, worst_2x = 0.0;
  for (const real x : xs) {
    SCOPED_TRACE(hex(x));
    const crmath::FixedAngle f = crmath::sincos_and_double(x).fixed;
    if (!f.valid) continue;  // special values, and 2x next to an odd multiple of pi/2
    mpfr_set_ld(a, x, MPFR_RNDN);
    worst_x =
        std::max({worst_x, error(f.sin_x, f.sin_x_neg, true), error(f.cos_x, f.cos_x_neg, false)});
    mpfr_mul_2ui(a, a, 1, MPFR_RNDN);
    worst_2x = std::max(
        {worst_2x, error(f.sin_2x, f.sin_2x_neg, true), error(f.cos_2x, f.cos_2x_neg, false)});
    ASSERT_LT(worst_x, 5.45e8);
    ASSERT_LT(worst_2x, 1.5416e9);
  }
  mpfr_clears(a, exact, got, static_cast<mpfr_ptr>(nullptr));
  // The bounds are not far off either: the sample comes within a factor 4 of them.
  EXPECT_GT(worst_x, 5.45e8 / 4);
  EXPECT_GT(worst_2x, 1.5416e9 / 4);
}

// Where 2x is taken from the reduction of x, and at the edges where it is not: next to the zeros
// of sin 2x and cos 2x (multiples of pi/4, where the double-angle values lose their relative
// precision), where x is too small to be reduced but 2x is not, where 2x overflows, and the
// special values.
TEST_F(Crmath, TheDoubleAngleFormsGiveTheBitsOfSinAndCosAtXAnd2X) {
  constexpr real inf = std::numeric_limits<real>::infinity();
  std::vector<real> xs = {
      0x1.921fb54442d18469p-1L,
      0x1.921fb54442d1846ap-1L,
      -0x1.921fb54442d18469p-1L,
      0x1.921fb54442d18469p+0L,
      0x1.2d97c7f3321d234fp+1L,
      0x1.921fb54442d18469p+1L,
      0x1.f6a7a2955385e583p+1L,
      0x1.921fb54442d18469p+6L,
      0x1p-33L,
      0x1.8p-33L,
      -0x1.fffffffffffffffep-33L,
      0x1p-32L,
      0x1.fffffffffffffffep+16382L,
      0x1p+16383L,
      -0x1.fffffffffffffffep+16383L,
      inf,
      -inf,
      std::numeric_limits<real>::quiet_NaN(),
      0.0L,
      -0.0L,
      12.566372L,
      -0x1p-16445L,
  };
  std::mt19937_64 gen(21);
  for (int i = 0; i < 20000; ++i)
    xs.push_back((i & 1) ? domain_argument(Function::sin, gen)
                         : model_argument(Function::sin, gen));
  auto same = [](real a, real b) { return std::isnan(a) ? std::isnan(b) : same_bits(a, b); };
  for (const real x : xs) {
    SCOPED_TRACE(hex(x));
    const crmath::SinCos at_x = crmath::sincos(x), at_2x = crmath::sincos(2.0L * x);
    const crmath::AngleAndDouble t = crmath::sincos_and_double(x);
    ASSERT_TRUE(same(t.sin_x, at_x.sin) && same(t.cos_x, at_x.cos));
    ASSERT_TRUE(same(t.sin_2x, at_2x.sin) && same(t.cos_2x, at_2x.cos))
        << hex(t.sin_2x) << " " << hex(t.cos_2x);
    const crmath::Cosines c = crmath::cos_and_double(x);
    ASSERT_TRUE(same(c.cos_x, at_x.cos) && same(c.cos_2x, at_2x.cos));
    if (std::isfinite(2.0L * x)) {
      ASSERT_TRUE(same_bits(t.sin_2x, correct(Function::sin, 2.0L * x)));
      ASSERT_TRUE(same_bits(t.cos_2x, correct(Function::cos, 2.0L * x)));
    }
  }
}

// The cosines of y = x - c from those of x and c: the engine's cycle starts (multiples of its
// period) with angles across the next cycle, next to the zeros of cos y and cos 2y, at the ends
// of the exact subtraction (c/2 and 2c) and just past them, y = 0, and angles that take none of
// the reduction (special values, the default shift of 0).
TEST_F(Crmath, TheCosinesOfADifferenceGiveTheBitsOfCosAtYAnd2Y) {
  constexpr real inf = std::numeric_limits<real>::infinity();
  constexpr real period = 12.566372L;
  struct Case {
    real x, c;
  };
  std::vector<Case> cases = {
      {2.0L * period, period},
      {2.0L * period + 0x1p-40L, period},
      {2.0L * period + 0x1.0000000000000002p-40L, period},
      {period + 0x1.921fb54442d18469p+0L, period},
      {period + 0x1.921fb54442d18469p-1L, period},
      {3.0L * period + 0x1.2d97c7f3321d234fp+1L, 3.0L * period},
      {period / 2.0L, period},
      {std::nextafter(period / 2.0L, 0.0L), period},
      {std::nextafter(2.0L * period, inf), period},
      {1.0L, 0x1p-40L},
      {0x1.8p+16383L, 0x1p+16383L},
      {inf, period},
      {std::numeric_limits<real>::quiet_NaN(), period},
      {period, 0.0L},
      {period, -period},
  };
  std::mt19937_64 gen(22);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 1; k <= 16; ++k)
    for (int i = 0; i < 1000; ++i)
      cases.push_back({k * period + period * static_cast<real>(unit(gen)), k * period});
  auto same = [](real a, real b) { return std::isnan(a) ? std::isnan(b) : same_bits(a, b); };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.x) + " - " + hex(c.c));
    const real y = c.x - c.c;
    const crmath::Cosines want = crmath::cos_and_double(y);
    const crmath::Cosines got = crmath::cos_and_double_of_difference(
        c.x, crmath::sincos_and_double(c.x).fixed, crmath::angle_shift(c.c), y);
    ASSERT_TRUE(same(got.cos_x, want.cos_x) && same(got.cos_2x, want.cos_2x))
        << hex(got.cos_x) << " " << hex(got.cos_2x);
    if (std::isfinite(2.0L * y)) {
      ASSERT_TRUE(same_bits(got.cos_x, correct(Function::cos, y)));
      ASSERT_TRUE(same_bits(got.cos_2x, correct(Function::cos, 2.0L * y)));
    }
  }
  // The shift a value-initialised record holds, and a y that is not the difference.
  const crmath::Cosines from_zero = crmath::cos_and_double_of_difference(
      period, crmath::sincos_and_double(period).fixed, crmath::AngleShift{}, period);
  EXPECT_TRUE(same_bits(from_zero.cos_x, crmath::cos(period)));
  const crmath::Cosines other = crmath::cos_and_double_of_difference(
      2.5L * period, crmath::sincos_and_double(2.5L * period).fixed,
      crmath::angle_shift(2.0L * period), 0.25L);
  EXPECT_TRUE(same_bits(other.cos_x, crmath::cos(0.25L)));
  EXPECT_TRUE(same_bits(other.cos_2x, crmath::cos(0.5L)));
}

TEST_F(Crmath, HardCasesAreCorrectlyRoundedByBothMethods) {
  for (const HardCase& c : hard_cases) {
    const real x = from_bits(c.significand, c.sign_exponent);
    const real want = correct(c.f, x);
    EXPECT_TRUE(same_bits(ours(c.f, x), want)) << name(c.f) << "(" << hex(x) << ")";
    EXPECT_TRUE(same_bits(slow(c.f, x), want)) << "slow " << name(c.f) << "(" << hex(x) << ")";
  }
}

// Arguments at the ends of each fast path, next to multiples of pi/2, near 1 for the logarithm,
// and where the exponential's result is subnormal or next to overflow.
const struct EdgeCase {
  Function f;
  real x;
} edge_cases[] = {
    {Function::sin, 0x1.921fb54442d18469p+0L},  // the 80-bit number nearest pi/2
    {Function::sin, 0x1.921fb54442d18469p+1L},  // ... pi
    {Function::sin, 0x1.921fb54442d18469p+2L},  // ... 2 pi
    {Function::cos, 0x1.921fb54442d18469p+0L},
    {Function::cos, 0x1.921fb54442d18469p+1L},
    {Function::cos, -0x1.921fb54442d1846ap+0L},
    {Function::sin, 0x1p-32L},
    {Function::cos, 0x1p-32L},
    {Function::sin, -0x1.fffffffffffffffep-33L},
    {Function::sin, 0x1p+63L},
    {Function::cos, 0x1p+16000L},
    {Function::sin, 0x1.fffffffffffffffep+16383L},
    {Function::cos, -0x1.fffffffffffffffep+16383L},
    {Function::sin, 0x1.5555555555555556p+100L},
    {Function::exp, 0x1p-65L},
    {Function::exp, -0x1p-65L},
    {Function::exp, 0x1.0000000000000002p-65L},
    {Function::exp, -0x1.0000000000000002p-65L},
    {Function::exp, 0x1p-64L},
    {Function::exp, 1e-10L},
    {Function::exp, -1e-10L},
    {Function::exp, 8191.9L},
    {Function::exp, 8192.0L},
    {Function::exp, 11356.5L},
    {Function::exp, 11356.523406294143949L},
    {Function::exp, 11356.5234062941439494L},
    {Function::exp, -11355.0L},
    {Function::exp, -11355.5L},
    {Function::exp, -11380.25L},
    {Function::exp, -11399.4L},
    {Function::exp, -11399.5L},
    {Function::exp, -11399.7L},
    {Function::log, 0x1p-16445L},
    {Function::log, 0x1.234p-16400L},
    {Function::log, 0x1p-16382L},
    {Function::log, 0x1.fffffffffffffffep+16383L},
    {Function::log, 0x1.0000000000000002p+0L},
    {Function::log, 0x1.fffffffffffffffep-1L},
    {Function::log, 0x1.0004p+0L},
    {Function::log, 0x1.fffcp-1L},
    {Function::log, 0x1.6a09e667f3bcc908p+0L},
    {Function::log, 0x1.6a09e667f3bcc908p-1L},
    {Function::log, 2.0L},
    {Function::log, 0.5L},
    {Function::log, 10.0L},
};

TEST_F(Crmath, EdgesOfTheDomainAreCorrectlyRoundedByBothMethods) {
  for (const EdgeCase& c : edge_cases) {
    const real want = correct(c.f, c.x);
    EXPECT_TRUE(same_bits(ours(c.f, c.x), want))
        << name(c.f) << "(" << hex(c.x) << ") = " << hex(ours(c.f, c.x)) << ", want " << hex(want);
    EXPECT_TRUE(same_bits(slow(c.f, c.x), want)) << "slow " << name(c.f) << "(" << hex(c.x) << ")";
  }
}

// Next to multiples of ln2/4096, the exponential's reduction step, the first estimate of the
// multiple is one off (half of these arguments) and the reduced argument lies at an end of its
// range: near 0 or near the step.
TEST_F(Crmath, ExpNextToMultiplesOfItsReductionStepIsCorrectlyRounded) {
  constexpr real step = 0x1.62e42fefa39ef358p-13L;
  constexpr real inf = std::numeric_limits<real>::infinity();
  for (long k : {1L, 2L, 63L, 64L, 4095L, 4096L, 4097L, 123457L, 16777219L, 67000000L})
    for (real sign : {1.0L, -1.0L}) {
      real x = sign * (static_cast<real>(k) * step);
      for (int i = 0; i < 3; ++i)
        x = std::nextafter(x, -inf);
      for (int i = 0; i < 7; ++i, x = std::nextafter(x, inf))
        EXPECT_TRUE(same_bits(ours(Function::exp, x), correct(Function::exp, x))) << hex(x);
    }
}

// The slow method is what decides when the fast path's rounding test cannot: called directly
// it must give the correctly rounded value wherever it is asked.
TEST_F(Crmath, TheSlowMethodOnItsOwnIsCorrectlyRounded) {
  for (Function f : functions) {
    SCOPED_TRACE(name(f));
    std::mt19937_64 gen(99 + static_cast<int>(f));
    for (int i = 0; i < 400; ++i) {
      const real x = (i & 1) ? domain_argument(f, gen) : model_argument(f, gen);
      if (f == Function::exp && std::fabs(x) < 0x1p-60L) continue;  // handled before either method
      const real want = correct(f, x);
      ASSERT_TRUE(same_bits(slow(f, x), want)) << name(f) << "(" << hex(x) << ")";
    }
  }
}

TEST_F(Crmath, SpecialValuesRaiseWhatTheCLibraryRaises) {
  constexpr real inf = std::numeric_limits<real>::infinity();
  const real nan = std::numeric_limits<real>::quiet_NaN();
  const real snan = std::numeric_limits<real>::signaling_NaN();
  const struct {
    Function f;
    real x;
    real value;  // NaN: any NaN
    int flags;   // of FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW
  } cases[] = {
      {Function::log, 0.0L, -inf, FE_DIVBYZERO},
      {Function::log, -0.0L, -inf, FE_DIVBYZERO},
      {Function::log, -1.0L, nan, FE_INVALID},
      {Function::log, -0x1p-16445L, nan, FE_INVALID},
      {Function::log, -inf, nan, FE_INVALID},
      {Function::log, inf, inf, 0},
      {Function::log, 1.0L, 0.0L, 0},
      {Function::log, nan, nan, 0},
      {Function::log, snan, nan, FE_INVALID},
      {Function::exp, 11357.0L, inf, FE_OVERFLOW},
      {Function::exp, 11356.6L, inf, FE_OVERFLOW},
      {Function::exp, 1e4000L, inf, FE_OVERFLOW},
      {Function::exp, -1e4000L, 0.0L, 0},
      {Function::exp, -12000.0L, 0.0L, 0},
      {Function::exp, inf, inf, 0},
      {Function::exp, -inf, 0.0L, 0},
      {Function::exp, 0.0L, 1.0L, 0},
      {Function::exp, -0.0L, 1.0L, 0},
      {Function::exp, nan, nan, 0},
      {Function::exp, snan, nan, FE_INVALID},
      {Function::sin, inf, nan, FE_INVALID},
      {Function::sin, -inf, nan, FE_INVALID},
      {Function::cos, inf, nan, FE_INVALID},
      {Function::cos, -inf, nan, FE_INVALID},
      {Function::sin, nan, nan, 0},
      {Function::cos, nan, nan, 0},
      {Function::sin, snan, nan, FE_INVALID},
      {Function::sin, 0.0L, 0.0L, 0},
      {Function::sin, -0.0L, -0.0L, 0},
      {Function::cos, 0.0L, 1.0L, 0},
      {Function::cos, -0.0L, 1.0L, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name(c.f)) + "(" + hex(c.x) + ")");
    std::feclearexcept(FE_ALL_EXCEPT);
    const real got = ours(c.f, c.x);
    const int flags = std::fetestexcept(fault_flags);
    std::feclearexcept(FE_ALL_EXCEPT);
    const volatile real theirs = c_library(c.f, c.x);
    const int their_flags = std::fetestexcept(fault_flags);
    static_cast<void>(theirs);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(flags, their_flags);
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_TRUE(same_bits(got, c.value)) << hex(got);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(Crmath, PowersAreExpOfTheProductWithTheLogarithmAndZeroToAPositivePowerIsZero) {
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(same_bits(crmath::power(0.0L, 0.114L), 0.0L));
  EXPECT_EQ(std::fetestexcept(fault_flags), 0);
  EXPECT_TRUE(
      same_bits(crmath::power(8.0L, 1.0L / 3.0L), crmath::exp(1.0L / 3.0L * crmath::log(8.0L))));
  EXPECT_TRUE(same_bits(crmath::power(0.52L, 3.5L), crmath::exp(3.5L * crmath::log(0.52L))));
  EXPECT_TRUE(std::isnan(crmath::power(-2.0L, 0.5L)));
  EXPECT_EQ(std::fetestexcept(fault_flags), FE_INVALID);
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The powers round the product of the exponent and the logarithm in integers: the bits and the
// fault flags of the x87 form, for the model's bases and exponents, ties of the product (an
// exponent of 1.5 2^k ties for a quarter of the logarithms), products beyond the exponential's
// fast range or outside the normal range, and the bases the logarithm takes apart.
TEST_F(Crmath, PowersGiveTheBitsAndFlagsOfExpOfTheProductWithTheLogarithm) {
  constexpr real inf = std::numeric_limits<real>::infinity();
  const real nan = std::numeric_limits<real>::quiet_NaN();
  std::vector<real> bases = {2.3e20L,         4.1e17L, 0.8333L, 0.97L,    0.5L,    1.0L - 0x1p-20L,
                             1.0L + 0x1p-40L, 1.0L,    2.0L,    1e-4940L, 1e4000L, 0.0L,
                             -2.0L,           inf,     nan};
  std::mt19937_64 gen(20261225);
  std::uniform_real_distribution<double> pick(-40.0, 40.0);
  for (int i = 0; i < 200; ++i)
    bases.push_back(std::exp2(static_cast<real>(pick(gen))));
  const std::vector<real> exponents = {
      1.0L / 3.0L, 0.114L, 1.114L, 1.5L,     -1.5L,   0.375L,  3.5L,     1.4285714285714285714L,
      0x1p-10L,    0.0L,   -0.0L,  1e-4940L, 8192.0L, 1e4000L, -1e4000L, 12000.0L,
      -12000.0L,   nan};
  auto flags_of = [](auto&& f) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const auto value = f();
    return std::make_pair(value, std::fetestexcept(fault_flags));
  };
  auto same = [](real a, real b) { return same_bits(a, b) || (std::isnan(a) && std::isnan(b)); };
  for (const real b : bases) {
    for (const real e : exponents) {
      const auto [want, want_flags] =
          flags_of([&] { return b == 0.0L && e > 0.0L ? 0.0L : crmath::exp(e * crmath::log(b)); });
      const auto [got, got_flags] = flags_of([&] { return crmath::power(b, e); });
      EXPECT_TRUE(same(got, want)) << hex(b) << " ^ " << hex(e) << ": " << hex(got);
      EXPECT_EQ(got_flags, want_flags) << hex(b) << " ^ " << hex(e);
      const auto [two, two_flags] = flags_of([&] { return crmath::powers(b, e, 0.75L * e); });
      EXPECT_TRUE(same(two.first, want) && same(two.second, crmath::power(b, 0.75L * e)))
          << hex(b) << " ^ " << hex(e);
      if (b != 0.0L) {
        const auto [lp, lp_flags] = flags_of([&] { return crmath::log_and_power(b, e); });
        EXPECT_TRUE(same(lp.log, crmath::log(b)) && same(lp.power, want))
            << hex(b) << " ^ " << hex(e);
        EXPECT_EQ(lp_flags, want_flags) << hex(b) << " ^ " << hex(e);
      }
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(Crmath, TruncGivesTheBitsOfTruncl) {
  constexpr real inf = std::numeric_limits<real>::infinity();
  std::vector<real> xs = {0.0L,
                          -0.0L,
                          0.5L,
                          -0.5L,
                          1.0L,
                          1.5L,
                          2.5L,
                          -2.5L,
                          0x1p-16445L,
                          -0x1p-16445L,
                          0x1p62L + 0.5L,
                          0x1p63L - 0.5L,
                          -0x1p63L + 0.5L,
                          0x1p63L,
                          0x1p63L + 1.0L,
                          0x1p64L,
                          0x1.fffffffffffffffep+16383L,
                          inf,
                          -inf,
                          std::nextafter(1.0L, 0.0L),
                          std::nextafter(-1.0L, 0.0L)};
  std::mt19937_64 gen(63);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t sig = gen() | (std::uint64_t{1} << 63);
    const auto e = static_cast<std::uint16_t>(16383 - 4 + gen() % 72);  // 2^-4 to 2^68
    xs.push_back(from_bits(sig, static_cast<std::uint16_t>(e | ((gen() & 1) ? 0x8000 : 0))));
  }
  for (const real x : xs)
    ASSERT_TRUE(same_bits(crmath::trunc(x), truncl(x))) << hex(x);
  EXPECT_TRUE(std::isnan(crmath::trunc(std::numeric_limits<real>::quiet_NaN())));
}

TEST_F(Crmath, TheArithmeticStateIsRoundToNearestAnd64BitPrecision) {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  const std::uint16_t saved = cw;
  cw = static_cast<std::uint16_t>((cw & ~0x0F00) | 0x0A00);  // 53 bits, upward
  asm volatile("fldcw %0" : : "m"(cw));
  crmath::set_arithmetic_state();
  asm volatile("fnstcw %0" : "=m"(cw));
  EXPECT_EQ(cw & 0x0F00, 0x0300);
  EXPECT_EQ(cw & 0x003F, saved & 0x003F);  // the exception masks stay
  asm volatile("fldcw %0" : : "m"(saved));
}

}  // namespace
}  // namespace motorlab
