#include "kit/pdf/pdf_writer.h"

#include "base/machine_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t outputBufferSize = std::size_t(1) << 20;
// A band is a few rows, and fewer for a very wide image, so that the working set stays small.
constexpr std::size_t largestBandRows = 64;
constexpr std::size_t bandBytes = std::size_t(4) << 20;
// A cross-reference entry has ten digits for the offset.
constexpr std::uint64_t largestOffset = 9'999'999'999;

constexpr int catalogObject = 1;
constexpr int pagesObject = 2;
constexpr int pageObject = 3;
constexpr int infoObject = 4;
constexpr int contentObject = 5;
// The page's resources live apart from the page, so that the page object stays a few hundred
// bytes however many images the page paints.
constexpr int resourcesObject = 6;

constexpr std::array<std::string_view, 3> deviceSpaces{"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"};
constexpr std::array<std::string_view, 4> intents{"Perceptual", "RelativeColorimetric", "Saturation",
                                                  "AbsoluteColorimetric"};

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

template <typename Integer>
void appendInteger(std::string& out, Integer value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

void appendReal(std::string& out, double value)
{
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
    return numbers({rect.x, rect.y, rect.width, rect.height}) + " re";
}

std::string reference(int object)
{
    std::string text;
    appendInteger(text, object);
    return text + " 0 R";
}

std::string utf16HexString(const QString& text)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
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
    explicit Output(const fs::path& path) : path_(path), buffer_(new unsigned char[outputBufferSize])
    {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            fail("cannot create", path, errno);
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { abandon(); }

    bool isOpen() const { return fd_ >= 0; }
    const fs::path& path() const { return path_; }
    std::uint64_t offset() const { return written_ + used_; }

    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const auto space = freeSpace();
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
        if (used_ == outputBufferSize) {
            flush();
        }
        return {buffer_.get() + used_, outputBufferSize - used_};
    }
    void commit(std::size_t count) { used_ += count; }

    void finish()
    {
        flush();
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
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }

private:
    void flush()
    {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t count = ::write(fd_, buffer_.get() + done, used_ - done);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write", path_, errno);
            }
            done += std::size_t(count);
        }
        written_ += used_;
        used_ = 0;
    }

    fs::path path_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    int fd_ = -1;
};

// One zlib compressor, reset after each stream so that its buffers are allocated once.
class Deflater {
public:
    explicit Deflater(int level)
    {
        if (deflateInit(&stream_, level) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&stream_); }

    // Compresses `bytes` straight into the output's buffer; `last` ends the stream.
    void compress(Output& output, std::span<const std::uint8_t> bytes, bool last)
    {
        do {
            const std::size_t chunk = std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
            stream_.next_in = const_cast<Bytef*>(bytes.data());
            stream_.avail_in = uInt(chunk);
            bytes = bytes.subspan(chunk);
            const int flush = last && bytes.empty() ? Z_FINISH : Z_NO_FLUSH;
            int result = Z_OK;
            do {
                const auto space = output.freeSpace();
                stream_.next_out = space.data();
                stream_.avail_out = uInt(space.size());
                result = deflate(&stream_, flush);
                output.commit(space.size() - stream_.avail_out);
            } while (flush == Z_FINISH ? result == Z_OK : stream_.avail_out == 0);
            if (flush == Z_FINISH && result != Z_STREAM_END) {
                throw std::runtime_error("the compressor failed");
            }
        } while (!bytes.empty());
        if (last) {
            deflateReset(&stream_);
        }
    }

private:
    z_stream stream_{};
};

enum class Plane { colour, alpha };

template <typename Sample>
Sample loadSample(const std::uint8_t* at)
{
    Sample sample;
    std::memcpy(&sample, at, sizeof sample);
    return sample;
}

template <typename Sample>
std::uint8_t* storeBigEndian(std::uint8_t* out, Sample sample)
{
    if constexpr (sizeof(Sample) == 2) {
        *out++ = std::uint8_t(sample >> 8);
    }
    *out++ = std::uint8_t(sample);
    return out;
}

template <typename Sample>
Sample unpremultiplied(Sample colour, Sample alpha)
{
    constexpr std::uint64_t maximum = std::numeric_limits<Sample>::max();
    if (alpha == 0) {
        return 0;
    }
    return Sample(std::min(maximum, (colour * maximum + alpha / 2) / alpha));
}

// Writes one plane of `pixelCount` pixels from `in` to `out` as PDF samples; returns the end.
template <typename Sample>
std::uint8_t* packPlane(const Raster& image, Plane plane, const std::uint8_t* in, std::size_t pixelCount,
                        std::uint8_t* out)
{
    const std::size_t colours = std::size_t(image.colorComponentCount());
    const std::size_t pixelBytes = std::size_t(image.componentsPerPixel()) * sizeof(Sample);
    const bool divide = plane == Plane::colour && image.alpha == RasterAlpha::premultiplied;
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel, in += pixelBytes) {
        const Sample alpha = image.alpha == RasterAlpha::none ? 0 : loadSample<Sample>(in + colours * sizeof(Sample));
        if (plane == Plane::alpha) {
            out = storeBigEndian(out, alpha);
            continue;
        }
        for (std::size_t component = 0; component < colours; ++component) {
            const Sample sample = loadSample<Sample>(in + component * sizeof(Sample));
            out = storeBigEndian(out, divide ? unpremultiplied(sample, alpha) : sample);
        }
    }
    return out;
}

