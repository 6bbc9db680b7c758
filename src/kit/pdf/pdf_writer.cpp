/*
 * Streams a one-page PDF straight to a file. The header, catalog, page tree and info objects are
 * written when the writer is made. Images become objects in the file as they are drawn, while
 * drawing calls collect the page's operators in memory. finish() writes the content, resources and
 * page objects, then the cross-reference table and trailer, and syncs and closes. Output buffers
 * the file and tracks offsets; HeldMask keeps an image's compressed alpha aside until its colour
 * stream ends; State owns the offsets, profiles and the open image. Any failure while writing
 * closes the file, and every later call throws.
 */
#include "kit/pdf/pdf_writer.h"

#include "base/file_descriptor.h"
#include "base/machine_number.h"
#include "base/mapped_bytes.h"
#include "base/staged_file.h"
#include "base/worker_pool.h"
#include "kit/image/file_checksum.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// Size of Output's buffer, one MiB. A single write of this size or more bypasses the buffer.
constexpr std::size_t outputBufferSize = std::size_t(1) << 20;
// Bytes written before storage is asked to start on them.
constexpr std::uint64_t storageRun = std::uint64_t(64) << 20;
// A cross-reference entry has ten digits for the offset.
constexpr std::uint64_t largestOffset = 9'999'999'999;

// Fixed object numbers. offsets starts with resourcesObject + 1 entries, so the first object from
// newObject() is 7. Catalog, pages and info are written at construction; page, content and
// resources are written only in finish().
constexpr int catalogObject = 1;
constexpr int pagesObject = 2;
constexpr int pageObject = 3;
constexpr int infoObject = 4;
constexpr int contentObject = 5;
// The page's resources live apart from the page, so that the page object stays a few hundred
// bytes however many images the page paints.
constexpr int resourcesObject = 6;

// Indexed by Raster::model converted to an integer, so model values 0 to 2 must mean gray, RGB and
// CMYK in that order; at() throws for any other value.
constexpr std::array<std::string_view, 3> deviceSpaces{"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"};
// The only names accepted in PDFImageOptions::intent. Any other name is refused before anything is
// written.
constexpr std::array<std::string_view, 4> intents{"Perceptual", "RelativeColorimetric", "Saturation",
                                                  "AbsoluteColorimetric"};

// Wraps an errno value and `path` in filesystem_error, the type the renderer catches for file
// failures.
[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

template <typename Integer>
void appendInteger(std::string& out, Integer value)
{
    // 24 characters hold any 64-bit integer with its sign, so to_chars always fits here and only
    // its end pointer is used.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

void appendReal(std::string& out, double value)
{
    // NaN and infinity have no PDF form. Every numeric operator goes through numbers() and so
    // reaches this refusal before any text is appended.
    if (!std::isfinite(value)) {
        throw std::invalid_argument("PDF numbers must be finite");
    }
    out += plainNumberText(value);
}

// The numbers separated by single spaces.
std::string numbers(std::span<const double> values)
{
    std::string text;
    for (const double value : values) {
        if (!text.empty()) {
            text += ' ';
        }
        appendReal(text, value);
    }
    return text;
}

std::string numbers(std::initializer_list<double> values)
{
    return numbers(std::span(values.begin(), values.size()));
}

std::string rectanglePath(const Rect& rect)
{
    // The four numbers followed by "re", a rectangle path that the following f, S or W n fills,
    // strokes or clips.
    return numbers({rect.x, rect.y, rect.width, rect.height}) + " re";
}

std::string reference(int object)
{
    // Every object is written once, so the generation is always 0: 7 gives "7 0 R".
    std::string text;
    appendInteger(text, object);
    return text + " 0 R";
}

std::string utf16HexString(const QString& text)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    // A PDF text string in UTF-16BE behind the FEFF byte-order mark. Each UTF-16 unit becomes four
    // hex digits, high nibble first, so "A" gives <FEFF0041>; a character outside the BMP passes
    // as its two surrogate units.
    std::string hex = "<FEFF";
    for (const QChar unit : text) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            hex += hexDigits[(unit.unicode() >> shift) & 0xF];
        }
    }
    return hex + '>';
}

