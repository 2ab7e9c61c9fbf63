// The KMZ packing through the zip library's (minizip's) own I/O functions:
// the compressed bytes go to the destination sink as they are produced, and
// the one write back over the entry's header goes through the sink's
// rewrite. The document is deflated in pieces, on several cores where it is
// large (documents/piece_deflate.h), and the library takes the joined
// stream as the entry's raw data, with the size and checksum given at its
// end.
#include "documents/kmz_packing.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <minizip/zip.h>
#include <optional>
#include <utility>

#include "documents/piece_deflate.h"
#include "errors/run_error.h"
#include "os/calendar.h"
#include "os/system_errors.h"

namespace documents {
namespace {

using errors::FailSite;

// zlib's level 6, gzip's default: most of level 9's size at a fraction of
// its time.
constexpr int kDeflateLevel = 6;

// A zip entry's date is that of MS-DOS: from 1980 to 2107 (seven bits of
// years after 1980), in two-second steps, which minizip rounds.
constexpr int kFirstZipYear = 1980;
constexpr int kLastZipYear = 1980 + 127;

// SOURCE_DATE_EPOCH, the build's time that reproducible builds set: seconds
// since 1970 in UTC, as decimal digits. Anything else is taken as not set.
std::optional<std::int64_t> sourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return std::nullopt;
    const char* end = text + std::strlen(text);
    std::int64_t seconds = 0;
    const auto [stop, error] = std::from_chars(text, end, seconds);
    if (error != std::errc() || stop != end || *text == '-') return std::nullopt;
    return seconds;
}

// A time the zip's date cannot hold is its first or its last.
os::CalendarTime withinZipDates(const os::CalendarTime& time) {
    if (time.year < kFirstZipYear) return os::CalendarTime{kFirstZipYear, 1, 1, 0, 0, 0};
    if (time.year > kLastZipYear) return os::CalendarTime{kLastZipYear, 12, 31, 23, 59, 58};
    return time;
}

// 0xFFFFFFFF marks a zip64 size in a plain entry's header.
constexpr std::uint64_t kLargestEntry = 0xFFFFFFFFull;

class KmzSink final : public ByteSink {
public:
    KmzSink(std::unique_ptr<ByteSink> destination, int workers)
        : destination_(std::move(destination)),
          deflate_(kDeflateLevel, workers, [this](const unsigned char* data, std::size_t size) {
              check(zipWriteInFileInZip(zip_, data, unsigned(size)), FailSite::ResultWrite);
          }) {
        if (!destination_->rewritable()) errors::failSystem(os::kErrorCannotSeek, nullptr, FailSite::ResultCreate);
        // Whatever ends the program from here, the zip is whole or absent.
        destination_->takeBackOnEnding(true);
        zlib_filefunc64_def functions{};
        functions.zopen64_file = &openStream;
        functions.zread_file = &readStream;
        functions.zwrite_file = &writeStream;
        functions.ztell64_file = &tellStream;
        functions.zseek64_file = &seekStream;
        functions.zclose_file = &closeStream;
        functions.zerror_file = &errorStream;
        functions.opaque = this;
        zip_ = zipOpen2_64("doc.kmz", APPEND_STATUS_CREATE, nullptr, &functions);
        if (zip_ == nullptr) check(ZIP_ERRNO, FailSite::ResultCreate);
        try {
            // Raw: the entry's data is the deflate stream as given; the
            // level still marks the entry's header as deflate at 6 does.
            check(zipOpenNewFileInZip2_64(zip_, "doc.kml", entryInfo(), nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          kDeflateLevel, 1, 0),
                  FailSite::ResultCreate);
        } catch (...) {
            abandon();
            throw;
        }
    }

    // Without close the zip is abandoned and its destination taken back.
    ~KmzSink() override { abandon(); }

    // A plain zip entry holds sizes below 4 GiB, and the zip64 form that
    // holds more is not read by every globe viewer: a larger document is the
    // size limit of a file reached.
    void put(const char* data, std::size_t size) override {
        taken_ += size;
        if (taken_ >= kLargestEntry) throw errors::RunError{errors::kShortWrite, FailSite::ResultWrite, os::kErrorTooLarge};
        deflate_.put(data, size);
    }

    bool immediate() const override { return false; }

