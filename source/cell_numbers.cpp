#include "source/cell_numbers.h"

#include <cmath>
#include <cstring>

#include "errors/run_error.h"
#include "numbers/angle.h"
#include "numbers/decimal_token.h"
#include "numbers/quick_token.h"
#include "numbers/quotient_store.h"

namespace source {
namespace {

using errors::FailSite;

// The bytes of a number: hands the cell to the real token's scanner in
// pieces, a point in place of each comma when a comma is the point. The
// whole cell must be one token.
bool scanNumber(const char* begin, const char* end, bool commaIsPoint, numbers::DecimalText& text) {
    numbers::RealTokenScanner scanner;
    static constexpr char kPoint[] = ".";
    for (const char* p = begin; p != end;) {
        const char* piece = commaIsPoint ? static_cast<const char*>(std::memchr(p, ',', std::size_t(end - p))) : nullptr;
        const char* const pieceEnd = piece ? piece : end;
        if (pieceEnd != p && scanner.scan(p, pieceEnd) != pieceEnd) return false;
        if (!piece) break;
        if (scanner.scan(kPoint, kPoint + 1) != kPoint + 1) return false;
        p = piece + 1;
    }
    return begin != end && scanner.finish(text);
}

// As the plain reader takes an angle's token: the short shapes straight,
// the rest through the scanner and the extended arithmetic.
CellValue numberOf(const char* begin, const char* end, bool commaIsPoint, bool& minus) {
    const bool comma = commaIsPoint && std::memchr(begin, ',', std::size_t(end - begin)) != nullptr;
    numbers::QuickReal quick{};
    if (!comma) {
        if (numbers::quickReal(begin, quick) == end) {
            minus = quick.minus;
            return CellValue{numbers::quickCoordinate(quick)};
        }
    } else if (end - begin <= 24) {
        // The short shapes with the comma as a point, in a copy that keeps
        // the buffer's contract.
        char copy[24 + 9] = {};
        for (std::size_t i = 0; i < std::size_t(end - begin); ++i) copy[i] = begin[i] == ',' ? '.' : begin[i];
        if (numbers::quickReal(copy, quick) == copy + (end - begin)) {
            minus = quick.minus;
            return CellValue{numbers::quickCoordinate(quick)};
        }
    }
    numbers::DecimalText text;
    if (!scanNumber(begin, end, comma, text)) return CellValue{{}, CellProblem::NotNumber};
    const long double value = numbers::decimalValue(text);
    if (std::isinf(value)) return CellValue{{}, CellProblem::NotNumber};
    minus = text.minus;
    return CellValue{numbers::toSixByteReal(value, FailSite::SourceStore)};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

enum class Unit { None, Degrees, Minutes, Seconds };

// A sign of a unit at p: its length, or 0.
int unitAt(const char* p, const char* end, Unit& unit) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == 'd' || c == 'm' || c == 's' || c == '\'' || c == '"') {
        unit = c == 'd' ? Unit::Degrees : (c == 'm' || c == '\'') ? Unit::Minutes : Unit::Seconds;
        return 1;
    }
    // U+00B0 DEGREE SIGN and U+00BA MASCULINE ORDINAL, which keyboards give for it.
    if (c == 0xC2 && end - p >= 2 && (static_cast<unsigned char>(p[1]) == 0xB0 || static_cast<unsigned char>(p[1]) == 0xBA)) {
        unit = Unit::Degrees;
        return 2;
    }
    // U+2032 PRIME and U+2033 DOUBLE PRIME.
    if (c == 0xE2 && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
        (static_cast<unsigned char>(p[2]) == 0xB2 || static_cast<unsigned char>(p[2]) == 0xB3)) {
        unit = static_cast<unsigned char>(p[2]) == 0xB2 ? Unit::Minutes : Unit::Seconds;
        return 3;
    }
    return 0;
}

// A hemisphere letter: Latin N, S, E, W or Cyrillic С, Ю, И, З (север, юг,
// изток, запад), in UTF-8.
struct Letter {
    int size = 0;
    bool latitude = false;
    bool negative = false;
};

Letter letterOf(std::string_view s) {
    if (s.size() == 1) {
        switch (s[0]) {
        case 'N': return {1, true, false};
        case 'S': return {1, true, true};
        case 'E': return {1, false, false};
        case 'W': return {1, false, true};
        default: return {};
        }
    }
    if (s == "\xD0\xA1") return {2, true, false};   // С
    if (s == "\xD0\xAE") return {2, true, true};    // Ю
    if (s == "\xD0\x98") return {2, false, false};  // И
    if (s == "\xD0\x97") return {2, false, true};   // З
    return {};
}

Letter letterAtStart(const char* begin, const char* end) {
    for (int n = 1; n <= 2 && n <= end - begin; ++n)
        if (const Letter l = letterOf({begin, std::size_t(n)}); l.size) return l;
    return {};
}

Letter letterAtEnd(const char* begin, const char* end) {
    for (int n = 1; n <= 2 && n <= end - begin; ++n)
        if (const Letter l = letterOf({end - n, std::size_t(n)}); l.size) return l;
    return {};
}

numbers::SixByteReal negated(numbers::SixByteReal value) {
    if (value.isZero()) return value;
    return numbers::SixByteReal::fromPacked(value.packed() ^ (std::uint64_t(1) << 47));
}

struct Part {
    numbers::SixByteReal value;
    bool minus = false;
};

}  // namespace

