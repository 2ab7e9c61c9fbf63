// The KMZ's deflate in pieces: whatever the number of workers (none, one,
// several), the zip is the same bytes, its one entry
// inflates to the document byte for byte, and its header holds the
// document's size and checksum; for documents of no bytes, of less than the
// window, of exactly whole pieces (the last piece empty), of a few pieces
// (the calling thread's alone) and of many and a part (the workers' too,
// round their ring several times). A failure of the destination while the workers deflate ends
// the packing with that failure and takes the zip back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <zlib.h>

#include "documents/kmz_packing.h"
#include "documents/piece_deflate.h"
#include "errors/run_error.h"
#include "support/caught_error.h"

namespace {

constexpr std::size_t kPiece = documents::PieceDeflate::kPieceSize;

// A regular file in memory: appended to, written over, taken back.
class MemoryFile final : public documents::ByteSink {
public:
    explicit MemoryFile(std::string& bytes, std::size_t failAfter = std::string::npos)
        : bytes_(bytes), failAfter_(failAfter) {}
    void put(const char* data, std::size_t size) override {
        if (bytes_.size() + size > failAfter_) throw errors::RunError{errors::kShortWrite, errors::FailSite::ResultWrite, 28};
        bytes_.append(data, size);
    }
    bool immediate() const override { return false; }
    void close() override {}
    bool rewritable() const override { return true; }
    void rewrite(std::uint64_t offset, const char* data, std::size_t size) override {
        bytes_.replace(std::size_t(offset), size, data, size);
    }
    void takeBack() override { bytes_.clear(); }

private:
    std::string& bytes_;
    std::size_t failAfter_;
};

// Text much like a KML document's: lines of digits that deflate neither
// too well nor too badly.
std::string documentOf(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        text += "<Placemark>\r\n<name>" + std::to_string(random() % 100000) + "</name>\r\n<coordinates>" +
                std::to_string(random() % 180) + "." + std::to_string(100000 + random() % 900000) + ",0\r\n";
    }
    text.resize(size);
    return text;
}

std::string packed(const std::string& document, int workers, std::size_t failAfter = std::string::npos) {
    std::string zip;
    auto sink = documents::packAsKmzWith(std::make_unique<MemoryFile>(zip, failAfter), workers);
    // In the batches the document's output hands over.
    for (std::size_t at = 0; at < document.size(); at += 65536)
        sink->put(document.data() + at, std::min<std::size_t>(65536, document.size() - at));
    sink->close();
    return zip;
}

std::uint32_t little32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return value;
}

// The entry's data inflated, as a zip reader takes it from the local header.
std::string inflatedEntry(const std::string& zip, std::uint32_t& crc, std::uint32_t& size) {
    EXPECT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
    crc = little32(zip, 14);
    const std::uint32_t compressed = little32(zip, 18);
    size = little32(zip, 22);
    const std::size_t nameLength = static_cast<unsigned char>(zip[26]) | std::size_t(static_cast<unsigned char>(zip[27])) << 8;
    const std::size_t extraLength = static_cast<unsigned char>(zip[28]) | std::size_t(static_cast<unsigned char>(zip[29])) << 8;
    const std::size_t data = 30 + nameLength + extraLength;
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    std::string out(size + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
    z.avail_in = compressed;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "the stream ends where the entry's data does";
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

class KmzPieces : public ::testing::Test {
protected:
    // The entry's time from the build's time, so that two packings agree.
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1767225600", 1); }
    void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(KmzPieces, TheSameZipOnOneCoreAndManyInflatingToTheDocument) {
    const std::size_t sizes[] = {0, 1000, kPiece - 1, kPiece, 3 * kPiece, 9 * kPiece + 12345,
                                  80 * kPiece + 777};
    for (const std::size_t size : sizes) {
        const std::string document = documentOf(size, unsigned(size));
        const std::string alone = packed(document, 0);
        std::uint32_t crc = 0, entrySize = 0;
        EXPECT_EQ(inflatedEntry(alone, crc, entrySize), document) << size << " bytes";
        EXPECT_EQ(entrySize, document.size());
        EXPECT_EQ(crc, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(document.data()), uInt(document.size()))))
            << size << " bytes";
        for (const int workers : {1, 3, 8}) EXPECT_EQ(packed(document, workers), alone) << size << " bytes, " << workers;
    }
}

// Nothing is left of a zip whose destination failed while pieces were in
// flight; the failure is the destination's.
TEST_F(KmzPieces, AFailedDestinationLeavesNoZip) {
    // Past the pieces the calling thread deflates alone, with workers busy.
    const std::string document = documentOf(80 * kPiece, 7);
    for (const int workers : {0, 4}) {
        std::string zip;
        const errors::RunError error = testing_support::caughtRunError([&] {
            auto sink = documents::packAsKmzWith(std::make_unique<MemoryFile>(zip, 800'000), workers);
            for (std::size_t at = 0; at < document.size(); at += 65536) sink->put(document.data() + at, 65536);
            sink->close();
        });
        EXPECT_EQ(error.systemError, 28) << workers;
        EXPECT_TRUE(zip.empty()) << workers;
    }
}

}  // namespace