// The file behind one buffer; offset() counts every byte handed over, written or not.
class Output {
public:
    // O_TRUNC empties any existing file at `path` at once. The umask narrows mode 0666. A failed
    // open throws before the object exists.
    explicit Output(const fs::path& path) : path_(path), buffer_(new unsigned char[outputBufferSize])
    {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            fail("cannot create", path, errno);
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // Destroying the Output without finish() only closes the descriptor; buffered bytes are
    // dropped and nothing is synced.
    ~Output() { abandon(); }

    bool isOpen() const { return fd_ >= 0; }
    const fs::path& path() const { return path_; }
    // The file position the next byte will take, which beginObject() and the stream lengths rely
    // on.
    std::uint64_t offset() const { return written_ + used_; }

    void write(std::string_view bytes)
    {
        // What would fill the buffer goes to the file as it is, without a copy.
        if (bytes.size() >= outputBufferSize) {
            flush();
            writeAll(bytes.data(), bytes.size());
            return;
        }
        while (!bytes.empty()) {
            const auto space = freeSpace();
            // Small writes are copied in pieces that fit the buffer's free space, flushing
            // whenever it fills.
            const std::size_t count = std::min(space.size(), bytes.size());
            std::memcpy(space.data(), bytes.data(), count);
            commit(count);
            bytes.remove_prefix(count);
        }
    }

    // At least one free byte at the end of the buffer, for a producer that writes in place and
    // then commits what it wrote.
    std::span<unsigned char> freeSpace()
    {
        // Flushes only when the buffer is full, so the span returned always has at least one byte.
        if (used_ == outputBufferSize) {
            flush();
        }
        return {buffer_.get() + used_, outputBufferSize - used_};
    }
    void commit(std::size_t count) { used_ += count; }

    // Appends every byte of `source` and returns the checksum of the very bytes appended; what
    // ByteSource::read() throws passes on.
    std::uint32_t copy(const ByteSource& source)
    {
        // Reads straight into the buffer's free part, so each read is at most what is left before
        // the next flush. The checksum sees exactly the committed bytes, in order.
        FileChecksum checksum(source);
        for (std::uint64_t done = 0; done < source.size();) {
            const std::span<unsigned char> space = freeSpace();
            const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(space.data()), space.size());
            const std::size_t count = source.read(done, bytes);
            checksum.add(done, bytes.first(count));
            commit(count);
            done += count;
        }
        return checksum.finish();
    }

    void finish()
    {
        flush();
        // fsync comes before close, so a finish() that returns means the bytes have reached
        // storage.
        if (::fsync(fd_) != 0) {
            fail("cannot flush", path_, errno);
        }
        // The descriptor is gone after close() whatever it reports.
        if (::close(std::exchange(fd_, -1)) != 0) {
            fail("cannot close", path_, errno);
        }
    }

    void abandon()
    {
        // Clearing fd_ makes repeat calls, including the destructor's after finish(), do nothing.
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }

private:
    void flush()
    {
        writeAll(buffer_.get(), used_);
        used_ = 0;
    }

    void writeAll(const void* bytes, std::size_t size)
    {
        if (const int error = vaskel::writeAll(fd_, {static_cast<const char*>(bytes), size})) {
            fail("cannot write", path_, error);
        }
        // written_ counts bytes already in the file; used_ counts those still buffered; together
        // they give offset().
        written_ += size;
        // Storage starts on what is written while the rest is made, so that the flush at the end
        // has little left to wait for; a file system that cannot is flushed at the end alone.
        if (written_ - startedToStorage_ >= storageRun) {
            ::sync_file_range(fd_, off_t(startedToStorage_), off_t(written_ - startedToStorage_), SYNC_FILE_RANGE_WRITE);
            // For example, once 64 MiB have been written, bytes 0 to 64 MiB are started and the
            // next run counts from 64 MiB.
            startedToStorage_ = written_;
        }
    }

    fs::path path_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t startedToStorage_ = 0;
    // -1 means closed; isOpen(), and through it State::usable(), depend on this.
    int fd_ = -1;
};

// The decode parameters of the PNG predictor for rows of `colours` samples of `image`.
std::string predictor(const Raster& image, int colours)
{
    // For an 8-bit RGB raster 3000 pixels wide this gives " /DecodeParms << /Predictor 15 /Colors
    // 3 /BitsPerComponent 8 /Columns 3000 >>".
    std::string parameters = " /DecodeParms << /Predictor 15 /Colors ";
    appendInteger(parameters, colours);
    parameters += " /BitsPerComponent ";
    appendInteger(parameters, image.bitsPerComponent);
    parameters += " /Columns ";
    appendInteger(parameters, image.width);
    return parameters + " >>";
}

