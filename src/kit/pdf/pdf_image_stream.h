// The samples of one image XObject on their way into a PDF. Rows arrive a band at a time; each band
// is converted (when a colour conversion is given), split into colour and alpha, filtered with the
// PNG predictor and compressed into raw deflate chunks on worker threads, and the bands wait, in
// order, until the writer takes them. A producer may feed the rows on a thread of its own while the
// writer is still busy with an earlier image; it waits whenever too much of its image lies
// compressed and unwritten, or uncompressed in the workers' queue.
#pragma once

#include "kit/color/color_processor.h"
#include "kit/pdf/deflate_chunk.h"
#include "kit/raster.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace vaskel {

class WorkerPool;

// How image samples are compressed. Every image stream is one zlib stream whose bands are filtered
// and compressed on worker threads and written in order.
struct PDFCompression {
    DeflateEngine engine = fastestDeflateEngine();
    // One deflateLevelAccepted() allows for the engine; 1 is the fastest of each that compresses.
    int level = 1;
    // Worker threads; 0 gives one per processor.
    unsigned threads = 0;
    // Workers to share with the caller instead of starting `threads` of the writer's own; they
    // must outlive the writer and its image streams.
    WorkerPool* workers = nullptr;
    // Rows per band; 0 lets the stream choose bands of a few MiB.
    std::uint32_t bandRows = 0;
    // How much of an image may lie compressed and unwritten before its producer waits for the
    // writer: room to run ahead while an earlier image is written.
    std::size_t waitingBytes = std::size_t(32) << 20;
    // How much of an image's compressed soft mask, which follows the image in the file, is held in
    // memory; the rest waits in an unnamed file beside the PDF.
    std::size_t maskBytesInMemory = std::size_t(32) << 20;
    // The folder that file is made in, for a PDF opened under a path whose folder is not its own
    // (a file without a name, opened through /proc); empty: the folder of the PDF's path.
    std::filesystem::path maskFolder = {};
};

class PDFImageStream {
public:
    // One band's compressed samples: the colour plane, and the alpha plane of an image with alpha.
    struct Band {
        DeflateChunk colour;
        DeflateChunk alpha;
    };

    // Rows of `layout` (its pixels are not looked at), written as `converter`'s output when one is
    // given (prepared for that layout), else as they are, compressed on `workers`. Throws
    // std::invalid_argument for a layout without pixels' room (no width or height, a depth other
    // than 8 or 16, sizes that overflow) or a converter prepared for another layout.
    PDFImageStream(const Raster& layout, std::shared_ptr<const ColorProcessor::BandConverter> converter,
                   const PDFCompression& compression, WorkerPool& workers);
    // Abandons the stream (see abandon()) and waits for no worker: bands in work finish on their own.
    ~PDFImageStream();
    PDFImageStream(const PDFImageStream&) = delete;
    PDFImageStream& operator=(const PDFImageStream&) = delete;

    // The rows as they arrive (pixels absent).
    const Raster& arriving() const;
    // The image as written: the layout, or the converter's output (pixels absent).
    const Raster& written() const;
    // The rows per band the stream works in; a producer that hands over bands of this height keeps
    // every worker busy with little memory.
    std::uint32_t bandRows() const;

    // The producer's side, for one thread at a time.
    //
    // Memory for the rows of one band (bandRows() rows as they arrive), not cleared, to be filled
    // and handed to addRows(): it comes back for reuse once its rows are compressed, so that a
    // whole image passes through the same few buffers.
    std::shared_ptr<std::uint8_t[]> newBand();
    // Takes the next rows, whole rows from the top, which `owner` keeps alive until they are
    // compressed. Waits first while the stream holds as much as it may (never when hasRoom()).
    // Throws std::invalid_argument for rows that are not whole or too many, and OperationCancelled
    // once the stream is abandoned.
    void addRows(std::shared_ptr<const void> owner, std::span<const std::uint8_t> rows);
    // Whether addRows() would take a band without waiting.
    bool hasRoom() const;
    // Every row has come; std::invalid_argument when some are missing (the stream then fails).
    // The band buffers kept for reuse are freed then, and those still in work as they come back,
    // so that an image waiting for the writer holds only its compressed bands.
    void finish();
    // The producer has failed with `error`, which take() throws from then on.
    void fail(std::exception_ptr error);

    // The writer's side, for one thread at a time.
    //
    // The next compressed band in order: waits for it when `wait` is true, else nothing unless it is
    // ready. Nothing once every row has come and every band has been taken. Throws the producer's
    // failure, or a worker's (the compressor's errors, memory running out), and OperationCancelled
    // once the stream is abandoned.
    std::optional<Band> take(bool wait);
    // Drops what waits and refuses further rows: a waiting or later addRows() or take() throws
    // OperationCancelled. For whoever gives up on the image.
    void abandon();

    // Checks the sizes of `layout`, where a 32-bit size_t could wrap, so that bytesPerRow() is exact
    // afterwards; returns the size of all its rows. Throws std::invalid_argument as the constructor.
    static std::size_t requireLayout(const Raster& layout);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace vaskel