// Hands the samples of one plane of `image` to `compress`, band by band.
template <typename Compress>
void streamPlane(const Raster& image, Plane plane, Compress compress)
{
    const std::span<const std::uint8_t> pixels(*image.pixels);
    if (image.bitsPerComponent == 8 && image.alpha == RasterAlpha::none) {
        compress(pixels);
        return;
    }
    const std::size_t rowBytes = image.bytesPerRow();
    const std::size_t rowsPerBand =
        std::min<std::size_t>(std::clamp<std::size_t>(bandBytes / rowBytes, 1, largestBandRows), image.height);
    std::vector<std::uint8_t> band(rowsPerBand * rowBytes);
    for (std::size_t row = 0; row < image.height; row += rowsPerBand) {
        const std::size_t rows = std::min<std::size_t>(rowsPerBand, image.height - row);
        const std::uint8_t* in = pixels.data() + row * rowBytes;
        const std::size_t pixelCount = rows * image.width;
        const std::uint8_t* end = image.bitsPerComponent == 8
                                      ? packPlane<std::uint8_t>(image, plane, in, pixelCount, band.data())
                                      : packPlane<std::uint16_t>(image, plane, in, pixelCount, band.data());
        compress(std::span<const std::uint8_t>(band.data(), std::size_t(end - band.data())));
    }
}

// Sizes checked here, where a 32-bit size_t could wrap, so that bytesPerRow() is exact afterwards.
void requireDrawable(const Raster& image)
{
    const std::size_t pixelBytes = std::size_t(image.componentsPerPixel()) * (image.bitsPerComponent / 8u);
    std::size_t rowBytes = 0;
    std::size_t totalBytes = 0;
    if ((image.bitsPerComponent != 8 && image.bitsPerComponent != 16) || image.width == 0 || image.height == 0
        || __builtin_mul_overflow(std::size_t(image.width), pixelBytes, &rowBytes)
        || __builtin_mul_overflow(rowBytes, std::size_t(image.height), &totalBytes) || !image.pixels
        || image.pixels->size() != totalBytes) {
        throw std::invalid_argument("the image's pixels do not match its size and layout");
    }
}

} // namespace

struct PDFWriter::State {
    State(const fs::path& path, double width, double height, int compressionLevel)
        : output(path), deflater(compressionLevel), mediaWidth(width), mediaHeight(height)
    {
    }

    Output output;
    Deflater deflater;
    double mediaWidth;
    double mediaHeight;
    std::string content;
    int openStates = 0;
    // Byte offset of each object by number; object 0 is the head of the free list.
    std::vector<std::uint64_t> offsets = std::vector<std::uint64_t>(resourcesObject + 1);
    // Each distinct ICC profile and the object that holds it.
    std::vector<std::pair<QByteArray, int>> profiles;
    // The page's image resources, " /Im1 7 0 R" and so on.
    std::string imageResources;
    int imageCount = 0;

    State& usable()
    {
        if (!output.isOpen()) {
            throw std::logic_error("the PDF writer is finished or has failed");
        }
        return *this;
    }

    int newObject()
    {
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }

