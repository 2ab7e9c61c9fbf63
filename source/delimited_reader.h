#pragma once
// DelimitedReader: a list as instruments and spreadsheets write one, a row
// per line and a cell per column, one SourceRecord (and its texts) per call.
//
// Cells are split by one separator for the whole list, a comma, a semicolon,
// a tab or runs of blanks, named or found from the first lines; quoted as
// RFC 4180 quotes them ("..." with "" for a quote, separators and line ends
// inside), a quote that does not open a cell being an ordinary byte. Lines
// end at CR, LF or CR LF; a UTF-8 byte order mark is skipped, blank rows and
// rows of empty cells are ignored, and a byte 26 (Ctrl+Z) ends the data as
// it ends a plain list.
//
// The first row is a header when it names the coordinate columns; else the
// columns are the plain list's order. Numbers in cells are read by the
// plain list's token rules and stored by its store rule, through the same
// functions (numbers/), so the same digits give the same values either way.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/record_texts.h"
#include "numbers/six_byte_real.h"
#include "numbers/source_record.h"
#include "os/files.h"
#include "os/waiting.h"
#include "source/byte_supplier.h"
#include "source/file_supplier.h"
#include "source/open_list.h"
#include "source/token_place.h"

namespace source {

enum class Separator : char { Comma = ',', Semicolon = ';', Tab = '\t', Blanks = ' ' };

// What a column holds. Latitude and longitude are angles in degrees, north
// and east a grid's values; Other is carried into the document as it is.
enum class ColumnRole : std::uint8_t { Name, Latitude, Longitude, North, East, Height, Code, Description, Skip, Other };

// The role a header's cell names (without regard to case, in English and
// Bulgarian), or Other for a name it does not know.
ColumnRole roleNamed(std::string_view headerCell);
// The role a --columns entry names ("name", "lat", "north", "h", "-", ...);
// nothing for an entry that is none.
std::optional<ColumnRole> roleOfColumnsEntry(std::string_view entry);
// The entries that --columns takes, for messages: "name, lat, lon, ...".
std::string_view columnsEntries();

// Cells in the locale's character set as UTF-8 that a document may hold
// (text/document_text.h): appends the text to `out`, or returns false when
// the bytes are no such text. Called only for cells with bytes outside
// printable ASCII, tabs and line breaks already made blanks.
using TextDecoder = bool (*)(std::string_view bytes, std::string& out);
// UTF-8 as it is, checked to be: the decoder where no locale is asked.
bool utf8Text(std::string_view bytes, std::string& out);

struct DelimitedRules {
    std::optional<Separator> separator;  // else found from the first lines
    std::vector<ColumnRole> columns;     // --columns: empty, none given
    bool decimalComma = false;           // a comma is the decimal point in every number cell
    bool heights = false;                // -z: without a header, a height after the coordinates
    bool angles = true;                  // the system's values are angles in degrees
    bool northFirst = true;              // the system's first value is the latitude or northing
    bool swapAxes = false;               // without a header, the two values the other way round
    TextDecoder decoder = utf8Text;
};

// A column carried into the documents: its name (the header's, UTF-8, or
// "columnN" by its position) and its role (Code, Description or Other).
struct CarriedColumn {
    std::string name;
    ColumnRole role;
};

class DelimitedReader final : public OpenList {
public:
    DelimitedReader();
    ~DelimitedReader();
    DelimitedReader(const DelimitedReader&) = delete;
    DelimitedReader& operator=(const DelimitedReader&) = delete;

    // Opens the named file as SourceReader does; an empty name reads
    // standard input.
    void open(const std::string& name, os::Waiting* waiting = nullptr);
    void openSupplier(std::unique_ptr<ByteSupplier> supplier);

    // Before the first record: the separator, the header and the columns.
    // Stops with a located RunError for a header that names no coordinate
    // column, or a --columns that names none.
    void start(const DelimitedRules& rules);

    Separator separator() const { return separator_; }
    bool hasHeader() const { return header_; }
    // Whether the rows carry a height: a header's height column, or -z.
    bool heights() const { return heightColumn_ >= 0; }
    // Whether the columns name the axes (a header, --columns): the values
    // are then in the system's order already.
    bool axesNamed() const { return axesNamed_; }
    const std::vector<CarriedColumn>& carried() const { return carried_; }
    bool named() const { return nameColumn_ >= 0; }
    // The header's cells as the failure of a header shows them:
    // "\"a\", \"b\"".
    const std::string& headerCells() const { return headerCells_; }

    bool atEndOfRecords() {
        if (!pending_) pending_ = takeRow();
        return !pending_;
    }
    // The next row's record; its texts until the next call.
    numbers::SourceRecord readRecord();
    const numbers::RecordTexts& texts() const { return texts_; }

    void close() { input_.close(); }

    // Who is told before the list's supplier waits for more (a pipe whose
    // writer is slow); null for no one.
    void tellBeforeWait(BeforeWait* beforeWait) { input_.tellBeforeWait(beforeWait); }
    bool identity(os::FileIdentity& identity) const override { return input_.identity(identity); }