// The cm matrix that paints the unit square of an image whose rows are stored as `orientation`
// says so that it shows upright in `rect`.
std::array<double, 6> placementMatrix(const Rect& rect, std::uint8_t orientation)
{
    // Take rect x=10, y=20, w=100, h=50. Orientation 2 gives -100 0 0 50 110 20, which sends image
    // (0,0) to (110,20) and (1,0) to (10,20): a horizontal mirror.
    const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    switch (orientation) {
    case 2: return {-w, 0, 0, h, x + w, y};
    case 3: return {-w, 0, 0, -h, x + w, y + h};
    case 4: return {w, 0, 0, -h, x, y + h};
    case 5: return {0, -h, -w, 0, x + w, y + h};
    case 6: return {0, -h, w, 0, x, y + h};
    case 7: return {0, h, w, 0, x, y};
    case 8: return {0, h, -w, 0, x + w, y};
    // Orientation 1 maps the unit square onto rect unchanged. imageEntries() refuses values
    // outside 1 to 8 before this is called.
    default: return {w, 0, 0, h, x, y};
    }
}

// The compressed soft mask of the image being written, which follows the image in the file: held in
// memory up to a bound, the rest in an unnamed file beside the PDF, so that a mask that compresses
// badly costs no more memory than one that compresses well.
class HeldMask {
public:
    HeldMask(fs::path folder, std::size_t bytesInMemory) : folder_(std::move(folder)), bytesInMemory_(bytesInMemory) {}

    void add(DeflateChunk chunk)
    {
        // Chunks stay in memory while their total fits. The first chunk that does not fit opens
        // the spill file, and it and every later chunk go there, however small. Memory chunks
        // therefore always come before spilled bytes, and writeTo() keeps the order.
        if (!spill_.isOpen() && held_ + chunk.size <= bytesInMemory_) {
            held_ += chunk.size;
            chunks_.push_back(std::move(chunk));
            return;
        }
        if (!spill_.isOpen()) {
            openSpill();
        }
        const std::span<const std::uint8_t> bytes = chunk.compressed();
        for (std::size_t done = 0; done < bytes.size();) {
            // Writes at the running spill offset, retrying on EINTR and continuing after short
            // writes. A write of zero bytes counts as EIO, so the loop cannot spin.
            const ssize_t count = ::pwrite(spill_.get(), bytes.data() + done, bytes.size() - done, off_t(spilled_ + done));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                fail("cannot write", folder_, count < 0 ? errno : EIO);
            }
            done += std::size_t(count);
        }
        spilled_ += bytes.size();
    }

    // Appends the mask's bytes, in the order they came, to `output`.
    void writeTo(Output& output) const
    {
        // Held chunks first, then the spill file from offset 0, matching the order in which add()
        // received them.
        for (const DeflateChunk& chunk : chunks_) {
            const std::span<const std::uint8_t> bytes = chunk.compressed();
            output.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        }
        for (std::uint64_t done = 0; done < spilled_;) {
            const std::span<unsigned char> space = output.freeSpace();
            const ssize_t count =
                ::pread(spill_.get(), space.data(), std::size_t(std::min<std::uint64_t>(space.size(), spilled_ - done)), off_t(done));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                fail("cannot read", folder_, count < 0 ? errno : EIO);
            }
            output.commit(std::size_t(count));
            done += std::uint64_t(count);
        }
    }

private:
    // Unnamed where the file system allows it; otherwise named, hidden, and unlinked at once.
    void openSpill()
    {
        // An unnamed file in folder_, which vanishes with its descriptor; some file systems do not
        // support it.
        spill_.reset(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (spill_.isOpen()) {
            return;
        }
        // Of the form the sweeps know, so that a crash before the unlink leaves nothing for good.
        const fs::path name = folder_ / temporaryName("mask");
        spill_.reset(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600));
        if (!spill_.isOpen()) {
            fail("cannot create", folder_, errno);
        }
        ::unlink(name.c_str());
    }

    fs::path folder_;
    // The in-memory cap, taken from PDFCompression::maskBytesInMemory.
    std::size_t bytesInMemory_;
    std::vector<DeflateChunk> chunks_;
    std::size_t held_ = 0;
    FileDescriptor spill_;
    std::uint64_t spilled_ = 0;
};

void requireDrawable(const Raster& image)
{
    // requireLayout() checks the raster's layout and returns the byte count it implies. Missing
    // pixels, or a different count, are refused before anything is written.
    if (const std::size_t totalBytes = PDFImageStream::requireLayout(image); !image.pixels || image.pixels->size() != totalBytes) {
        throw std::invalid_argument("the image's pixels do not match its size and layout");
    }
}

} // namespace

