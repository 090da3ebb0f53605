#include "platform/crc16_arc.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vx {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

// Slicing tables: kSlices[k][i] is the CRC of byte i followed by k zero bytes,
// so eight bytes are folded in with eight independent lookups.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeSlices() {
  std::array<std::array<uint16_t, 256>, 8> slices{};
  slices[0] = MakeTable();
  for (std::size_t k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i)
      slices[k][i] = static_cast<uint16_t>((slices[k - 1][i] >> 8) ^ slices[0][slices[k - 1][i] & 0xFF]);
  return slices;
}

constexpr auto kSlices = MakeSlices();

}  // namespace

uint16_t crc16_arc::TableRun(const uint8_t* p, std::size_t n, uint16_t crc) {
  for (; n >= 8; n -= 8, p += 8) {
    const unsigned b0 = (p[0] ^ crc) & 0xFF;
    const unsigned b1 = (p[1] ^ (crc >> 8)) & 0xFF;
    crc = static_cast<uint16_t>(kSlices[7][b0] ^ kSlices[6][b1] ^ kSlices[5][p[2]] ^ kSlices[4][p[3]] ^
                                kSlices[3][p[4]] ^ kSlices[2][p[5]] ^ kSlices[1][p[6]] ^ kSlices[0][p[7]]);
  }
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ *p) & 0xFF]);
  return crc;
}

#if defined(__x86_64__)

namespace {

// Carry-less multiplication folds sixteen bytes at a time. The 16-bit CRC
// is taken as a reflected 32-bit CRC with the generator times x^16 (its
// remainder is the 16-bit one times x^16, which the reflected form holds in
// the low 16 bits), so the usual 32-bit folding and Barrett reduction apply.
// Polynomials below are in normal bit order, bit i the coefficient of x^i.
constexpr uint64_t kGenerator = 0x180050000ull;  // (x^16 + x^15 + x^2 + 1) * x^16

// x^n mod g (g of degree 32).
constexpr uint64_t PowMod(unsigned n, uint64_t g) {
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (uint64_t{1} << 32)) r ^= g;
  }
  return r;
}
// floor(x^64 / g): long division; rest is the dividend's 33 bits at hand,
// from x^64 down to x^32 one quotient bit each.
constexpr uint64_t Quotient64(uint64_t g) {
  uint64_t rest = uint64_t{1} << 32;
  uint64_t q = 0;
  for (int i = 64; i >= 32; --i) {
    q <<= 1;
    if (rest & (uint64_t{1} << 32)) {
      rest ^= g;
      q |= 1;
    }
    rest <<= 1;
  }
  return q;
}
constexpr uint64_t Reflect(uint64_t v, int bits) {
  uint64_t r = 0;
  for (int i = 0; i < bits; ++i)
    if (v & (uint64_t{1} << i)) r |= uint64_t{1} << (bits - 1 - i);
  return r;
}
// A folding constant: (x^n mod g) reflected in 32 bits, shifted left by one.
constexpr uint64_t FoldConstant(unsigned n, uint64_t g) { return Reflect(PowMod(n, g), 32) << 1; }

struct ClmulConstants {
  uint64_t k3, k4, k5, p, u;
};
constexpr ClmulConstants ConstantsFor(uint64_t g) {
  return {FoldConstant(128 + 32, g), FoldConstant(128 - 32, g), FoldConstant(64, g), Reflect(g, 33),
          Reflect(Quotient64(g), 33)};
}

// The derivation gives the well-known constants of the gzip CRC-32.
constexpr ClmulConstants kGzip = ConstantsFor(0x104C11DB7ull);
static_assert(kGzip.k3 == 0x1751997d0ull && kGzip.k4 == 0x0ccaa009eull && kGzip.k5 == 0x163cd6124ull);
static_assert(kGzip.p == 0x1db710641ull && kGzip.u == 0x1f7011641ull);

constexpr ClmulConstants kArc = ConstantsFor(kGenerator);

// Byte shuffles for a run's last 1..15 bytes: 16 entries 0x80 (a zero
// byte), the indexes 0..15, 16 entries 0x80.
constexpr std::array<uint8_t, 48> MakeShiftTable() {
  std::array<uint8_t, 48> t{};
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = k >= 16 && k < 32 ? static_cast<uint8_t>(k - 16) : 0x80;
  return t;
}
constexpr std::array<uint8_t, 48> kShift = MakeShiftTable();

}  // namespace

// n >= 16: the CRC of all n bytes.
[[gnu::target("pclmul,ssse3,sse4.1")]] uint16_t crc16_arc::ClmulRun(const uint8_t* p, std::size_t n, uint16_t crc) {
  __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(crc));
  const __m128i k3k4 = _mm_set_epi64x(static_cast<long long>(kArc.k4), static_cast<long long>(kArc.k3));
  p += 16;
  n -= 16;
  for (; n >= 16; n -= 16, p += 16) {
    const __m128i lo = _mm_clmulepi64_si128(x1, k3k4, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x1, k3k4, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(hi, lo), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  if (n > 0) {
    // The last r bytes: with leading zeros the state's first r bytes make a
    // block of their own, folded into the block of its other 16 - r bytes
    // and the r new ones (the run's last sixteen bytes, loaded at once).
    const auto r = static_cast<int>(n);
    const __m128i toHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShift.data() + r));
    const __m128i toLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShift.data() + 16 + r));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + r - 16));
    const __m128i first = _mm_shuffle_epi8(x1, toHigh);
    // toHigh's zero-byte entries (high bit set) mark the state's bytes.
    const __m128i second = _mm_blendv_epi8(last, _mm_shuffle_epi8(x1, toLow), toHigh);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(first, k3k4, 0x00), _mm_clmulepi64_si128(first, k3k4, 0x11)),
                       second);
  }
  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  const __m128i k5 = _mm_set_epi64x(0, static_cast<long long>(kArc.k5));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), x2);
  // Barrett reduction to 32 bits.
  const __m128i pu = _mm_set_epi64x(static_cast<long long>(kArc.u), static_cast<long long>(kArc.p));
  x2 = _mm_and_si128(x1, mask32);
  x2 = _mm_clmulepi64_si128(x2, pu, 0x10);
  x2 = _mm_and_si128(x2, mask32);
  x2 = _mm_clmulepi64_si128(x2, pu, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint16_t>(_mm_extract_epi32(x1, 1));
}

namespace {

bool HasClmul() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
}

}  // namespace

const bool crc16_arc::kClmulUsable = HasClmul();

#endif

}  // namespace vx
