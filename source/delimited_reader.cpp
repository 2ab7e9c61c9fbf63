#include "source/delimited_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <emmintrin.h>

#include "errors/run_error.h"
#include "numbers/coordinate.h"
#include "numbers/quick_token.h"
#include "os/standard_streams.h"
#include "source/cell_numbers.h"
#include "source/file_supplier.h"
#include "text/document_text.h"

namespace source {

using errors::fail;
using errors::failSystem;
using errors::FailSite;

namespace {

// Lower-case ASCII, and the capital Cyrillic letters of Bulgarian as their
// small ones (UTF-8 D0 90..D0 AF to D0 B0..D1 8F), for comparing names.
std::string folded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (c == 0xD0 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0x90 && d <= 0x9F) {
                out += char(0xD0);
                out += char(d + 0x20);
            } else if (d >= 0xA0 && d <= 0xAF) {
                out += char(0xD1);
                out += char(d - 0x20);
            } else {
                out += char(c);
                out += char(d);
            }
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

struct RoleName {
    std::string_view name;
    ColumnRole role;
};

// The names a header gives its columns, as they are usually spelled, in
// small letters. X and Y are the surveyor's: X the northing, Y the easting.
constexpr RoleName kHeaderNames[] = {
    {"name", ColumnRole::Name}, {"id", ColumnRole::Name}, {"no", ColumnRole::Name},
    {"point", ColumnRole::Name}, {"pt", ColumnRole::Name}, {"номер", ColumnRole::Name},
    {"точка", ColumnRole::Name}, {"име", ColumnRole::Name},
    {"lat", ColumnRole::Latitude}, {"latitude", ColumnRole::Latitude}, {"ширина", ColumnRole::Latitude},
    {"lon", ColumnRole::Longitude}, {"long", ColumnRole::Longitude}, {"lng", ColumnRole::Longitude},
    {"longitude", ColumnRole::Longitude}, {"дължина", ColumnRole::Longitude},
    {"northing", ColumnRole::North}, {"north", ColumnRole::North}, {"n", ColumnRole::North},
    {"x", ColumnRole::North}, {"север", ColumnRole::North},
    {"easting", ColumnRole::East}, {"east", ColumnRole::East}, {"e", ColumnRole::East},
    {"y", ColumnRole::East}, {"изток", ColumnRole::East},
    {"h", ColumnRole::Height}, {"z", ColumnRole::Height}, {"height", ColumnRole::Height},
    {"elevation", ColumnRole::Height}, {"ele", ColumnRole::Height}, {"alt", ColumnRole::Height},
    {"altitude", ColumnRole::Height}, {"кота", ColumnRole::Height}, {"височина", ColumnRole::Height},
    {"code", ColumnRole::Code}, {"код", ColumnRole::Code},
    {"description", ColumnRole::Description}, {"desc", ColumnRole::Description},
    {"remark", ColumnRole::Description}, {"note", ColumnRole::Description},
    {"описание", ColumnRole::Description}, {"бележка", ColumnRole::Description},
};

constexpr RoleName kColumnsEntries[] = {
    {"name", ColumnRole::Name}, {"lat", ColumnRole::Latitude}, {"lon", ColumnRole::Longitude},
    {"north", ColumnRole::North}, {"east", ColumnRole::East}, {"h", ColumnRole::Height},
    {"code", ColumnRole::Code}, {"desc", ColumnRole::Description}, {"-", ColumnRole::Skip},
};

bool isCoordinate(ColumnRole role) {
    return role == ColumnRole::Latitude || role == ColumnRole::Longitude || role == ColumnRole::North ||
           role == ColumnRole::East;
}

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// What a cell's text needs, found sixteen bytes at a time (the row and the
// block keep room after their last byte): decoding, for a byte outside
// printable ASCII (a signed byte below 32 is a control or a byte of 128 and
// more), and escaping in XML or JSON, for & < > " \.
constexpr unsigned kNeedsDecoding = 1;
constexpr unsigned kNeedsEscaping = 2;

inline unsigned needsOf(const char* p, std::size_t size) {
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i del = _mm_set1_epi8(0x7F);
    unsigned needs = 0;
    for (std::size_t at = 0; at < size; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
        const unsigned within = size - at >= 16 ? 0xFFFFu : (1u << (size - at)) - 1;
        if (unsigned(_mm_movemask_epi8(odd)) & within) needs |= kNeedsDecoding;
        if (unsigned(_mm_movemask_epi8(special)) & within) needs |= kNeedsEscaping;
    }
    return needs;
}

bool printableAscii(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

// The bytes that end an unquoted cell, per separator: the separator, the
// line ends and Ctrl+Z.
using StopBytes = std::array<bool, 256>;
constexpr StopBytes stopsFor(char separator) {
    StopBytes stops{};
    stops['\r'] = stops['\n'] = stops[26] = true;
    stops[static_cast<unsigned char>(separator)] = true;
    if (separator == ' ') stops['\t'] = true;
    return stops;
}
constexpr StopBytes kStops[4] = {stopsFor(','), stopsFor(';'), stopsFor('\t'), stopsFor(' ')};

int separatorIndex(Separator s) {
    switch (s) {
    case Separator::Comma: return 0;
    case Separator::Semicolon: return 1;
    case Separator::Tab: return 2;
    case Separator::Blanks: break;
    }
    return 3;
}

// How many cells a line splits into at `separator`, quotes respected.
int cellsOf(std::string_view line, Separator separator) {
    const char s = char(separator);
    int cells = 0;
    std::size_t i = 0;
    if (separator == Separator::Blanks) {
        bool inCell = false;
        for (const char c : line) {
            const bool blank = isBlank(static_cast<unsigned char>(c));
            if (!blank && !inCell) ++cells;
            inCell = !blank;
        }
        return cells;
    }
    for (;;) {
        ++cells;
        while (i < line.size() && isBlank(static_cast<unsigned char>(line[i])) && line[i] != s) ++i;
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        }
        while (i < line.size() && line[i] != s) ++i;
        if (i == line.size()) return cells;
        ++i;
    }
}

// Whether a cell is a number or an angle of either axis; one too large to
// store is a number all the same.
bool isNumberCell(std::string_view cell) {
    const char* const begin = cell.data();
    const char* const end = begin + cell.size();
    try {
        return readNumberCell(begin, end, true).problem == CellProblem::None ||
               readAngleCell(begin, end, true, true).problem == CellProblem::None ||
               readAngleCell(begin, end, false, true).problem == CellProblem::None;
    } catch (const errors::RunError&) {
        return true;
    }
}

}  // namespace

ColumnRole roleNamed(std::string_view headerCell) {
    const std::string name = folded(headerCell);
    for (const RoleName& known : kHeaderNames)
        if (known.name == name) return known.role;
    return ColumnRole::Other;
}

std::optional<ColumnRole> roleOfColumnsEntry(std::string_view entry) {
    const std::string name = folded(entry);
    for (const RoleName& known : kColumnsEntries)
        if (known.name == name) return known.role;
    return std::nullopt;
}

std::string_view columnsEntries() { return "name, lat, lon, north, east, h, code, desc, -"; }

bool utf8Text(std::string_view bytes, std::string& out) {
    if (!text::isDocumentText(bytes)) return false;
    out.append(bytes);
    return true;
}

DelimitedReader::DelimitedReader()
    : buffer_(std::make_unique<char[]>(kBlock + kBlockTail)),
      row_(std::make_unique<char[]>(2 * kBlock + kRowTail)),
      rowCapacity_(2 * kBlock) {}

DelimitedReader::~DelimitedReader() = default;

void DelimitedReader::open(const std::string& name, os::Waiting* waiting) {
    input_.open(name, waiting);
    startCounting();
}

void DelimitedReader::openSupplier(std::unique_ptr<ByteSupplier> supplier) {
    input_.openSupplier(std::move(supplier));
    startCounting();
}

void DelimitedReader::startCounting() {
    pos_ = end_ = buffer_.get();
    physicalEnd_ = false;
    atListStart_ = true;
    blockOffset_ = 0;
    line_ = 1;
    lineStart_ = 0;
    pending_ = false;
}


bool DelimitedReader::refill() {
    if (physicalEnd_ || !input_.isOpen()) return false;
    if (atListStart_) return supplyStart();
    blockOffset_ += std::uint64_t(end_ - buffer_.get());
    const std::size_t n = input_.supply(buffer_.get(), kBlock);
    pos_ = buffer_.get();
    end_ = pos_ + n;
    if (n == 0) physicalEnd_ = true;
    return n != 0;
}

// A UTF-8 byte order mark, as spreadsheets write one, is no part of the
// first cell; it counts as bytes of the list before the first column.
bool DelimitedReader::supplyStart() {
    atListStart_ = false;
    char* const start = buffer_.get();
    const ListInput::Start first = input_.supplyStart(start, kBlock);
    pos_ = start;
    end_ = start + first.size;
    physicalEnd_ = first.ended;
    if (first.marked) {
        lineStart_ = ListInput::kByteOrderMarkSize;
        pos_ += ListInput::kByteOrderMarkSize;
        if (pos_ == end_ && !first.ended) return refill();
    }
    return pos_ != end_;
}

void DelimitedReader::endLine(unsigned char c) {
    ++pos_;
    if (c == '\r' && peek() == '\n') ++pos_;
    ++line_;
    lineStart_ = bytesTaken();
}

void DelimitedReader::growRow(std::size_t more) {
    if (rowSize_ + more + 1 <= rowCapacity_) return;
    std::size_t capacity = rowCapacity_ * 2;
    while (capacity < rowSize_ + more + 1) capacity *= 2;
    auto row = std::make_unique<char[]>(capacity + kRowTail);
    std::memcpy(row.get(), row_.get(), rowSize_);
    row_ = std::move(row);
    rowCapacity_ = capacity;
}

void DelimitedReader::addCell() {
    if (cellCount_ == cells_.size()) cells_.resize(cells_.size() * 2 + 8);
    Cell& cell = cells_[cellCount_++];
    cell.begin = std::uint32_t(rowSize_);
    cell.size = 0;
    cell.line = line_;
    cell.column = bytesTaken() - lineStart_ + 1;
}

// Inside a quoted cell: "" is a quote, anything else up to the closing
// quote is the cell's, line ends and separators too.
void DelimitedReader::takeQuotedCell(Cell& cell) {
    ++pos_;  // the opening quote
    for (;;) {
        if (pos_ == end_ && !refill()) break;
        const char* const start = pos_;
        const char* p = start;
        while (p != end_ && *p != '"' && *p != '\r' && *p != '\n' && static_cast<unsigned char>(*p) != kEndOfFile) ++p;
        growRow(std::size_t(p - start) + 1);
        std::memcpy(row_.get() + rowSize_, start, std::size_t(p - start));
        rowSize_ += std::size_t(p - start);
        pos_ = p;
        if (p == end_) continue;
        const auto c = static_cast<unsigned char>(*p);
        if (c == kEndOfFile) break;
        if (c == '"') {
            ++pos_;
            if (peek() == '"') {
                ++pos_;
                row_[rowSize_++] = '"';
                continue;
            }
            cell.size = std::uint32_t(rowSize_ - cell.begin);
            return;
        }
        // A line end inside the quotes is the cell's, as written.
        row_[rowSize_++] = char(c);
        ++pos_;
        if (c == '\r' && peek() == '\n') {
            growRow(1);
            row_[rowSize_++] = '\n';
            ++pos_;
        }
        ++line_;
        lineStart_ = bytesTaken();
    }
    // The data ended inside the quotes.
    place_ = TokenPlace{};
    place_.line = cell.line;
    place_.column = cell.column;
    const std::size_t shown = std::min<std::size_t>(rowSize_ - cell.begin, kTokenBytesKept - 1);
    place_.firstBytes[0] = '"';
    std::memcpy(place_.firstBytes + 1, row_.get() + cell.begin, shown);
    place_.size = shown + 1;
    place_.longer = rowSize_ - cell.begin > shown;
    fail(errors::kBadNumber, FailSite::SourceQuote);
}

// The row's cells one by one: blanks around a cell are not its own, a quote
// opens a cell only as its first byte, and every cell ends with a zero byte
// in the row.
bool DelimitedReader::takeRow() {
    const StopBytes& stops = kStops[separatorIndex(separator_)];
    const bool blanks = separator_ == Separator::Blanks;
    for (;;) {
        rowSize_ = 0;
        cellCount_ = 0;
        if (peek() < 0) return false;
        rowLine_ = line_;
        rowColumn_ = bytesTaken() - lineStart_ + 1;
        fastRow_ = false;
        rowNeeds_ = kNeedsDecoding | kNeedsEscaping;  // each cell looked at
        if (!blanks && takeRowInBlock()) {
            if (!rowIsEmpty()) return true;
            continue;
        }
        for (;;) {
            // Blanks before the cell (and, between blank-separated cells,
            // the separator itself).
            int c;
            while ((c = peek()) >= 0 && isBlank(static_cast<unsigned char>(c)) && (blanks || c != char(separator_))) ++pos_;
            if (blanks && cellCount_ > 0 && (c < 0 || c == '\r' || c == '\n')) break;
            addCell();
            Cell& cell = cells_[cellCount_ - 1];
            if (c == '"') takeQuotedCell(cell);
            // The cell's bytes (after a quoted part, any up to the next stop).
            for (;;) {
                if (pos_ == end_ && !refill()) break;
                const char* const start = pos_;
                const char* p = start;
                while (p != end_ && !stops[static_cast<unsigned char>(*p)]) ++p;
                growRow(std::size_t(p - start));
                std::memcpy(row_.get() + rowSize_, start, std::size_t(p - start));
                rowSize_ += std::size_t(p - start);
                pos_ = p;
                if (p != end_) break;
            }
            std::size_t size = rowSize_ - cell.begin;
            if (c != '"')
                while (size > 0 && isBlank(static_cast<unsigned char>(row_[cell.begin + size - 1]))) --size;
            cell.size = std::uint32_t(size);
            rowSize_ = cell.begin + size;
            row_[rowSize_++] = '\0';
            c = peek();
            if (c >= 0 && static_cast<unsigned char>(c) == static_cast<unsigned char>(char(separator_))) {
                ++pos_;
                continue;
            }
            if (blanks && c >= 0 && isBlank(static_cast<unsigned char>(c))) continue;
            break;
        }
        rowEndLine_ = line_;
        rowEndColumn_ = bytesTaken() - lineStart_ + 1;
        const int c = peek();
        if (c == '\r' || c == '\n') endLine(static_cast<unsigned char>(c));
        std::memset(row_.get() + rowSize_, 0, kRowTail);
        for (std::size_t i = 0; i < cellCount_; ++i) cells_[i].data = row_.get() + cells_[i].begin;
        if (!rowIsEmpty()) return true;
    }
}

// The usual row: whole in the block, on one line, without a quote. Its
// cells are read where they lie, and a number's cell is ended by a zero
// byte written over its separator (or its first trailing blank) when it is
// read (terminated()); a row not for this path is left untouched for the
// careful path.
//
// The bytes that matter (the separator, a quote, CR, LF, Ctrl+Z) are found
// sixteen at a time with SSE2, which every x86-64 processor has (the build
// needs x86-64 for its arithmetic anyway). The block has room after its end
// for the last load; what lies past the end is not looked at.
bool DelimitedReader::takeRowInBlock() {
    char* const start = const_cast<char*>(pos_);  // the block is the reader's own
    const char* const end = end_;
    const __m128i separator = _mm_set1_epi8(char(separator_));
    const __m128i quote = _mm_set1_epi8('"');
    // Below a blank as signed bytes: the controls (line ends, tab, Ctrl+Z
    // among them) and every byte from 128 on.
    const __m128i space = _mm_set1_epi8(' ');
    std::size_t count = 0;
    char* cellStart = start;
    Cell* cells = cells_.data();
    std::size_t capacity = cells_.size();
    // A chunk ends at most 17 cells: one at each of its bytes, one at the
    // row's end. The room is made before each chunk, not for each cell.
    constexpr std::size_t kCellsInChunk = 17;
    const auto addFastCell = [&](char* from, char* to) {
        Cell& cell = cells[count++];
        cell.data = from;
        cell.size = std::uint32_t(to - from);
    };
    // Whether the row's texts need a closer look: a byte outside printable
    // ASCII (then decoding), or a blank, DEL or a byte that XML or JSON
    // escapes (& < > \; " sends the row to the careful path). "(b | 2) ==
    // >" is < or >, "(b | 4) == &" is & or ". The chunks before the row's
    // last lie in the row whole: their marks are gathered as they are, the
    // last one's up to the row's end only.
    bool odd = false;
    __m128i textBytes = _mm_setzero_si128();
    unsigned looked = 0;
    for (char* chunk = start; chunk < end; chunk += 16) {
        if (capacity - count < kCellsInChunk) {
            cells_.resize(capacity * 2 + kCellsInChunk);
            cells = cells_.data();
            capacity = cells_.size();
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
        // The bytes of the block only: what lies past its end is not the row's.
        const unsigned inBlock = end - chunk >= 16 ? 0xFFFFu : (1u << (end - chunk)) - 1;
        unsigned separatorMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separator))) & inBlock;
        unsigned stopMask =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, quote)))) &
            inBlock;
        const __m128i chunkText = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8('>')),
                         _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(4)), _mm_set1_epi8('&'))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F))),
                         _mm_cmpeq_epi8(bytes, space)));
        // The stops in order: a byte from 128 on, a tab or another control
        // is a cell's and goes on; a line end ends the row; a quote, a CR
        // alone and Ctrl+Z send it to the careful path.
        char* rowEnd = nullptr;
        while (stopMask) {
            char* const p = chunk + __builtin_ctz(stopMask);
            const auto c = static_cast<unsigned char>(*p);
            if (c == '\n' || (c == '\r' && p + 1 != end && p[1] == '\n')) {
                rowEnd = p;
                break;
            }
            if (c == '"' || c == '\r' || c == kEndOfFile) return false;
            odd = true;
            stopMask &= stopMask - 1;
        }
        if (!rowEnd) {
            textBytes = _mm_or_si128(textBytes, chunkText);
            while (separatorMask) {
                char* const p = chunk + __builtin_ctz(separatorMask);
                addFastCell(cellStart, p);
                cellStart = p + 1;
                separatorMask &= separatorMask - 1;
            }
            continue;
        }
        const unsigned before = (1u << (rowEnd - chunk)) - 1;
        separatorMask &= before;
        looked = unsigned(_mm_movemask_epi8(textBytes)) | (unsigned(_mm_movemask_epi8(chunkText)) & before);
        while (separatorMask) {
            char* const p = chunk + __builtin_ctz(separatorMask);
            addFastCell(cellStart, p);
            cellStart = p + 1;
            separatorMask &= separatorMask - 1;
        }
        char* const p = rowEnd;
        addFastCell(cellStart, p);
        cellCount_ = count;
        const char* const next = p + (*p == '\r' ? 2 : 1);
        // The blanks around cells, only in a row that may have them.
        if (looked || odd) {
            for (std::size_t i = 0; i < count; ++i) {
                const char* from = cells[i].data;
                const char* to = from + cells[i].size;
                while (from != to && isBlank(static_cast<unsigned char>(*from))) ++from;
                while (to != from && isBlank(static_cast<unsigned char>(to[-1]))) --to;
                cells[i].data = from;
                cells[i].size = std::uint32_t(to - from);
            }
        }
        rowStart_ = start;
        fastRow_ = true;
        rowNeeds_ = (odd ? kNeedsDecoding : 0) | (looked || odd ? kNeedsEscaping : 0);
        rowEndLine_ = line_;
        rowEndColumn_ = rowColumn_ + std::uint64_t(p - start);
        pos_ = next;
        ++line_;
        lineStart_ = bytesTaken();
        return true;
    }
    return false;
}

