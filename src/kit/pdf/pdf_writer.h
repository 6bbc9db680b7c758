// The program's PDF writer: one page, drawn with a small set of content operators, written
// straight to a file in the plain shape every reader accepts and the long-roll update expects.
//
// The file holds a "%PDF-1.5" header, a binary comment line, then numbered objects: the catalog
// (1), the page tree (2), the page (3), the document information (4), the content stream (5), the
// page's resources (6), then the images with their soft masks, the ICC profiles and the stream
// lengths, each object starting on its own line and ending in "endobj" with no comment between
// objects. The page object is written as "3 0 obj\n<< /Type /Page ... >>\nendobj", carries no
// stream and refers to its resources, so it stays small however many images it paints. One classic
// cross-reference table with a single subsection from object 0 and "\n"-terminated 20-byte
// entries, a trailer with /Size, /Root and /Info (never /Prev, /Encrypt or /XRefStm), and
// "startxref" end the file. Numbers are written locale-free in plain decimal notation.
#pragma once

#include "base/byte_source.h"
#include "kit/color/color_processor.h"
#include "kit/layout/rect.h"
#include "kit/pdf/jpeg_passthrough.h"
#include "kit/pdf/pdf_image_stream.h"
#include "kit/raster.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vaskel {

class WorkerPool;

enum class PDFLineCap : unsigned char { butt, round, projectingSquare };

struct PDFImageOptions {
    // /Interpolate true: readers smooth the image when they scale it.
    bool interpolate = false;
    // The rendering intent name written as the image's /Intent ("Perceptual",
    // "RelativeColorimetric", "Saturation" or "AbsoluteColorimetric"; any other name is
    // std::invalid_argument); none when absent.
    std::optional<std::string> intent;
    // The EXIF orientation (1 to 8, else std::invalid_argument) of the rows as stored: the image
    // is painted turned and mirrored as the orientation says, so that what a reader shows fills
    // the rectangle upright, without the rows being reordered.
    std::uint8_t orientation = 1;
};

class PDFWriter {
public:
    // Creates or truncates the file at `path` and writes the header. The page's media box is
    // (0, 0, mediaWidth, mediaHeight) in default units; both must be finite and above 0
    // (std::invalid_argument). `title` and `creator` go into the document information as UTF-16BE
    // hex strings with a byte-order mark. An engine this build lacks or a level outside its range
    // is std::invalid_argument. Throws std::filesystem::filesystem_error when the file cannot be
    // created.
    PDFWriter(const std::filesystem::path& path, double mediaWidth, double mediaHeight, const QString& title,
              const QString& creator, const PDFCompression& compression = {});
    // Closes the file without completing it when finish() was not reached; the caller removes it.
    ~PDFWriter();
    PDFWriter(const PDFWriter&) = delete;
    PDFWriter& operator=(const PDFWriter&) = delete;

    // Content operators, appended to the page's content stream in call order. Lengths and
    // coordinates are in the current user space; every number must be finite
    // (std::invalid_argument).
    void saveState();    // q
    void restoreState(); // Q; std::logic_error without a matching saveState()
    void scale(double sx, double sy);
    void translate(double tx, double ty);
    // Rotates the axes by `turns` quarter turns counter-clockwise (negative: clockwise), with
    // exact 0 and ±1 matrix entries.
    void rotateQuarterTurns(int turns);
    void setFillGray(double gray);
    void setStrokeGray(double gray);
    void setLineWidth(double width);
    void setLineCap(PDFLineCap cap);
    // Dash pattern: alternating lengths drawn and left out, starting `phase` into the pattern; an
    // empty list draws solid lines. Lengths must be ≥ 0 and not all 0.
    void setDash(const std::vector<double>& lengths, double phase);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    // Intersects the clipping path with `rect`.
    void clipRect(const Rect& rect);