struct PDFWriter::State {
    // pool binds to the caller's workers when given, otherwise to ownPool. ownPool is declared
    // before pool, so it already exists when pool is bound.
    State(const fs::path& path, double width, double height, const PDFCompression& compression)
        : output(path),
          compression(compression),
          mediaWidth(width),
          mediaHeight(height),
          ownPool(compression.workers ? nullptr : std::make_unique<WorkerPool>(compression.threads)),
          pool(compression.workers ? *compression.workers : *ownPool)
    {
    }

    // The image being written.
    struct OpenImage {
        // The stream of beginImage(), or the caller's of drawImage().
        std::unique_ptr<PDFImageStream> ownStream;
        // Points into ownStream, or at a caller's stream that must outlive the image.
        PDFImageStream* stream = nullptr;
        int imageObject = 0;
        // 0 means the raster has no alpha, so no soft mask is written and mask stays empty.
        int maskObject = 0;
        int lengthObject = 0;
        // Offset of the stream data, taken before the deflate header, from which the stream's
        // length is measured.
        std::uint64_t streamStart = 0;
        DeflateStreamChecksum colourChecksum;
        DeflateStreamChecksum alphaChecksum;
        std::optional<HeldMask> mask;
        std::string entries;
        std::string maskEntries;
        std::string placement;
        std::string resource;
    };

    // The compressed bands of the images pass through a few buffers, not a new mapping each.
    MappedBytesReuse reuse;
    Output output;
    PDFCompression compression;
    // Built from compression, which is declared above, so the declaration order of these members
    // matters.
    ChunkDeflater deflater{compression.engine, compression.level};
    double mediaWidth;
    double mediaHeight;
    std::string content;
    // Count of q operators without their Q; restoreState() and finish() enforce it.
    int openStates = 0;
    // Byte offset of each object by number; object 0 is the head of the free list.
    std::vector<std::uint64_t> offsets = std::vector<std::uint64_t>(resourcesObject + 1);
    // Each distinct ICC profile and the object that holds it.
    std::vector<std::pair<QByteArray, int>> profiles;
    // The page's image resources, " /Im1 7 0 R" and so on.
    std::string imageResources;
    // Completed images; the next image is named /Im plus imageCount + 1.
    int imageCount = 0;
    std::optional<OpenImage> image;
    // Last, so that it is the first to go and no worker outlives the buffers it fills. Bands never
    // refer to the writer, so a shared pool may still work on them after the writer is gone.
    std::unique_ptr<WorkerPool> ownPool;
    WorkerPool& pool;

    // The gate for every call outside an open image: it refuses a closed file and an image still
    // in progress.
    State& usable()
    {
        if (!output.isOpen()) {
            throw std::logic_error("the PDF writer is finished or has failed");
        }
        if (image) {
            throw std::logic_error("an image is still being written");
        }
        return *this;
    }

    // The gate for row, band and end calls: it needs an open file and an open image.
    OpenImage& openImage()
    {
        if (!output.isOpen() || !image) {
            throw std::logic_error("no image is being written");
        }
        return *image;
    }

    int newObject()
    {
        // Reserves the next number with offset 0. beginObject() must fill that offset before
        // finish(), or the cross-reference entry would point at byte 0.
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }

    void beginObject(int number)
    {
        // at() throws for a number that was never reserved.
        offsets.at(std::size_t(number)) = output.offset();
        std::string text;
        appendInteger(text, number);
        output.write(text + " 0 obj\n");
    }

    void writeObject(int number, std::string_view body)
    {
        beginObject(number);
        output.write(body);
        output.write("\nendobj\n");
    }

    void writeBytes(std::span<const std::uint8_t> bytes)
    {
        output.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }

    // Begins object `number` as a Flate stream whose length follows in an object of its own;
    // returns that object and the stream's first offset.
    std::pair<int, std::uint64_t> beginFlateStream(int number, const std::string& entries)
    {
        // The length object is reserved before the stream starts, so /Length can refer to it while
        // its value is still unknown.
        const int lengthObject = newObject();
        beginObject(number);
        output.write("<< " + entries + " /Filter /FlateDecode /Length " + reference(lengthObject) + " >>\nstream\n");
        // Taken before the header, so the length counts header, data and trailer, but not the
        // newline before endstream.
        const std::uint64_t start = output.offset();
        output.write(DeflateStreamChecksum::header());
        return {lengthObject, start};
    }

    void endFlateStream(const DeflateStreamChecksum& checksum, int lengthObject, std::uint64_t start)
    {
        output.write(checksum.trailer());
        std::string length;
        appendInteger(length, output.offset() - start);
        output.write("\nendstream\nendobj\n");
        // The length object is written after its stream, once the value is known; its offset is
        // recorded like any other object's.
        writeObject(lengthObject, length);
    }