// The separator that splits each of the first lines in view into the same
// number of cells, more than one: tab, then semicolon, then comma, then
// blanks; else the one that splits the first line; else a comma.
Separator DelimitedReader::detectSeparator() {
    if (peek() < 0) return Separator::Comma;
    // The first lines in view whatever pieces the list arrives in: read on
    // into the block's room until eight lines that are not blank have ended
    // (a line end inside quotes ends none, as below), the list has, or the
    // block is full. What was read stays where it is.
    constexpr int kLinesLooked = 8;
    const auto linesEnded = [this] {
        int lines = 0;
        bool filled = false;
        bool quoted = false;
        for (const char* p = pos_; p != end_; ++p) {
            if (*p == '"') quoted = !quoted;
            if (quoted) {
                filled = true;
            } else if (*p == '\n' || *p == '\r') {
                lines += filled;
                filled = false;
            } else if (!isBlank(static_cast<unsigned char>(*p))) {
                filled = true;
            }
        }
        return lines;
    };
    while (!physicalEnd_ && std::size_t(end_ - buffer_.get()) < kBlock && linesEnded() < kLinesLooked) {
        const std::size_t filled = std::size_t(end_ - buffer_.get());
        const std::size_t n = input_.supply(buffer_.get() + filled, kBlock - filled);
        end_ += n;
        if (n == 0) physicalEnd_ = true;
    }
    std::vector<std::string_view> lines;
    const char* p = pos_;
    while (p != end_ && lines.size() < std::size_t(kLinesLooked)) {
        const char* e = p;
        bool quoted = false;
        while (e != end_ && static_cast<unsigned char>(*e) != kEndOfFile && (quoted || (*e != '\r' && *e != '\n'))) {
            if (*e == '"') quoted = !quoted;
            ++e;
        }
        if (e == end_ && !physicalEnd_ && !lines.empty()) break;  // cut by the block's end
        std::string_view line(p, std::size_t(e - p));
        if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
        if (e == end_ || static_cast<unsigned char>(*e) == kEndOfFile) break;
        p = e + 1;
    }
    constexpr Separator kOrder[] = {Separator::Tab, Separator::Semicolon, Separator::Comma, Separator::Blanks};
    for (const Separator s : kOrder) {
        const int first = lines.empty() ? 0 : cellsOf(lines[0], s);
        if (first < 2) continue;
        if (std::all_of(lines.begin(), lines.end(), [&](std::string_view l) { return cellsOf(l, s) == first; }))
            return s;
    }
    for (const Separator s : kOrder)
        if (!lines.empty() && cellsOf(lines[0], s) >= 2) return s;
    return Separator::Comma;
}

