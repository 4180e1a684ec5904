#pragma once
// The three integer conversions the program's arithmetic is written in.
// They are not interchangeable: Trunc drops the fraction toward zero, Round
// goes to the nearest integer with halves to the even neighbour, and Div is
// integer division truncating toward zero.
//
// Intermediate results are held in extended precision: a double times an
// integer that is then truncated is formed as a long double (64-bit
// significand on x86-64), so 1000 × 0.595 truncates to 594, not 595.
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace quill {

inline int64_t Trunc(double x) { return static_cast<int64_t>(x); }
inline int64_t Trunc(long double x) { return static_cast<int64_t>(x); }

inline int64_t Round(long double x) {
  const long double below = std::floor(x);
  const long double fraction = x - below;
  const auto n = static_cast<int64_t>(below);
  if (fraction > 0.5L) return n + 1;
  if (fraction < 0.5L) return n;
  return (n % 2 == 0) ? n : n + 1;
}
inline int64_t Round(double x) { return Round(static_cast<long double>(x)); }

// Integer division truncating toward zero; division by zero raises.
template <typename Int>
inline Int Div(Int a, Int b) {
  if (b == 0) throw std::domain_error("Division by zero");
  return a / b;
}

// a × b / c with the product in 64 bits, rounded half away from zero, as the
// platform's font arithmetic does; 0 for c = 0.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t half = (c > 0 ? c : -c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Trunc(factor × n) with the product held in extended precision.
inline int64_t TruncMul(double factor, int64_t n) {
  return Trunc(static_cast<long double>(factor) * static_cast<long double>(n));
}

}  // namespace quill