    // Where a failure lies: the cell being read (its line, its column and
    // its first bytes), or the row's end for a row with too few cells.
    TokenPlace lastTokenPlace() const { return place_; }
    std::uint64_t recordLine() const { return rowLine_; }
    struct RecordPlace {
        std::uint64_t line = 1;
        std::uint64_t column = 1;
    };
    RecordPlace recordPlace() const { return RecordPlace{rowLine_, rowColumn_}; }
    void blameRecord(const RecordPlace& place) {
        place_ = TokenPlace{};
        place_.line = place.line;
        place_.column = place.column;
    }
    std::uint64_t bytesTaken() const { return blockOffset_ + std::uint64_t(pos_ - buffer_.get()); }

private:
    struct Cell {
        const char* data;     // in the block, or in row_ once the row is whole
        std::uint32_t begin;  // in row_, while the row is gathered there
        std::uint32_t size;
        std::uint64_t line;
        std::uint64_t column;
    };

    int peek() {
        if (pos_ == end_ && !refill()) return -1;
        const unsigned char c = static_cast<unsigned char>(*pos_);
        return c == kEndOfFile ? -1 : c;
    }
    bool refill();
    bool supplyStart();
    void startCounting();

    // The next row that is not blank into row_ and cells_; false at the end.
    bool takeRow();
    bool takeRowInBlock();
    void takeQuotedCell(Cell& cell);
    void endLine(unsigned char c);
    void growRow(std::size_t more);
    void addCell();
    bool rowIsEmpty() const {
        for (std::size_t i = 0; i < cellCount_; ++i)
            if (cells_[i].size != 0) return false;
        return true;
    }

    Separator detectSeparator();
    void resolveColumns(const DelimitedRules& rules);
    [[noreturn]] void failAtCell(std::size_t cell, errors::FailSite site, int code = 106);
    [[noreturn]] void failAtRowEnd();

    std::string_view cellText(std::size_t i) const { return {cells_[i].data, cells_[i].size}; }
    // A cell read where it lies ended by a zero byte, as a number is read.
    void terminate(std::size_t i) { const_cast<char*>(cells_[i].data)[cells_[i].size] = '\0'; }
    numbers::Coordinate readNumberCell(std::size_t i);
    numbers::Coordinate readAngleCell(std::size_t i, bool latitude);
    bool decode(std::string_view cell, std::string& out);

    static constexpr unsigned char kEndOfFile = 26;
    static constexpr std::size_t kBlock = 1 << 16;
    // After a row's last cell: room for the eight bytes looked at together
    // wherever a number starts.
    static constexpr std::size_t kRowTail = 16;
    // After the block: zeros, so that a number read in place near its end
    // has its eight bytes.
    static constexpr std::size_t kBlockTail = 16;

    std::unique_ptr<char[]> buffer_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool physicalEnd_ = false;
    bool atListStart_ = true;
    ListInput input_;
    std::uint64_t blockOffset_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;

    DelimitedRules rules_;
    Separator separator_ = Separator::Comma;
    bool pointComma_ = false;  // a comma in a number cell is its decimal point whatever else it holds

    // The row: the cells' bytes, unquoted, each ended by a zero byte.
    std::unique_ptr<char[]> row_;
    std::size_t rowCapacity_ = 0;
    std::size_t rowSize_ = 0;
    std::vector<Cell> cells_;
    std::size_t cellCount_ = 0;
    std::uint64_t rowLine_ = 1;
    std::uint64_t rowColumn_ = 1;
    std::uint64_t rowEndLine_ = 1;
    std::uint64_t rowEndColumn_ = 1;
    bool pending_ = false;  // a row taken (the header's test) and not yet read
    // A row read where it lies, on one line from rowStart_: its cells'
    // places are worked out from where they lie.
    bool fastRow_ = false;
    const char* rowStart_ = nullptr;
    unsigned rowNeeds_ = 0;  // what its texts may need: decoding, escaping

    // The columns.
    bool header_ = false;
    bool axesNamed_ = false;
    int nameColumn_ = -1;
    int firstColumn_ = -1;   // the system's first value
    int secondColumn_ = -1;  // its second
    bool firstIsLatitude_ = true;  // for angle cells: which letters fit
    int heightColumn_ = -1;
    std::size_t needed_ = 0;  // cells a row needs for its name, coordinates and height
    std::vector<CarriedColumn> carried_;
    std::vector<int> carriedColumns_;  // the cell of each carried column
    std::string headerCells_;

    // The record's texts: views into row_ or decoded_.
    std::string decoded_;
    std::string blanked_;  // a cell with its tabs and line breaks as blanks
    std::string angleText_;  // an angle's cell as UTF-8, with room after it
    std::vector<std::string_view> carriedTexts_;
    struct DecodedSpan {
        std::size_t index, at, size;
    };
    std::vector<DecodedSpan> spans_;
    numbers::RecordTexts texts_;

    TokenPlace place_;
};

}  // namespace source