void DelimitedReader::failAtCell(std::size_t i, FailSite site, int code) {
    place_ = TokenPlace{};
    place_.line = fastRow_ ? rowLine_ : cells_[i].line;
    place_.column = fastRow_ ? rowColumn_ + std::uint64_t(cells_[i].data - rowStart_) : cells_[i].column;
    const std::string_view bytes = cellText(i);
    place_.size = std::min(bytes.size(), kTokenBytesKept);
    std::memcpy(place_.firstBytes, bytes.data(), place_.size);
    place_.longer = bytes.size() > place_.size;
    fail(code, site);
}

void DelimitedReader::failAtRowEnd() {
    place_ = TokenPlace{};
    place_.line = rowEndLine_;
    place_.column = rowEndColumn_;
    fail(errors::kBadNumber, FailSite::SourceCells);
}

void DelimitedReader::start(const DelimitedRules& rules) {
    rules_ = rules;
    separator_ = rules.separator ? *rules.separator : detectSeparator();
    pointComma_ = rules.decimalComma;
    header_ = axesNamed_ = false;
    nameColumn_ = firstColumn_ = secondColumn_ = heightColumn_ = -1;
    carried_.clear();
    carriedColumns_.clear();
    headerCells_.clear();
    needed_ = 0;
    pending_ = takeRow();
    if (!pending_) return;  // an empty list: no columns to look for
    for (std::size_t i = 0; i < cellCount_; ++i) terminate(i);

    // A header names a coordinate column; a first row without a single
    // number is a header that names none. Its cells are compared as UTF-8,
    // taken through the locale's character set as texts are (a cell that is
    // no text is compared as it stands, and matches no name).
    std::vector<std::string> texts(cellCount_);
    for (std::size_t i = 0; i < cellCount_; ++i) {
        const std::string_view cell = cellText(i);
        if (printableAscii(cell) || !decode(cell, texts[i])) texts[i] = cell;
    }
    bool named[4] = {};  // latitude, longitude, north, east
    bool anyNumber = false;
    for (std::size_t i = 0; i < cellCount_; ++i) {
        const ColumnRole role = roleNamed(texts[i]);
        if (isCoordinate(role)) named[int(role) - int(ColumnRole::Latitude)] = true;
        const std::string_view cell = cellText(i);
        if (!cell.empty() && isNumberCell(cell)) anyNumber = true;
    }
    const bool namesCoordinate = (named[0] && named[1]) || (named[2] && named[3]);
    header_ = namesCoordinate || (!anyNumber && rules.columns.empty());
    std::vector<std::string> names(cellCount_);
    if (header_) {
        for (std::size_t i = 0; i < cellCount_; ++i) {
            const std::string_view cell = cellText(i);
            std::string name;
            if (printableAscii(cell)) {
                name = cell;
            } else if (!decode(cell, name)) {
                failAtCell(i, FailSite::SourceText);
            }
            // Listed as written, in the locale's character set as the
            // message is.
            if (!headerCells_.empty()) headerCells_ += ", ";
            headerCells_ += "\"" + std::string(cell) + "\"";
            names[i] = name;
        }
        if (!namesCoordinate) failAtCell(0, FailSite::SourceHeader);
    }

    // The roles: --columns, else the header's, else the plain list's order.
    // Without a header or --columns the plain list's order always names its
    // coordinates, so a first row short of them is a row with too few cells.
    const std::size_t plainOrder = header_ || !rules.columns.empty() ? 0 : rules.heights ? 4 : 3;
    const std::size_t columns = std::max({cellCount_, rules.columns.size(), plainOrder});
    std::vector<ColumnRole> roles(columns, ColumnRole::Other);
    if (!rules.columns.empty()) {
        std::copy(rules.columns.begin(), rules.columns.end(), roles.begin());
    } else if (header_) {
        for (std::size_t i = 0; i < cellCount_; ++i) roles[i] = roleNamed(texts[i]);
    } else {
        // Name, the system's two values in its order, the height with -z.
        const ColumnRole firstRole = rules.angles ? ColumnRole::Latitude : ColumnRole::North;
        const ColumnRole secondRole = rules.angles ? ColumnRole::Longitude : ColumnRole::East;
        const ColumnRole order[4] = {ColumnRole::Name, rules.northFirst ? firstRole : secondRole,
                                     rules.northFirst ? secondRole : firstRole,
                                     rules.heights ? ColumnRole::Height : ColumnRole::Other};
        for (std::size_t i = 0; i < 4 && i < columns; ++i) roles[i] = order[i];
        // The plain list's --swap-axes: the two values the other way round.
        if (rules.swapAxes && columns > 2) std::swap(roles[1], roles[2]);
    }
    axesNamed_ = header_ || !rules.columns.empty();

    auto firstOf = [&](ColumnRole role) {
        for (std::size_t i = 0; i < columns; ++i)
            if (roles[i] == role) return int(i);
        return -1;
    };
    nameColumn_ = firstOf(ColumnRole::Name);
    heightColumn_ = firstOf(ColumnRole::Height);
    const int lat = firstOf(ColumnRole::Latitude), lon = firstOf(ColumnRole::Longitude);
    const int north = firstOf(ColumnRole::North), east = firstOf(ColumnRole::East);
    const bool geographicPair = lat >= 0 && lon >= 0, gridPair = north >= 0 && east >= 0;
    // A geographic system reads latitude and longitude, a grid its own
    // axes, each the other pair when the list has only that.
    int northLike = -1, eastLike = -1;
    if (geographicPair && (rules.angles || !gridPair)) {
        northLike = lat;
        eastLike = lon;
    } else if (gridPair) {
        northLike = north;
        eastLike = east;
    } else {
        // Only a header can lack them: --columns is refused without a pair.
        failAtCell(0, FailSite::SourceHeader);
    }
    firstColumn_ = rules.northFirst ? northLike : eastLike;
    secondColumn_ = rules.northFirst ? eastLike : northLike;
    firstIsLatitude_ = rules.northFirst;
    for (const int used : {nameColumn_, firstColumn_, secondColumn_, heightColumn_})
        needed_ = std::max(needed_, std::size_t(used + 1));

    // Every other column goes into the documents, under its header's name
    // or its position.
    for (std::size_t i = 0; i < columns; ++i) {
        const int column = int(i);
        if (roles[i] == ColumnRole::Skip || column == nameColumn_ || column == firstColumn_ ||
            column == secondColumn_ || column == heightColumn_)
            continue;
        const bool role = roles[i] == ColumnRole::Code || roles[i] == ColumnRole::Description;
        const bool firstOfRole = role && firstOf(roles[i]) == column;
        std::string name = header_ && i < names.size() && !names[i].empty() ? names[i] : "column" + std::to_string(i + 1);
        carried_.push_back(CarriedColumn{std::move(name), firstOfRole ? roles[i] : ColumnRole::Other});
        carriedColumns_.push_back(column);
    }
    carriedTexts_.resize(carried_.size());
    if (header_) pending_ = takeRow();
}