    void beginObject(int number)
    {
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

    // Writes object `number` as a Flate stream whose length follows in an object of its own;
    // `produce` hands the uncompressed bytes to the callable it is given.
    template <typename Produce>
    void writeFlateStream(int number, const std::string& entries, Produce produce)
    {
        const int lengthObject = newObject();
        beginObject(number);
        output.write("<< " + entries + " /Filter /FlateDecode /Length " + reference(lengthObject) + " >>\nstream\n");
        const std::uint64_t start = output.offset();
        produce([this](std::span<const std::uint8_t> bytes) { deflater.compress(output, bytes, false); });
        deflater.compress(output, {}, true);
        std::string length;
        appendInteger(length, output.offset() - start);
        output.write("\nendstream\nendobj\n");
        writeObject(lengthObject, length);
    }

    int profileObject(const QByteArray& profile, const Raster& image)
    {
        for (const auto& [bytes, number] : profiles) {
            if (bytes == profile) {
                return number;
            }
        }
        const int number = newObject();
        std::string entries = "/N ";
        appendInteger(entries, image.colorComponentCount());
        entries += " /Alternate ";
        entries += deviceSpaces.at(std::size_t(image.model));
        writeFlateStream(number, entries, [&profile](auto compress) {
            compress(std::span(reinterpret_cast<const std::uint8_t*>(profile.constData()), std::size_t(profile.size())));
        });
        profiles.emplace_back(profile, number);
        return number;
    }

    // Runs a step that writes to the file; a failure part way leaves the file unusable, so the
    // writer closes it and takes no further calls.
    template <typename Step>
    void writing(Step step)
    {
        try {
            step();
        } catch (...) {
            output.abandon();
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
                     const QString& creator, int compressionLevel)
{
    if (!std::isfinite(mediaWidth) || !std::isfinite(mediaHeight) || mediaWidth <= 0 || mediaHeight <= 0) {
        throw std::invalid_argument("the media box must be finite and above 0");
    }
    if (compressionLevel < Z_NO_COMPRESSION || compressionLevel > Z_BEST_COMPRESSION) {
        throw std::invalid_argument("the compression level must be 0 to 9");
    }
    state_ = std::make_unique<State>(path, mediaWidth, mediaHeight, compressionLevel);
    State& s = *state_;
    s.output.write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    s.writeObject(catalogObject, "<< /Type /Catalog /Pages " + reference(pagesObject) + " >>");
    s.writeObject(pagesObject, "<< /Type /Pages /Kids [" + reference(pageObject) + "] /Count 1 >>");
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
    if (std::any_of(lengths.begin(), lengths.end(), [](double length) { return !(length >= 0); })) {
        throw std::invalid_argument("dash lengths must be 0 or more");
    }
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

void PDFWriter::drawImage(const Raster& image, const Rect& rect, const PDFImageOptions& options)
{
    State& s = state_->usable();
    requireDrawable(image);
    if (options.intent && std::find(intents.begin(), intents.end(), *options.intent) == intents.end()) {
        throw std::invalid_argument("unknown rendering intent");
    }
    std::string name = "/Im";
    appendInteger(name, s.imageCount + 1);
    const std::string placement = "q " + numbers({rect.width, 0, 0, rect.height, rect.x, rect.y}) + " cm " + name + " Do Q";

    std::string size = "/Width ";
    appendInteger(size, image.width);
    size += " /Height ";
    appendInteger(size, image.height);
    size += " /BitsPerComponent ";
    appendInteger(size, image.bitsPerComponent);
    const std::string imageEntries =
        "/Type /XObject /Subtype /Image " + size + (options.interpolate ? " /Interpolate true" : "");

    s.writing([&] {
        const std::string space = image.colorProfile
                                      ? "[/ICCBased " + reference(s.profileObject(*image.colorProfile, image)) + "]"
                                      : std::string(deviceSpaces.at(std::size_t(image.model)));
        const int imageObject = s.newObject();
        const int maskObject = image.alpha == RasterAlpha::none ? 0 : s.newObject();
        std::string entries = imageEntries + " /ColorSpace " + space;
        if (options.intent) {
            entries += " /Intent /" + *options.intent;
        }
        if (maskObject != 0) {
            entries += " /SMask " + reference(maskObject);
        }
        s.writeFlateStream(imageObject, entries, [&image](auto compress) { streamPlane(image, Plane::colour, compress); });
        if (maskObject != 0) {
            s.writeFlateStream(maskObject, imageEntries + " /ColorSpace /DeviceGray",
                               [&image](auto compress) { streamPlane(image, Plane::alpha, compress); });
        }
        s.imageResources += " " + name + " " + reference(imageObject);
    });
    ++s.imageCount;
    s.append(placement);
}

void PDFWriter::finish()
{
    State& s = state_->usable();
    if (s.openStates != 0) {
        throw std::logic_error("saveState() without a matching restoreState()");
    }
    s.writing([&s] {
        std::string stream = "<< /Length ";
        appendInteger(stream, s.content.size());
        s.writeObject(contentObject, stream + " >>\nstream\n" + s.content + "\nendstream");

        s.writeObject(resourcesObject,
                      s.imageResources.empty() ? "<< >>" : "<< /XObject <<" + s.imageResources + " >> >>");
        s.writeObject(pageObject, "<< /Type /Page /Parent " + reference(pagesObject) + " /MediaBox [0 0 "
                                      + numbers({s.mediaWidth, s.mediaHeight}) + "] /Resources "
                                      + reference(resourcesObject) + " /Contents " + reference(contentObject) + " >>");

        const std::uint64_t xrefOffset = s.output.offset();
        std::string table = "xref\n0 ";
        appendInteger(table, s.offsets.size());
        table += "\n0000000000 65535 f \n";
        for (std::size_t number = 1; number < s.offsets.size(); ++number) {
            if (s.offsets[number] > largestOffset) {
                fail("the PDF is too large for its cross-reference table", s.output.path(), EFBIG);
            }
            std::string offset;
            appendInteger(offset, s.offsets[number]);
            table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
        }
        table += "trailer\n<< /Size ";
        appendInteger(table, s.offsets.size());
        table += " /Root " + reference(catalogObject) + " /Info " + reference(infoObject) + " >>\nstartxref\n";
        appendInteger(table, xrefOffset);
        s.output.write(table + "\n%%EOF\n");
        s.output.finish();
    });
}

} // namespace vaskel
