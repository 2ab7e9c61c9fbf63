#include "source/powers_of_ten.h"

#include <array>

namespace source {

namespace {

// 10^0 .. 10^7 are exact in any binary format with 24 or more bits.
constexpr long double kExact[8] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L};

// 10^(8 * 2^i): the compiler rounds each decimal literal correctly to the
// 64-bit significand. 10^8 and 10^16 are exact (5^16 < 2^64); from 10^32 on
// they are the nearest extended values.
constexpr long double kRounded[10] = {1e8L,   1e16L,  1e32L,   1e64L,   1e128L,
                                      1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};

struct Table {
    std::array<long double, kMaxPowerOfTen + 1> value;
    Table() {
        for (int n = 0; n <= kMaxPowerOfTen; ++n) {
            long double p = kExact[n % 8];
            int high = n / 8;
            for (int i = 0; high != 0; ++i, high >>= 1)
                if (high & 1) p *= kRounded[i];
            value[n] = p;
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

long double powerOfTen(int n) { return table().value[n]; }

long double roundedPowerOfTen(int i) { return kRounded[i]; }

}  // namespace source