numbers::Coordinate DelimitedReader::readNumberCell(std::size_t i) {
    const Cell& cell = cells_[i];
    const char* const begin = cell.data;
    // The usual cell, a short number, straight (it holds no comma, so it is
    // read so whatever the comma means).
    numbers::QuickReal quick;
    if (numbers::quickReal(begin, quick) == begin + cell.size) return numbers::quickCoordinate(quick);
    // A comma is a point where it cannot be the separator and the cell has
    // no point, or everywhere when asked.
    const bool comma = pointComma_ || (separator_ != Separator::Comma && !std::memchr(begin, '.', cell.size));
    CellValue value;
    try {
        value = source::readNumberCell(begin, begin + cell.size, comma);
    } catch (const errors::RunError& error) {
        failAtCell(i, error.site, error.code);
    }
    if (value.problem != CellProblem::None) failAtCell(i, FailSite::SourceReal);
    return value.value;
}

numbers::Coordinate DelimitedReader::readAngleCell(std::size_t i, bool latitude) {
    const Cell& cell = cells_[i];
    const char* const begin = cell.data;
    numbers::QuickReal quick;
    if (numbers::quickReal(begin, quick) == begin + cell.size) return numbers::quickCoordinate(quick);
    const bool comma = pointComma_ || (separator_ != Separator::Comma && !std::memchr(begin, '.', cell.size));
    // Signs of degrees and hemisphere letters beyond ASCII are read as UTF-8:
    // a cell in another character set (CP1251's degree sign, its Cyrillic
    // letters) is taken through the locale's first, as a text is.
    const char* from = begin;
    std::size_t size = cell.size;
    if (needsOf(begin, cell.size) & kNeedsDecoding) {
        angleText_.clear();
        if (rules_.decoder(cellText(i), angleText_)) {
            size = angleText_.size();
            angleText_.append(kRowTail, '\0');
            from = angleText_.data();
        }
    }
    CellValue value;
    try {
        value = source::readAngleCell(from, from + size, latitude, comma);
    } catch (const errors::RunError& error) {
        failAtCell(i, error.site, error.code);
    }
    switch (value.problem) {
    case CellProblem::None: return value.value;
    case CellProblem::NotNumber: failAtCell(i, FailSite::SourceReal);
    default: failAtCell(i, FailSite::SourceAngle);
    }
}