CellValue readNumberCell(const char* begin, const char* end, bool commaIsPoint) {
    bool minus = false;
    return numberOf(begin, end, commaIsPoint, minus);
}

CellValue readAngleCell(const char* begin, const char* end, bool latitude, bool commaIsPoint) {
    // The common cell, a decimal number, straight.
    {
        bool minus = false;
        const CellValue plain = numberOf(begin, end, commaIsPoint, minus);
        if (plain.problem == CellProblem::None) return plain;
    }
    const Letter first = letterAtStart(begin, end);
    if (first.size) {
        begin += first.size;
        while (begin != end && isBlank(*begin)) ++begin;
    }
    const Letter last = letterAtEnd(begin, end);
    if (last.size) {
        end -= last.size;
        while (end != begin && isBlank(end[-1])) --end;
    }
    if (first.size && last.size) return CellValue{{}, CellProblem::Letter};
    const Letter letter = first.size ? first : last;
    if (letter.size && letter.latitude != latitude) return CellValue{{}, CellProblem::Letter};

    // The parts: a number, blanks, perhaps the sign of its unit; a part
    // without one is the unit after the one before.
    Part parts[3];
    Unit units[3] = {};
    int count = 0;
    Unit previous = Unit::None;
    const char* p = begin;
    while (p != end) {
        while (p != end && isBlank(*p)) ++p;
        if (p == end) break;
        const char* const numberStart = p;
        Unit unit = Unit::None;
        while (p != end && !isBlank(*p) && unitAt(p, end, unit) == 0) ++p;
        const char* const numberEnd = p;
        while (p != end && isBlank(*p)) ++p;
        if (p != end) {
            if (const int size = unitAt(p, end, unit)) p += size;
        }
        if (numberStart == numberEnd) return CellValue{{}, CellProblem::NotAngle};
        if (unit == Unit::None) unit = Unit(int(previous) + 1);
        if (unit <= previous || unit > Unit::Seconds || count == 3) return CellValue{{}, CellProblem::NotAngle};
        // The number's bytes are copied so that they end as the rules want.
        char copy[64 + 9] = {};
        const std::size_t size = std::size_t(numberEnd - numberStart);
        if (size > 64) return CellValue{{}, CellProblem::NotNumber};
        std::memcpy(copy, numberStart, size);
        bool minus = false;
        const CellValue value = numberOf(copy, copy + size, commaIsPoint, minus);
        if (value.problem != CellProblem::None) return value;
        // Degrees and seconds with no minutes between them: none.
        if (unit == Unit::Seconds && previous == Unit::Degrees) {
            parts[count] = Part{};
            units[count++] = Unit::Minutes;
        }
        parts[count] = Part{value.value.value(), minus};
        units[count++] = unit;
        previous = unit;
    }
    if (count == 0 || units[0] != Unit::Degrees) return CellValue{{}, CellProblem::NotAngle};
    bool minus = false;
    for (int i = 0; i < count; ++i) {
        minus = minus || parts[i].minus;
        if (i > 0 && std::fabs(parts[i].value.toLongDouble()) >= 60) return CellValue{{}, CellProblem::Sixty};
    }
    if (minus && letter.negative) return CellValue{{}, CellProblem::Sign};
    numbers::SixByteReal value;
    const auto magnitude = [](const Part& part) { return std::fabs(part.value.toLongDouble()); };
    if (count == 1) {
        value = parts[0].value;  // degrees alone are the number as stored
    } else {
        const long double angle = count == 2 ? numbers::composeAngle<2>(parts, magnitude)
                                             : numbers::composeAngle<3>(parts, magnitude);
        value = numbers::toSixByteReal(angle, FailSite::SourceCompose);
    }
    return CellValue{letter.negative ? negated(value) : value};
}

bool looksLikeAngle(std::string_view cell) {
    if (cell.empty()) return false;
    if (letterAtStart(cell.data(), cell.data() + cell.size()).size ||
        letterAtEnd(cell.data(), cell.data() + cell.size()).size)
        return true;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        Unit unit;
        if (static_cast<unsigned char>(cell[i]) >= 0x80 && unitAt(cell.data() + i, cell.data() + cell.size(), unit)) return true;
        if (cell[i] == '\'' || cell[i] == '"') return true;
    }
    return false;
}

}  // namespace source
