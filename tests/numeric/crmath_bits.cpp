// The bits the correctly rounded functions give over a fixed sample, for comparing two builds
// (the Windows one has no MPFR to check them against, so it is held to the bits of this one):
//   crmath_bits [COUNT]          per function and sample, the count and a hash of every result,
//                                then the same of the forms that share one reduction
//   crmath_bits COUNT --every    every argument and result, one line each
// The arguments come from their bits alone, by a generator of our own, so that every build
// draws the same ones: the model's ranges, the whole domain and the committed hard cases.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/data.h"
#include "numeric/crmath.h"
#include "tests/numeric/crmath_functions.h"

namespace motorlab {
namespace {

using namespace oracle;

struct Bits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};
Bits to_bits(real x) {
  Bits b;
  std::memcpy(&b.significand, &x, sizeof b.significand);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const unsigned char*>(&x) + 8,
              sizeof b.sign_exponent);
  return b;
}

// SplitMix64: the same numbers from every standard library.
struct Generator {
  std::uint64_t s;
  std::uint64_t operator()() {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

constexpr std::uint16_t bias = 16383;

// |x| in [2^-8, 256) for the angles, [2^-8, 64) for the exponential, [2^-12, 2^28) for the
// logarithm: where the model calls them.
real model_argument(Function f, Generator& g) {
  const std::uint64_t sig = g() | (std::uint64_t{1} << 63);
  const std::uint16_t sign = (g() & 1) ? 0x8000 : 0;
  switch (f) {
    case Function::sin:
    case Function::cos:
      return from_bits(sig, static_cast<std::uint16_t>(sign | (bias - 8 + g() % 16)));
    case Function::exp:
      return from_bits(sig, static_cast<std::uint16_t>(sign | (bias - 8 + g() % 14)));
    case Function::log:
      return from_bits(sig, static_cast<std::uint16_t>(bias - 12 + g() % 40));
  }
  return 0.0L;
}

// Any finite angle or positive number (subnormals too); for the exponential |x| from 2^-70 to
// where it under- or overflows.
real domain_argument(Function f, Generator& g) {
  const std::uint64_t sig = g() | (std::uint64_t{1} << 63);
  const std::uint16_t sign = (g() & 1) ? 0x8000 : 0;
  const auto e = static_cast<std::uint16_t>(g() % 32767);
  const std::uint64_t any_sig = e == 0 ? sig >> (1 + g() % 63) : sig;
  switch (f) {
    case Function::sin:
    case Function::cos:
      return from_bits(any_sig, static_cast<std::uint16_t>(sign | e));
    case Function::exp:
      return from_bits(sig, static_cast<std::uint16_t>(sign | (bias - 70 + g() % 84)));
    case Function::log:
      return from_bits(any_sig, e);
  }
  return 0.0L;
}

// FNV-1a over the ten bytes of each result.
struct Hash {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  void add(const Bits& b) {
    unsigned char bytes[10];
    std::memcpy(bytes, &b.significand, 8);
    std::memcpy(bytes + 8, &b.sign_exponent, 2);
    for (unsigned char c : bytes)
      h = (h ^ c) * 0x100000001b3ULL;
  }
};

struct Sample {
  Function f;
  const char* what;
  Hash hash;
  long count = 0;
};

void take(Sample& s, real x, bool every) {
  const real y = ours(s.f, x);
  const Bits bx = to_bits(x), by = to_bits(y);
  s.hash.add(by);
  ++s.count;
  if (every) {
    std::printf("%s %04x%016llx %04x%016llx\n", name(s.f), bx.sign_exponent,
                static_cast<unsigned long long>(bx.significand), by.sign_exponent,
                static_cast<unsigned long long>(by.significand));
  }
}

// The forms that share one reduction: sin and cos of x and 2x, cos of x and 2x, and the cosines
// of a difference y = x - c and of 2y, with c a whole number of the engine's cycles and x within
// the next one; each sample hashes every result of the form.
void take_forms(Generator& g, long count, const char* what, bool domain) {
  Hash hash;
  long results = 0;
  auto add = [&](real v) {
    hash.add(to_bits(v));
    ++results;
  };
  for (long i = 0; i < count; ++i) {
    const real x = domain ? domain_argument(Function::sin, g) : model_argument(Function::sin, g);
    const crmath::AngleAndDouble t = crmath::sincos_and_double(x);
    const crmath::Cosines c = crmath::cos_and_double(x);
    for (real v : {t.sin_x, t.cos_x, t.sin_2x, t.cos_2x, c.cos_x, c.cos_2x})
      add(v);
    const real start = static_cast<real>(1 + g() % 64) * 12.566372L;
    const real angle = start + 12.566372L * static_cast<real>(g() >> 11) * 0x1p-53L;
    const crmath::Cosines d = crmath::cos_and_double_of_difference(
        angle, crmath::sincos_and_double(angle).fixed, crmath::angle_shift(start), angle - start);
    add(d.cos_x);
    add(d.cos_2x);
  }
  std::printf("forms %s %ld %016llx\n", what, results, static_cast<unsigned long long>(hash.h));
}

}  // namespace
}  // namespace motorlab

int main(int argc, char** argv) {
  using namespace motorlab;
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  const bool every = argc > 2 && std::string_view(argv[2]) == "--every";
  if (count <= 0) {
    std::fprintf(stderr, "usage: crmath_bits [COUNT [--every]]\n");
    return 2;
  }
  crmath::set_arithmetic_state();
  for (Function f : functions) {
    Generator g{0x6d6f746f726c6162ULL + static_cast<std::uint64_t>(f)};
    Sample model{f, "model", {}}, domain{f, "domain", {}}, hard{f, "hard", {}};
    for (long i = 0; i < count; ++i)
      take(model, model_argument(f, g), every);
    for (long i = 0; i < count; ++i)
      take(domain, domain_argument(f, g), every);
    for (const HardCase& c : hard_cases) {
      if (c.f == f) take(hard, from_bits(c.significand, c.sign_exponent), every);
    }
    for (const Sample* s : {&model, &domain, &hard}) {
      std::printf("%s %s %ld %016llx\n", name(f), s->what, s->count,
                  static_cast<unsigned long long>(s->hash.h));
    }
  }
  if (!every) {
    Generator g{0x666f726d73ULL};
    take_forms(g, count / 8, "model", false);
    take_forms(g, count / 8, "domain", true);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