    int profileObject(const QByteArray& profile, const Raster& image)
    {
        // Profiles are compared by their bytes, so the same profile on several images is embedded
        // once.
        for (const auto& [bytes, number] : profiles) {
            if (bytes == profile) {
                return number;
            }
        }
        const int number = newObject();
        std::string entries = "/N ";
        // /N is the raster's component count; /Alternate is the device space of its model.
        appendInteger(entries, image.colorComponentCount());
        entries += " /Alternate ";
        entries += deviceSpaces.at(std::size_t(image.model));
        const auto [lengthObject, start] = beginFlateStream(number, entries);
        // The whole profile is compressed as one chunk and framed with the same header, trailer
        // and checksum as an image stream.
        const DeflateChunk chunk =
            deflater.compress({reinterpret_cast<const std::uint8_t*>(profile.constData()), std::size_t(profile.size())});
        writeBytes(chunk.compressed());
        DeflateStreamChecksum checksum;
        checksum.add(chunk);
        endFlateStream(checksum, lengthObject, start);
        profiles.emplace_back(profile, number);
        return number;
    }

    // What every image XObject says of itself, checked before anything is written.
    struct ImageEntries {
        std::string image;
        std::string mask;
        std::string name;
        std::string placement;
    };

    ImageEntries imageEntries(const Raster& written, const Rect& rect, const PDFImageOptions& options) const
    {
        // These checks run before writing() is entered, so a bad intent or orientation throws
        // invalid_argument and the writer stays usable.
        if (options.intent && std::find(intents.begin(), intents.end(), *options.intent) == intents.end()) {
            throw std::invalid_argument("unknown rendering intent");
        }
        if (options.orientation < 1 || options.orientation > 8) {
            throw std::invalid_argument("unknown orientation");
        }
        ImageEntries entries;
        const auto [a, b, c, d, e, f] = placementMatrix(rect, options.orientation);
        entries.name = " /Im";
        // The name uses imageCount + 1, and imageCount grows only when an image is complete.
        appendInteger(entries.name, imageCount + 1);
        entries.placement = "q " + numbers({a, b, c, d, e, f}) + " cm" + entries.name + " Do Q";
        std::string size = "/Width ";
        appendInteger(size, written.width);
        size += " /Height ";
        appendInteger(size, written.height);
        size += " /BitsPerComponent ";
        appendInteger(size, written.bitsPerComponent);
        // The mask dictionary shares size and interpolation but never takes the intent, which is
        // added to the image dictionary alone.
        entries.mask = "/Type /XObject /Subtype /Image " + size + (options.interpolate ? " /Interpolate true" : "");
        entries.image = entries.mask;
        if (options.intent) {
            entries.image += " /Intent /" + *options.intent;
        }
        return entries;
    }

    std::string colourSpace(const Raster& written)
    {
        // May write a profile object into the file, which is why callers call it inside writing().
        return written.colorProfile ? "[/ICCBased " + reference(profileObject(*written.colorProfile, written)) + "]"
                                    : std::string(deviceSpaces.at(std::size_t(written.model)));
    }

    // Writes `band`, the next of the open image.
    void writeBand(PDFImageStream::Band band)
    {
        // Colour bytes go into the open image stream at once. Alpha is held in the HeldMask,
        // because the mask is a separate object that cannot interleave with the image stream.
        OpenImage& open = *image;
        writeBytes(band.colour.compressed());
        open.colourChecksum.add(band.colour);
        if (open.maskObject != 0) {
            open.alphaChecksum.add(band.alpha);
            open.mask->add(std::move(band.alpha));
        }
    }

    // Begins the image object of `stream`, painted into `rect`.
    void beginImage(PDFImageStream& stream, std::unique_ptr<PDFImageStream> ownStream, const Rect& rect,
                    const PDFImageOptions& options)
    {
        const Raster& written = stream.written();
        // Built before writing(), for the same reason as the checks in imageEntries().
        ImageEntries entries = imageEntries(written, rect, options);
        writing([&] {
            OpenImage open;
            const std::string space = colourSpace(written);
            open.ownStream = std::move(ownStream);
            open.stream = &stream;
            open.imageObject = newObject();
            // The mask number is reserved now, so /SMask can refer to it before it is written.
            // With no profile this gives image 7 and mask 8, and the image's length object becomes
            // 9.
            open.maskObject = written.alpha == RasterAlpha::none ? 0 : newObject();
            open.entries = entries.image + " /ColorSpace " + space;
            if (open.maskObject != 0) {
                open.entries += " /SMask " + reference(open.maskObject);
                open.maskEntries = entries.mask + " /ColorSpace /DeviceGray" + predictor(written, 1);
                // The spill folder defaults to the PDF's own folder.
                open.mask.emplace(compression.maskFolder.empty() ? output.path().parent_path() : compression.maskFolder,
                                  compression.maskBytesInMemory);
            }
            open.entries += predictor(written, written.colorComponentCount());
            open.placement = std::move(entries.placement);
            open.resource = std::move(entries.name) + " " + reference(open.imageObject);
            std::tie(open.lengthObject, open.streamStart) = beginFlateStream(open.imageObject, open.entries);
            // image is set last, so a throw earlier in this step leaves no open image behind.
            image = std::move(open);
        });
    }