// A tab or a line break inside a cell (a quoted one's) is a blank in its
// text: no document text holds one.
bool DelimitedReader::decode(std::string_view cell, std::string& out) {
    if (cell.find_first_of("\t\r\n") == std::string_view::npos) return rules_.decoder(cell, out);
    blanked_.clear();
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') continue;
        blanked_ += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    return rules_.decoder(blanked_, out);
}

// The record's cells in the row's order of columns: a bad cell further on
// is never reported before one nearer the row's start.
numbers::SourceRecord DelimitedReader::readRecord() {
    if (!pending_ && !takeRow()) {
        place_ = TokenPlace{};
        place_.line = line_;
        fail(errors::kBadNumber, FailSite::SourceCutShort);
    }
    pending_ = false;
    if (cellCount_ < needed_) failAtRowEnd();
    if (fastRow_) {
        terminate(std::size_t(firstColumn_));
        terminate(std::size_t(secondColumn_));
        if (heightColumn_ >= 0) terminate(std::size_t(heightColumn_));
    }
    numbers::SourceRecord record;
    // The usual cell, a short number, read here; any other (and its
    // failure) by the cell's reader, which reads the same cell the same way
    // first.
    const auto quick = [this](std::size_t i, numbers::Coordinate& value) __attribute__((always_inline)) {
        const Cell& cell = cells_[i];
        numbers::QuickReal real;
        if (numbers::quickReal(cell.data, real) != cell.data + cell.size) return false;
        value = numbers::quickCoordinate(real);
        return true;
    };
    const std::size_t first = std::size_t(firstColumn_), second = std::size_t(secondColumn_);
    if (rules_.angles) {
        if (!quick(first, record.lat)) record.lat = readAngleCell(first, firstIsLatitude_);
        if (!quick(second, record.lon)) record.lon = readAngleCell(second, !firstIsLatitude_);
    } else {
        if (!quick(first, record.lat)) record.lat = readNumberCell(first);
        if (!quick(second, record.lon)) record.lon = readNumberCell(second);
    }
    if (heightColumn_ >= 0) record.height = readNumberCell(std::size_t(heightColumn_));

    // The texts: views into the row, or for cells beyond printable ASCII
    // into the decoded texts, whose views are made once all are decoded.
    if (!spans_.empty()) {
        spans_.clear();
        decoded_.clear();
    }
    bool plain = true;
    bool anyDecoded = false;
    const auto take = [&](std::size_t column, std::size_t index) -> std::string_view {
        const std::string_view cell = cellText(column);
        const unsigned needs = needsOf(cell.data(), cell.size());
        plain = plain && !(needs & kNeedsEscaping);
        if (!(needs & kNeedsDecoding)) return cell;
        const std::size_t at = decoded_.size();
        if (!decode(cell, decoded_)) failAtCell(column, FailSite::SourceText);
        spans_.push_back(DecodedSpan{index, at, decoded_.size() - at});
        anyDecoded = true;
        return {};
    };
    // The name is the span of index `carried`, one past the columns.
    const std::size_t carried = carriedColumns_.size();
    std::string_view* const texts = carriedTexts_.data();
    const int* const columns = carriedColumns_.data();
    if (rowNeeds_ == 0) {
        // The usual row: printable ASCII that nothing escapes, each text as
        // it lies.
        texts_.name = nameColumn_ >= 0 ? cellText(std::size_t(nameColumn_)) : std::string_view();
        for (std::size_t k = 0; k < carried; ++k) {
            const std::size_t column = std::size_t(columns[k]);
            texts[k] = column < cellCount_ ? cellText(column) : std::string_view();
        }
    } else {
        texts_.name = nameColumn_ >= 0 ? take(std::size_t(nameColumn_), carried) : std::string_view();
        for (std::size_t k = 0; k < carried; ++k) {
            const std::size_t column = std::size_t(columns[k]);
            texts[k] = column < cellCount_ ? take(column, k) : std::string_view();
        }
    }
    if (anyDecoded) {
        for (const DecodedSpan& span : spans_) {
            const std::string_view text(decoded_.data() + span.at, span.size);
            if (span.index == carried)
                texts_.name = text;
            else
                texts[span.index] = text;
        }
    }
    texts_.plain = plain;
    texts_.cells = texts;
    texts_.cellCount = carried;
    return record;
}

}  // namespace source
