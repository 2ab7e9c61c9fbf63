/*
 * Reads integer and real tokens as state machines that can stop at the end of one piece of input
 * and resume in the next, because the phase, sign and digits so far live in the scanner. A broken
 * token stays broken, and finish gives the verdict once the token is over. The real scanner hands
 * its exponent to an integer scanner; its finish yields a DecimalText, which decimalValue turns
 * into a number. Nothing resets a scanner, so every token needs a fresh one.
 */
#include "numbers/decimal_token.h"

#include <climits>

#include "numbers/powers_of_ten.h"

namespace numbers {
namespace {

// Takes an unsigned char because a signed one would make bytes from 128 up negative, and they
// would then end the token.
constexpr bool endsToken(unsigned char c) { return c <= ' '; }

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The exponent of a real must lie strictly between these.
constexpr std::int32_t kExponentLimit = 4999;

// value * 10 + 9 fits in 64 bits up to here, so digits are exact until then.
constexpr std::uint64_t kExactDigitsLimit = (UINT64_MAX - 9) / 10;

}  // namespace

const char* IntegerTokenScanner::scan(const char* p, const char* end) {
    while (p != end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (phase_) {
        case Phase::Sign:
            // The phase moves on with or without a sign, so a second sign, as in "+-5", reaches
            // the decimal phase and breaks the token.
            phase_ = Phase::First;
            if (c == '+' || c == '-') {
                minus_ = c == '-';
                ++p;
            }
            break;
        case Phase::First:
            if (c == '$') {
                phase_ = Phase::Hex;
                ++p;
            } else {
                phase_ = Phase::Decimal;
            }
            break;
        case Phase::Hex:
            for (; p != end; ++p) {
                const int d = hexDigit(static_cast<unsigned char>(*p));
                if (d < 0) break;
                if (value_ >> 28) {  // a set bit would leave the 32 bits
                    phase_ = Phase::Broken;
                    return p;
                }
                value_ = (value_ << 4) | std::uint32_t(d);
                anyDigit_ = true;
            }
            // Stopping at the end of the piece leaves the phase as it is, so "12" followed by "34"
            // in the next piece reads as 1234.
            if (p != end && !endsToken(static_cast<unsigned char>(*p))) phase_ = Phase::Broken;
            return p;
        case Phase::Decimal:
            for (; p != end; ++p) {
                const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
                if (d > 9) break;
                // Worked in 64 bits: ten times a value that still fits in 31
                // can pass 2^32, and must not wrap back into range.
                const std::uint64_t next = std::uint64_t(value_) * 10 + d;
                // The limit is on the magnitude, before the sign is applied: 2147483647 passes and
                // 2147483648 does not.
                if (next > std::uint64_t(INT32_MAX)) {
                    phase_ = Phase::Broken;
                    return p;
                }
                value_ = std::uint32_t(next);
                anyDigit_ = true;
            }
            if (p != end && !endsToken(static_cast<unsigned char>(*p))) phase_ = Phase::Broken;
            return p;
        case Phase::Broken:
            return p;
        }
        if (p != end && endsToken(static_cast<unsigned char>(*p))) return p;
    }
    return p;
}

bool IntegerTokenScanner::finish(std::int32_t& value) const {
    // A lone sign or a lone "$" has no digit and is refused; `value` is then left untouched.
    if (phase_ == Phase::Broken || !anyDigit_) return false;
    // Two's complement: hexadecimal with the top bit set reads as negative.
    const std::uint32_t bits = minus_ ? ~value_ + 1 : value_;
    value = static_cast<std::int32_t>(bits);
    return true;
}

// Takes a run of digits into the digit integer; the value is kept in locals,
// not in the member, since the bytes read are chars, which may alias
// anything, and the member would be stored and reloaded per digit.
const char* RealTokenScanner::takeDigits(const char* p, const char* end, std::int64_t& count) {
    const char* const start = p;
    if (!digits_.beyondExact) {
        std::uint64_t exact = digits_.exact;
        for (; p != end; ++p) {
            const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
            if (d > 9) break;
            // The switch comes before the digit is consumed, so p still points at it and the
            // extended loop below takes it as its first.
            if (exact > kExactDigitsLimit) {
                digits_.beyondExact = true;
                digits_.extended = static_cast<long double>(exact);
                break;
            }
            exact = exact * 10 + d;
        }
        digits_.exact = exact;
    }
    if (digits_.beyondExact) {
        long double extended = digits_.extended;
        for (; p != end; ++p) {
            const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
            if (d > 9) break;
            extended = extended * 10.0L + static_cast<long double>(d);
        }
        digits_.extended = extended;
    }
    // Adds to the count, since a run of digits may be split over several pieces. Leading zeros
    // count too, which the fraction needs: "0.05" has two fraction digits.
    count += p - start;
    return p;
}

const char* RealTokenScanner::scan(const char* p, const char* end) {
    while (p != end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (phase_) {
        case Phase::Sign:
            phase_ = Phase::Whole;
            if (c == '+' || c == '-') {
                minus_ = c == '-';
                ++p;
            }
            break;
        case Phase::Whole:
            p = takeDigits(p, end, wholeDigits_);
            // The phase changes just when a byte that is not a digit was met; at the end of the
            // piece more digits may follow.
            if (p != end) {
                if (*p == '.') {
                    point_ = true;
                    ++p;
                    phase_ = Phase::Fraction;
                } else {
                    phase_ = Phase::AfterMantissa;
                }
            }
            break;
        case Phase::Fraction:
            // Fraction digits extend the same integer as the whole ones: "12.5" gathers 125 with
            // one fraction digit.
            p = takeDigits(p, end, fractionDigits_);
            if (p != end) phase_ = Phase::AfterMantissa;
            break;
        case Phase::AfterMantissa:
            if (endsToken(c)) return p;
            // The exponent letter needs a digit or the point before it.
            if ((c == 'E' || c == 'e') && (wholeDigits_ > 0 || point_)) {
                phase_ = Phase::Exponent;
                ++p;
            } else {
                phase_ = Phase::Broken;
                return p;
            }
            break;
        case Phase::Exponent:
            // The exponent follows the integer syntax, hexadecimal included, so "1E$A" is 10^10.
            // If it breaks, this scanner's phase stays Exponent and finish learns of it from
            // exponent_.
            return exponent_.scan(p, end);
        case Phase::Broken:
            return p;
        }
        if (p != end && endsToken(static_cast<unsigned char>(*p))) return p;
    }
    return p;
}

bool RealTokenScanner::finish(DecimalText& text) const {
    if (phase_ == Phase::Broken) return false;
    // A lone "." passes and reads as zero.
    if (wholeDigits_ == 0 && !point_) return false;  // a lone sign, or nothing
    std::int32_t exponent = 0;
    if (phase_ == Phase::Exponent &&
        (!exponent_.finish(exponent) || exponent <= -kExponentLimit || exponent >= kExponentLimit))
        return false;
    text.digits = digits_;
    // The fraction digits are taken back out here: "12.5E3" gives digits 125 and power 3 - 1 = 2,
    // that is 12500.
    text.powerOfTen = std::int64_t(exponent) - fractionDigits_;
    text.minus = minus_;
    return true;
}

long double decimalValue(const DecimalText& text) {
    long double value = text.digits.beyondExact ? text.digits.extended
                                                : static_cast<long double>(text.digits.exact);
    std::int64_t k = text.powerOfTen;
    const long double largest = powerOfTen(kMaxPowerOfTen);
    // A long fraction can push k far past the exponent limit, hence loops: k = -5000 is divided by
    // 10^4096 once, leaving -904.
    while (k > kMaxPowerOfTen) {
        value *= largest;
        k -= kMaxPowerOfTen;
    }
    while (k < -kMaxPowerOfTen) {
        value /= largest;
        k += kMaxPowerOfTen;
    }
    // Negative powers divide instead of multiplying by a reciprocal: 100 is exact but 0.01 is not,
    // so 1.25 as 125 / 100 is rounded once.
    if (k > 0)
        value *= powerOfTen(int(k));
    else if (k < 0)
        value /= powerOfTen(int(-k));
    return text.minus ? -value : value;
}

}  // namespace numbers