    // Writes the rest of the open image's bands as they are compressed, and ends the image.
    void endImage()
    {
        OpenImage& open = *image;
        // Takes every remaining band, each written as it arrives.
        while (std::optional<PDFImageStream::Band> band = open.stream->take(true)) {
            writeBand(std::move(*band));
        }
        endFlateStream(open.colourChecksum, open.lengthObject, open.streamStart);
        if (open.maskObject != 0) {
            // The mask stream follows only after the image stream is closed, since one object
            // cannot be written in the middle of another.
            const auto [lengthObject, start] = beginFlateStream(open.maskObject, open.maskEntries);
            open.mask->writeTo(output);
            endFlateStream(open.alphaChecksum, lengthObject, start);
        }
        // Resource and placement are recorded only for a finished image, so an abandoned image is
        // never painted.
        imageResources += open.resource;
        ++imageCount;
        append(open.placement);
        image.reset();
    }

    // Runs a step that writes to the file; a failure part way leaves the file unusable, so the
    // writer closes it and takes no further calls.
    template <typename Step>
    void writing(Step step)
    {
        try {
            step();
        } catch (...) {
            // Closing the descriptor makes usable() and openImage() refuse every later call.
            output.abandon();
            if (image) {
                image->stream->abandon();
            }
            image.reset();
            throw;
        }
    }

    void append(std::string_view operation)
    {
        content += operation;
        content += '\n';
    }
};

PDFWriter::PDFWriter(const fs::path& path, double mediaWidth, double mediaHeight, const QString& title,
                     const QString& creator, const PDFCompression& compression)
{
    // Checked before State is made, so bad arguments create no file.
    if (!std::isfinite(mediaWidth) || !std::isfinite(mediaHeight) || mediaWidth <= 0 || mediaHeight <= 0) {
        throw std::invalid_argument("the media box must be finite and above 0");
    }
    if (!deflateEngineAvailable(compression.engine) || !deflateLevelAccepted(compression.engine, compression.level)) {
        throw std::invalid_argument("unsupported compression engine or level");
    }
    // Building State opens, and truncates, the file at `path`.
    state_ = std::make_unique<State>(path, mediaWidth, mediaHeight, compression);
    State& s = *state_;
    s.output.write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    s.writeObject(catalogObject, "<< /Type /Catalog /Pages " + reference(pagesObject) + " >>");
    s.writeObject(pagesObject, "<< /Type /Pages /Kids [" + reference(pageObject) + "] /Count 1 >>");
    // Title and creator go in as UTF-16 hex strings, so any text is written without escaping.
    s.writeObject(infoObject, "<< /Title " + utf16HexString(title) + " /Creator " + utf16HexString(creator) + " >>");
}

PDFWriter::~PDFWriter() = default;

void PDFWriter::saveState()
{
    State& s = state_->usable();
    s.append("q");
    ++s.openStates;
}

void PDFWriter::restoreState()
{
    State& s = state_->usable();
    // A Q without a matching q is refused, so the content stream always stays balanced.
    if (s.openStates == 0) {
        throw std::logic_error("restoreState() without a matching saveState()");
    }
    s.append("Q");
    --s.openStates;
}

void PDFWriter::scale(double sx, double sy)
{
    state_->usable().append(numbers({sx, 0, 0, sy, 0, 0}) + " cm");
}

void PDFWriter::translate(double tx, double ty)
{
    state_->usable().append(numbers({1, 0, 0, 1, tx, ty}) + " cm");
}

void PDFWriter::rotateQuarterTurns(int turns)
{
    constexpr std::array<std::array<double, 4>, 4> matrices{{{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}}};
    // The modulo maps any count to 0 to 3: -1 becomes 3, giving 0 -1 1 0, a quarter turn
    // clockwise; 1 gives 0 1 -1 0, a quarter turn anticlockwise.
    const auto [a, b, c, d] = matrices.at(std::size_t((turns % 4 + 4) % 4));
    state_->usable().append(numbers({a, b, c, d, 0, 0}) + " cm");
}

