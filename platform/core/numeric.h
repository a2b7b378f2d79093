// The one way a floating-point value becomes an integer in the game and in
// the platform layer under it: truncation toward zero, saturating at the
// ends of the target type (NaN becomes 0), so no conversion is ever
// undefined.  The game includes it as foundation/numeric.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace hm {

template <typename Int = int, typename Float>
constexpr Int TruncTo(Float value) {
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
    if (value != value) return 0;  // NaN
    using Lim = std::numeric_limits<Int>;
    // Compare in long double so the bounds themselves are exact.
    const long double v = static_cast<long double>(value);
    if (v <= static_cast<long double>(Lim::min())) return Lim::min();
    if (v >= static_cast<long double>(Lim::max())) return Lim::max();
    return static_cast<Int>(value);
}

template <typename Float>
constexpr int Trunc(Float value) {
    return TruncTo<int>(value);
}

}  // namespace hm