    // The entry's end and header, the directory, then the destination's
    // own close.
    void close() override {
        deflate_.finish();
        check(zipCloseFileInZipRaw(zip_, uLong(deflate_.size()), uLong(deflate_.crc())), FailSite::ResultWrite);
        const int closed = zipClose(zip_, nullptr);  // frees the zip, failed or not
        zip_ = nullptr;
        check(closed, FailSite::ResultWrite);
        completed_ = true;
        destination_->takeBackOnEnding(false);
        destination_->close();
    }

private:
    // The entry's time: SOURCE_DATE_EPOCH's in UTC where it is set, so that
    // a build that packs a list twice gets the same bytes; else the local
    // time now, as zip tools give it.
    static const zip_fileinfo* entryInfo() {
        static thread_local zip_fileinfo info;
        info = zip_fileinfo{};
        os::CalendarTime time;
        if (const std::optional<std::int64_t> epoch = sourceDateEpoch()) {
            time = os::utcTimeOf(*epoch);
        } else if (!os::localTimeNow(time)) {
            return &info;
        }
        const os::CalendarTime stamped = withinZipDates(time);
        info.tmz_date.tm_sec = unsigned(stamped.second);
        info.tmz_date.tm_min = unsigned(stamped.minute);
        info.tmz_date.tm_hour = unsigned(stamped.hour);
        info.tmz_date.tm_mday = unsigned(stamped.day);
        info.tmz_date.tm_mon = unsigned(stamped.month - 1);
        info.tmz_date.tm_year = unsigned(stamped.year);
        return &info;
    }

    // A failure of the library: the destination's own failure when that was
    // the cause, else the library's want of memory (deflate's one failure).
    void check(int result, FailSite site) {
        if (result == ZIP_OK) return;
        if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
        errors::failSystem(result == ZIP_ERRNO ? os::kErrorInputOutput : os::kErrorNoMemory, nullptr, site);
    }

    // Frees the library's zip with every later byte dropped, and cuts the
    // destination back.
    void abandon() noexcept {
        if (completed_ || abandoned_) return;
        abandoned_ = true;
        if (zip_ != nullptr) {
            zipCloseFileInZip(zip_);
            zipClose(zip_, nullptr);
            zip_ = nullptr;
        }
        pending_ = nullptr;
        destination_->takeBack();
        destination_->takeBackOnEnding(false);
    }

    // Appends at the end, or writes over what is there (the entry's header).
    // A failure is kept to be thrown past the library, which is C and must
    // see only a short write.
    uLong written(const char* data, uLong size) noexcept {
        if (abandoned_) return size;
        try {
            uLong done = 0;
            if (at_ < end_) {
                done = uLong(end_ - at_) < size ? uLong(end_ - at_) : size;
                destination_->rewrite(at_, data, done);
            }
            if (done < size) {
                destination_->put(data + done, size - done);
                end_ += size - done;
            }
            at_ += size;
            return size;
        } catch (...) {
            pending_ = std::current_exception();
            return 0;
        }
    }

    static KmzSink& self(voidpf opaque) { return *static_cast<KmzSink*>(opaque); }
    static voidpf ZCALLBACK openStream(voidpf opaque, const void*, int) { return opaque; }
    static uLong ZCALLBACK readStream(voidpf, voidpf, void*, uLong) { return 0; }  // never read
    static uLong ZCALLBACK writeStream(voidpf opaque, voidpf, const void* data, uLong size) {
        return self(opaque).written(static_cast<const char*>(data), size);
    }
    static ZPOS64_T ZCALLBACK tellStream(voidpf opaque, voidpf) { return self(opaque).at_; }
    static long ZCALLBACK seekStream(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
        KmzSink& sink = self(opaque);
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: sink.at_ = offset; break;
        case ZLIB_FILEFUNC_SEEK_CUR: sink.at_ += offset; break;
        case ZLIB_FILEFUNC_SEEK_END: sink.at_ = sink.end_ + offset; break;
        default: return -1;
        }
        return sink.at_ <= sink.end_ ? 0 : -1;
    }
    static int ZCALLBACK closeStream(voidpf, voidpf) { return 0; }
    static int ZCALLBACK errorStream(voidpf opaque, voidpf) { return self(opaque).pending_ ? 1 : 0; }

    std::unique_ptr<ByteSink> destination_;
    zipFile zip_ = nullptr;
    std::uint64_t at_ = 0;   // where the library writes next
    std::uint64_t end_ = 0;  // the bytes put so far
    std::uint64_t taken_ = 0;  // the document's bytes taken into the entry
    std::exception_ptr pending_;
    bool abandoned_ = false;
    bool completed_ = false;  // the zip's directory is out: nothing to take back
    PieceDeflate deflate_;  // last: its workers stop before the rest goes
};

}  // namespace

bool kmzPackingAvailable() { return true; }
const char* kmzPackingMissing() { return ""; }

std::unique_ptr<ByteSink> packAsKmz(std::unique_ptr<ByteSink> destination) {
    return packAsKmzWith(std::move(destination), PieceDeflate::workersAvailable());
}

std::unique_ptr<ByteSink> packAsKmzWith(std::unique_ptr<ByteSink> destination, int workers) {
    return std::make_unique<KmzSink>(std::move(destination), workers);
}

}  // namespace documents