void PDFWriter::setFillGray(double gray)
{
    state_->usable().append(numbers({gray}) + " g");
}

void PDFWriter::setStrokeGray(double gray)
{
    state_->usable().append(numbers({gray}) + " G");
}

void PDFWriter::setLineWidth(double width)
{
    state_->usable().append(numbers({width}) + " w");
}

void PDFWriter::setLineCap(PDFLineCap cap)
{
    std::string operation;
    appendInteger(operation, int(cap));
    state_->usable().append(operation + " J");
}

void PDFWriter::setDash(const std::vector<double>& lengths, double phase)
{
    State& s = state_->usable();
    // Written as !(length >= 0) so that NaN fails too.
    if (std::any_of(lengths.begin(), lengths.end(), [](double length) { return !(length >= 0); })) {
        throw std::invalid_argument("dash lengths must be 0 or more");
    }
    // An empty list passes and gives "[] phase d", a solid line.
    if (!lengths.empty() && std::all_of(lengths.begin(), lengths.end(), [](double length) { return length == 0; })) {
        throw std::invalid_argument("dash lengths must not all be 0");
    }
    std::string operation(1, '[');
    operation += numbers(lengths);
    s.append(operation + "] " + numbers({phase}) + " d");
}

void PDFWriter::fillRect(const Rect& rect)
{
    state_->usable().append(rectanglePath(rect) + " f");
}

void PDFWriter::strokeRect(const Rect& rect)
{
    state_->usable().append(rectanglePath(rect) + " S");
}

void PDFWriter::clipRect(const Rect& rect)
{
    state_->usable().append(rectanglePath(rect) + " W n");
}

void PDFWriter::drawImage(const Raster& image, const Rect& rect, const PDFImageOptions& options,
                          std::shared_ptr<const ColorProcessor::BandConverter> converter)
{
    // usable() runs first, so misuse is reported before the raster is checked.
    state_->usable();
    requireDrawable(image);
    beginImage(image, rect, options, std::move(converter));
    const std::size_t rowBytes = image.bytesPerRow();
    const std::uint32_t rowsPerBand = bandRows();
    // Rows go in bands of bandRows(). A height of 1000 with 256-row bands gives 256, 256, 256 and
    // 232.
    for (std::uint32_t row = 0; row < image.height; row += rowsPerBand) {
        const std::uint32_t count = std::min(rowsPerBand, image.height - row);
        // image.pixels is passed as the owner, so the pixel buffer outlives any band still being
        // compressed.
        addImageRows(image.pixels, std::span(*image.pixels).subspan(std::size_t(row) * rowBytes, count * rowBytes));
    }
    endImage();
}

void PDFWriter::drawImage(PDFImageStream& stream, const Rect& rect, const PDFImageOptions& options)
{
    State& s = state_->usable();
    // No ownership passes: the caller keeps the stream, and endImage() drains it before this
    // returns.
    s.beginImage(stream, nullptr, rect, options);
    s.writing([&s] { s.endImage(); });
}

void PDFWriter::beginImage(const Raster& layout, const Rect& rect, const PDFImageOptions& options,
                           std::shared_ptr<const ColorProcessor::BandConverter> converter)
{
    State& s = state_->usable();
    // The writer owns this stream until endImage() or a failure.
    auto stream = std::make_unique<PDFImageStream>(layout, std::move(converter), s.compression, s.pool);
    PDFImageStream& opened = *stream;
    s.beginImage(opened, std::move(stream), rect, options);
}

std::uint32_t PDFWriter::drawJpeg(const Raster& layout, const ByteSource& jpeg, const JpegPassthrough& passthrough,
                                  const Rect& rect, const PDFImageOptions& options)
{
    State& s = state_->usable();
    PDFImageStream::requireLayout(layout);
    // Refused before writing() is entered, so a mismatched JPEG leaves the writer usable.
    if (layout.bitsPerComponent != 8 || layout.alpha != RasterAlpha::none || layout.model != passthrough.model) {
        throw std::invalid_argument("a JPEG holds 8-bit samples of its own model without alpha");
    }
    State::ImageEntries entries = s.imageEntries(layout, rect, options);
    std::uint32_t copied = 0;
    s.writing([&] {
        // Built inside writing(), because colourSpace() may write a profile object.
        std::string dictionary = entries.image + " /ColorSpace " + s.colourSpace(layout) + " /Filter /DCTDecode";
        if (passthrough.invertedCMYK) {
            dictionary += " /Decode [1 0 1 0 1 0 1 0]";
        }
        dictionary += passthrough.colorTransform ? " /DecodeParms << /ColorTransform 1 >>" : " /DecodeParms << /ColorTransform 0 >>";
        dictionary += " /Length ";
        // The length is taken from jpeg.size() before copying; copy() reads exactly that many
        // bytes.
        appendInteger(dictionary, jpeg.size());
        const int imageObject = s.newObject();
        s.beginObject(imageObject);
        s.output.write("<< " + dictionary + " >>\nstream\n");
        // The checksum of the bytes actually written, returned so the caller can compare it with
        // the source.
        copied = s.output.copy(jpeg);
        s.output.write("\nendstream\nendobj\n");
        s.imageResources += entries.name + " " + reference(imageObject);
        ++s.imageCount;
        s.append(entries.placement);
    });
    return copied;
}