    // Writes `image` to the file now, as an image XObject, and paints it into `rect`, its first
    // row at the top (turned as `options.orientation` says). Samples keep their depth (8 or 16
    // bits, 16 written big-endian) and colour model; a tagged image gets [/ICCBased n] with one
    // stream per distinct profile (/N and the Device* /Alternate of its model); an untagged one
    // DeviceGray, DeviceRGB or DeviceCMYK. Alpha becomes an /SMask image of the same depth
    // (premultiplied samples are divided back first). Both are Flate streams with the PNG
    // predictor (/Predictor 15): each row is filtered with None, Sub or Up, whichever leaves the
    // smallest sum of absolute byte values, the first row of a band never with Up. With a
    // `converter` (prepared for `image`'s layout) the image written is the converter's output,
    // converted band by band on the workers. Throws std::invalid_argument for an image without
    // pixels, with a depth other than 8 or 16, or whose pixels do not match its size, and
    // filesystem_error when writing fails.
    void drawImage(const Raster& image, const Rect& rect, const PDFImageOptions& options = {},
                   std::shared_ptr<const ColorProcessor::BandConverter> converter = nullptr);

    // drawImage() for the rows of `stream`, which a producer may be feeding on another thread:
    // writes its bands as they are compressed, waiting for them, until the producer finish()es
    // the stream. The producer's failure, or a compression failure, passes through and leaves the
    // file unusable, as any failure once the image has begun does (the stream is then abandoned).
    void drawImage(PDFImageStream& stream, const Rect& rect, const PDFImageOptions& options = {});

    // drawImage() for rows that arrive a band at a time: beginImage() takes the layout (the pixels
    // of `layout` are not looked at), addImageRows() the rows from top to bottom, a band per call,
    // and endImage() completes the image once all rows have come. Between beginImage() and
    // endImage() no other call is accepted (std::logic_error). A layout drawImage() refuses is
    // refused by beginImage() without a trace; rows that are not whole, or too many, or missing
    // at endImage() are std::invalid_argument and leave the file unusable, as any failure once
    // the image has begun does.
    void beginImage(const Raster& layout, const Rect& rect, const PDFImageOptions& options = {},
                    std::shared_ptr<const ColorProcessor::BandConverter> converter = nullptr);
    // The rows per band the writer works in; a caller that hands over bands of this height keeps
    // every worker busy with little memory.
    std::uint32_t bandRows() const;
    void addImageRows(std::vector<std::uint8_t> rows);
    // The same for rows that stay where they lie, in memory that `owner` keeps alive until the
    // writer has compressed them.
    void addImageRows(std::shared_ptr<const void> owner, std::span<const std::uint8_t> rows);
    void endImage();

    // Writes the JPEG `jpeg` as it is, copied a block at a time, as a /DCTDecode image XObject
    // whose samples are those `layout` describes (its size, 8 bits, its colour model and profile,
    // no alpha; its pixels are not looked at), and paints it as drawImage() does. `passthrough`
    // says how a reader decodes it (jpegPassthrough()). Returns the checksum (FileChecksum) of the
    // very bytes copied, read once: a file that changes while it is written cannot show one
    // checksum and put other bytes in the PDF. Throws std::invalid_argument for a layout that is
    // not 8-bit, has alpha, or whose model is not the one the JPEG decodes to; filesystem_error
    // when the JPEG cannot be read to its end or writing fails.
    std::uint32_t drawJpeg(const Raster& layout, const ByteSource& jpeg, const JpegPassthrough& passthrough,
                           const Rect& rect, const PDFImageOptions& options = {});

    // Writes the page, its content stream, the cross-reference table and the trailer, flushes
    // the file to storage and closes it. Throws std::filesystem::filesystem_error when writing
    // fails and std::logic_error when a saveState() is left open. No operator may follow: after
    // finish(), and after a drawImage() or finish() that failed while writing (which closes the
    // file), every call throws std::logic_error.
    void finish();

private:
    struct State;

    std::unique_ptr<State> state_;
};

} // namespace vaskel