std::uint32_t PDFWriter::bandRows() const
{
    // Only valid while an image is open; otherwise openImage() throws logic_error.
    return state_->openImage().stream->bandRows();
}

void PDFWriter::addImageRows(std::vector<std::uint8_t> rows)
{
    // The shared owner keeps the rows alive while bands compress them.
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(rows));
    const std::span<const std::uint8_t> bytes(*owner);
    addImageRows(std::move(owner), bytes);
}

void PDFWriter::addImageRows(std::shared_ptr<const void> owner, std::span<const std::uint8_t> rows)
{
    State& s = *state_;
    // Checked outside writing(), so calling without an open image throws logic_error and does not
    // close the file.
    PDFImageStream& stream = *s.openImage().stream;
    s.writing([&] {
        // The writer is the producer here: it makes room by writing what is compressed.
        while (!stream.hasRoom()) {
            s.writeBand(*stream.take(true));
        }
        stream.addRows(std::move(owner), rows);
        // Writes only bands that take(false) yields now, so adding rows stays in step with
        // compression.
        while (std::optional<PDFImageStream::Band> band = stream.take(false)) {
            s.writeBand(std::move(*band));
        }
    });
}

void PDFWriter::endImage()
{
    State& s = *state_;
    PDFImageStream& stream = *s.openImage().stream;
    s.writing([&] {
        // finish() tells the stream no more rows come, so that State::endImage() can take its last
        // bands.
        stream.finish();
        s.endImage();
    });
}

void PDFWriter::finish()
{
    State& s = state_->usable();
    // Unbalanced states are refused before anything is written, and the writer stays usable.
    if (s.openStates != 0) {
        throw std::logic_error("saveState() without a matching restoreState()");
    }
    s.writing([&s] {
        // The content is written uncompressed. Its size is known by now, so /Length is given
        // directly.
        std::string stream = "<< /Length ";
        appendInteger(stream, s.content.size());
        s.writeObject(contentObject, stream + " >>\nstream\n" + s.content + "\nendstream");

        s.writeObject(resourcesObject,
                      s.imageResources.empty() ? "<< >>" : "<< /XObject <<" + s.imageResources + " >> >>");
        s.writeObject(pageObject, "<< /Type /Page /Parent " + reference(pagesObject) + " /MediaBox [0 0 "
                                      + numbers({s.mediaWidth, s.mediaHeight}) + "] /Resources "
                                      + reference(resourcesObject) + " /Contents " + reference(contentObject) + " >>");

        // Recorded for startxref.
        const std::uint64_t xrefOffset = s.output.offset();
        std::string table = "xref\n0 ";
        appendInteger(table, s.offsets.size());
        // Entry 0, the head of the free list, with generation 65535.
        table += "\n0000000000 65535 f \n";
        for (std::size_t number = 1; number < s.offsets.size(); ++number) {
            // An offset above ten digits cannot be written, so the file is refused with EFBIG.
            if (s.offsets[number] > largestOffset) {
                fail("the PDF is too large for its cross-reference table", s.output.path(), EFBIG);
            }
            std::string offset;
            appendInteger(offset, s.offsets[number]);
            // Zero-padded to ten digits, so each entry is exactly 20 bytes: offset 123 gives
            // "0000000123 00000 n \n".
            table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
        }
        table += "trailer\n<< /Size ";
        // /Size counts every entry, object 0 included.
        appendInteger(table, s.offsets.size());
        table += " /Root " + reference(catalogObject) + " /Info " + reference(infoObject) + " >>\nstartxref\n";
        appendInteger(table, xrefOffset);
        s.output.write(table + "\n%%EOF\n");
        // Flushes, syncs and closes. After this, usable() refuses every further call.
        s.output.finish();
    });
}

} // namespace vaskel
