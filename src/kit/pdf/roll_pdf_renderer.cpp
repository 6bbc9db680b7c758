#include "kit/pdf/roll_pdf_renderer.h"

#include "base/mapped_bytes.h"
#include "base/operation_cancelled.h"
#include "base/staged_file.h"
#include "base/worker_pool.h"
#include "kit/color/color_processor.h"
#include "kit/image/image_metadata.h"
#include "kit/image/image_source.h"
#include "kit/image/row_sink.h"
#include "kit/pdf/jpeg_passthrough.h"
#include "kit/layout/print_units.h"
#include "kit/pdf/file_stamp.h"
#include "kit/pdf/pdf_render_steps.h"
#include "kit/pdf/pdf_writer.h"
#include "kit/pdf/roll_pdf_checks.h"
#include "kit/pdf/roll_pdf_user_unit.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace vaskel::RollPDFRenderer {
namespace {

constexpr double largestPageSide = 14400;
constexpr double largestUserUnit = 75000;
constexpr double sizeTolerance = 0.01;
constexpr std::uint64_t lookupTablePixels = std::uint64_t(1) << 24;
constexpr std::size_t measurementsAtOnce = 4;

VaskelError artworkError(const RollArtwork& artwork, const char* chineseBefore, const char* englishBefore,
                         const char* chineseAfter, const char* englishAfter)
{
    const VaskelLanguage language = VaskelLanguage::current();
    return VaskelError::invalid(language.text(chineseBefore, englishBefore) + artwork.title
                                + language.text(chineseAfter, englishAfter));
}

VaskelError changedAfterPreflight(const RollArtwork& artwork)
{
    return artworkError(artwork, "作品在预检后发生变化：", "Artwork changed after preflight: ", "。请重新导入。", ". Import it again.");
}

// What the preflight found of a source.
struct Preflight {
    FileStamp stamp;
    // For a JPEG, the checksum of the bytes whose every block its measurement decoded.
    std::optional<std::uint32_t> decodedChecksum;
};

// The memory of the measurement and of the trial conversion is given back before the next artwork.
Preflight preflight(const RollArtwork& artwork, const ColorWorkflow& workflow, const std::optional<QByteArray>& outputICC,
                    WorkerPool& workers, const std::stop_token& stop)
{
    throwIfCancelled(stop);
    Preflight result{.stamp = FileStamp::read(artwork.sourceURL), .decodedChecksum = std::nullopt};
    {
        const ImageMetadata measured = ImageMetadata::load(artwork.sourceURL, stop, &workers, {}, &result.decodedChecksum);
        requireDimensions(artwork, measured.pixelWidth, measured.pixelHeight);
        // Workflow and profile errors surface here, before any file exists.
        if (workflow.mode == ColorManagementMode::appManaged) {
            ColorProcessor::apply(measured.preview, measured.sourceColorProfile, workflow, outputICC);
        }
    }
    if (FileStamp::read(artwork.sourceURL) != result.stamp) {
        throw artworkError(artwork, "作品在预检时发生变化：", "Artwork changed during preflight: ", "。请重新导入。", ". Import it again.");
    }
    return result;
}

// Every artwork measured at once; the failure reported is that of the first failing artwork in
// layout order, as if they had been measured one after the other.
std::vector<Preflight> preflightAll(const RollLayout& layout, const ColorWorkflow& workflow,
                                    const std::optional<QByteArray>& outputICC, WorkerPool& workers,
                                    const std::stop_token& stop)
{
    std::vector<Preflight> preflights(layout.items.size());
    // The artworks take turns on threads of their own: a measurement waits for the parts of its
    // decode it hands to `workers`, which must therefore never be blocked by measurements. Each
    // holds a preview and its decoder's buffers, so a few at a time keep the peak that of a short
    // roll.
    const std::size_t atOnce = std::min<std::size_t>(measurementsAtOnce, workers.size());
    WorkerPool measurements(unsigned(std::clamp<std::size_t>(layout.items.size(), 1, atOnce)));
    measurements.forEach(layout.items.size(), [&](std::size_t index) {
        preflights[index] = preflight(layout.items[index], workflow, outputICC, workers, stop);
    });
    return preflights;
}

QString colorModelName(RasterColorModel model)
{
    switch (model) {
    case RasterColorModel::cmyk:
        return QStringLiteral("CMYK");
    case RasterColorModel::gray:
        return QStringLiteral("Gray");
    case RasterColorModel::rgb:
        break;
    }
    return QStringLiteral("RGB");
}

// Hands decoded rows on to an image stream a band at a time; `afterBand` runs after each band with
// the rows handed over so far, and may stop the decode by throwing.
class BandedRows final : public RowSink {
public:
    BandedRows(PDFImageStream& stream, std::function<void(std::uint32_t rows)> afterBand)
        : stream_(stream),
          rowBytes_(stream.arriving().bytesPerRow()),
          bandRows_(stream.bandRows()),
          afterBand_(std::move(afterBand))
    {
    }

    std::size_t sourceRowBytes() const override { return rowBytes_; }

    void addRow(std::span<const std::uint8_t> row) override
    {
        if (row.size() != rowBytes_) {
            throw std::invalid_argument("a row of the wrong size");
        }
        if (!band_) {
            band_ = stream_.newBand();
        }
        std::memcpy(band_.get() + filled_ * rowBytes_, row.data(), rowBytes_);
        if (++filled_ == bandRows_) {
            flush();
        }
    }

    // Hands over the rows of a band begun.
    void flush()
    {
        if (filled_ == 0) {
            return;
        }
        const std::span<const std::uint8_t> rows(band_.get(), filled_ * rowBytes_);
        stream_.addRows(std::move(band_), rows);
        done_ += std::uint32_t(filled_);
        filled_ = 0;
        afterBand_(done_);
    }

private:
    PDFImageStream& stream_;
    std::size_t rowBytes_;
    std::size_t bandRows_;
    std::function<void(std::uint32_t)> afterBand_;
    std::shared_ptr<std::uint8_t[]> band_;
    std::size_t filled_ = 0;
    std::uint32_t done_ = 0;
};

// What the draw of one artwork has found once its source's header is read: all the writer needs.
struct OpenedArtwork {
    std::shared_ptr<const ImageSource> source;
    // As shown: the header's size, turned by the orientation.
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    SourceColorProfile profile = SourceColorProfile::untagged();
    // The image drawn: the decoded layout, or the conversion's output (pixels absent).
    Raster drawn;
    // A JPEG to embed as it is, provided the bytes copied are those the preflight decoded;
    // otherwise the stream of its rows.
    std::optional<JpegPassthrough> passthrough;
    std::shared_ptr<PDFImageStream> stream;
};

// Everything the draws of a render share.
struct DrawContext {
    const RollLayout& layout;
    const std::vector<Preflight>& preflights;
    WorkerPool& workers;
    const ColorWorkflow& workflow;
    const std::optional<QByteArray>& outputICC;
    const detail::StageHooks& hooks;
    const std::stop_token& stop;
};

// The draws of the artworks up to their decode, each on a thread of its own, a few artworks ahead
// of the writer, which takes them in layout order: the next artwork's decode overlaps the
// compression of the one being written. Bands compress on the shared workers. A draw begins only
// once the writer is done with the artwork drawsAhead places before it, so a render holds the bands
// of a few artworks however long the roll: a draw that has handed over all its rows would otherwise
// leave its thread to the next artwork and wait, compressed, for the writer. A draw's failure
// reaches the writer when it takes that artwork, so the failure reported is that of the first
// failing artwork in layout order.
class ArtworkDraws {
public:
    explicit ArtworkDraws(const DrawContext& context)
        : context_(context),
          opened_(context.layout.items.size()),
          streams_(opened_.size()),
          threads_(unsigned(std::clamp<std::size_t>(opened_.size(), 1, drawsAhead)))
    {
        for (std::size_t index = 0; index < opened_.size(); ++index) {
            openedResults_.push_back(opened_[index].get_future());
            finished_.push_back(threads_.submit([this, index] { run(index); }));
        }
    }

    // A draw blocked on its stream or waiting for its turn is woken and refused; the threads end
    // before the draws' state.
    ~ArtworkDraws()
    {
        abandon_.request_stop();
        {
            const std::lock_guard lock(mutex_);
            for (const std::shared_ptr<PDFImageStream>& stream : streams_) {
                if (stream) {
                    stream->abandon();
                }
            }
        }
        turn_.notify_all();
    }
    ArtworkDraws(const ArtworkDraws&) = delete;
    ArtworkDraws& operator=(const ArtworkDraws&) = delete;

    // Artwork `index` once its header is read; its failure until then.
    OpenedArtwork opened(std::size_t index) { return openedResults_.at(index).get(); }
    // Waits for the end of artwork `index`'s decode; its failure. The writer is done with the
    // artwork then, so its stream goes with what it holds: a render keeps the streams of the few
    // artworks in work, never those of every artwork drawn.
    void finished(std::size_t index)
    {
        finished_.at(index).get();
        {
            const std::lock_guard lock(mutex_);
            streams_.at(index).reset();
            written_ = index + 1;
        }
        turn_.notify_all();
    }

private:
    static constexpr std::size_t drawsAhead = 4;

    void run(std::size_t index)
    {
        std::shared_ptr<PDFImageStream> stream;
        bool published = false;
        try {
            decode(index, stream, published);
        } catch (...) {
            if (!published) {
                opened_[index].set_exception(std::current_exception());
            } else if (stream) {
                stream->fail(std::current_exception());
            }
            throw;
        }
    }

    // Stops the decode once the render is stopped or given up.
    void checkStop() const
    {
        throwIfCancelled(context_.stop);
        throwIfCancelled(abandon_.get_token());
    }

    void decode(std::size_t index, std::shared_ptr<PDFImageStream>& stream, bool& published)
    {
        const RollArtwork& artwork = context_.layout.items[index];
        {
            std::unique_lock lock(mutex_);
            turn_.wait(lock, [&] { return index < written_ + drawsAhead || abandon_.stop_requested(); });
        }
        checkStop();
        if (FileStamp::read(artwork.sourceURL) != context_.preflights[index].stamp) {
            throw changedAfterPreflight(artwork);
        }
        std::optional<ImageSource> opened = PDFRenderSteps::openSource(artwork.sourceURL);
        if (!opened) {
            throw artworkError(artwork, "无法重新读取作品：", "Cannot read the artwork again: ", "。", ".");
        }
        OpenedArtwork result;
        result.source = std::make_shared<const ImageSource>(std::move(*opened));
        const ImageSource& source = *result.source;
        // The rows are drawn as stored and turned by the placement, so the size shown is the
        // header's, turned.
        const ImageProperties& stored = source.properties();
        const bool turned = stored.orientation >= 5;
        result.pixelWidth = turned ? stored.pixelHeight : stored.pixelWidth;
        result.pixelHeight = turned ? stored.pixelWidth : stored.pixelHeight;
        requireDimensions(artwork, result.pixelWidth, result.pixelHeight);
        std::optional<JpegPassthrough> passthrough;
        // A file that goes in as it is takes its embedded profile along: one the gate refused must
        // not reach a reader that way either.
        if (context_.workflow.mode == ColorManagementMode::driverManaged && source.format() == ImageFormat::jpeg
            && !source.declaresRefusedProfile()) {
            passthrough = jpegPassthrough(source.file());
        }

        const auto publish = [&] {
            opened_[index].set_value(result);
            published = true;
        };
        if (passthrough) {
            // The layout the decoder announces for these bytes: the passthrough reads the colour
            // model as the decoder does.
            result.drawn = Raster{stored.pixelWidth, stored.pixelHeight, 8, passthrough->model, RasterAlpha::none, {}, {}};
            source.tag(result.drawn);
            result.profile = source.declaredProfile().detectedIn(result.drawn);
            result.passthrough = passthrough;
            publish();
            return;
        }

        std::optional<BandedRows> rows;
        // The full-size decode happens once, row by row, every row going on to the stream.
        source.decodeRows([&](const Raster& layout) -> RowSink& {
            result.profile = source.declaredProfile().detectedIn(layout);
            result.drawn = layout;
            // The conversion happens band by band on the workers, so no converted copy of the
            // artwork ever exists.
            std::shared_ptr<ColorProcessor::BandConverter> converter =
                ColorProcessor::prepare(layout, result.profile, context_.workflow, context_.outputICC);
            // A table of every 8-bit pixel costs as much as converting that many pixels: it pays
            // only for artworks larger than itself.
            if (converter && std::uint64_t(layout.width) * layout.height > lookupTablePixels) {
                converter->buildLookupTable(context_.workers, &lookupTables_);
            }
            if (converter) {
                result.drawn = converter->output();
            }
            stream = std::make_shared<PDFImageStream>(layout, std::move(converter), context_.hooks.compression,
                                                      context_.workers);
            keep(index, stream);
            result.stream = stream;
            publish();
            return rows.emplace(*stream, [this, index](std::uint32_t done) {
                checkStop();
                if (context_.hooks.afterBand) {
                    context_.hooks.afterBand(index, done);
                }
            });
        }, &context_.workers);
        if (rows) {
            rows->flush();
            stream->finish();
        }
    }

    // Keeps `stream`, artwork `index`'s, to be abandoned with the render; at once when that has
    // happened.
    void keep(std::size_t index, const std::shared_ptr<PDFImageStream>& stream)
    {
        const std::lock_guard lock(mutex_);
        streams_.at(index) = stream;
        if (abandon_.stop_requested()) {
            stream->abandon();
        }
    }

    const DrawContext& context_;
    std::vector<std::promise<OpenedArtwork>> opened_;
    std::vector<std::future<OpenedArtwork>> openedResults_;
    std::vector<std::future<void>> finished_;
    std::stop_source abandon_;
    // Artworks of the same source profile share the table of their conversion.
    ColorProcessor::LookupTables lookupTables_;
    std::mutex mutex_;
    // By artwork, until the writer is done with it.
    std::vector<std::shared_ptr<PDFImageStream>> streams_;
    // The artworks the writer is done with, and the draws waiting for their turn.
    std::size_t written_ = 0;
    std::condition_variable turn_;
    // Last, so that the threads have ended before anything they use goes.
    WorkerPool threads_;
};

// Writes every artwork in layout order as its draw delivers it; returns the audits.
std::vector<RollSourceAudit> drawArtworks(PDFWriter& writer, const DrawContext& context, double pageHeight)
{
    ArtworkDraws draws(context);
    std::vector<RollSourceAudit> audits;
    for (std::size_t index = 0; index < context.layout.items.size(); ++index) {
        const RollArtwork& artwork = context.layout.items[index];
        const OpenedArtwork opened = draws.opened(index);
        const Rect rect = pageRectFromInches(artwork.artworkRectInches(), pageHeight);
        const bool turnedSideways = artwork.rotationQuarterTurns % 2 != 0;
        const double drawnWidth = turnedSideways ? rect.height : rect.width;
        const double drawnHeight = turnedSideways ? rect.width : rect.height;
        const Rect placement{-drawnWidth / 2, -drawnHeight / 2, drawnWidth, drawnHeight};
        PDFImageOptions options = PDFRenderSteps::artworkImageOptions(context.workflow);
        options.orientation = std::uint8_t(opened.source->properties().orientation);
        writer.saveState();
        writer.translate(rect.midX(), rect.midY());
        writer.rotateQuarterTurns(-int(artwork.rotationQuarterTurns));
        if (opened.passthrough) {
            // The preflight decoded every block of the file without fault, and a decode at full
            // size finds what one at any size finds: the bytes copied need no second decode when
            // they are those, and are another file otherwise. They are in the file by then, which
            // the failure leaves unfinished.
            if (writer.drawJpeg(opened.drawn, opened.source->file(), *opened.passthrough, placement, options)
                != context.preflights[index].decodedChecksum) {
                throw changedAfterPreflight(artwork);
            }
        } else {
            writer.drawImage(*opened.stream, placement, options);
        }
        writer.restoreState();
        draws.finished(index);

        if (context.hooks.whileReading) {
            context.hooks.whileReading(index);
        }
        if (FileStamp::read(artwork.sourceURL) != context.preflights[index].stamp) {
            throw artworkError(artwork, "作品在读取时发生变化：", "Artwork changed while being read: ", "。请重新导入。",
                               ". Import it again.");
        }
        const std::optional<QByteArray>& profileBytes = opened.profile.embeddedICCData;
        audits.push_back({
            .artworkID = artwork.id,
            .sourceURL = artwork.sourceURL,
            .sourceProfileName = opened.profile.name,
            .sourceProfileSHA256 = profileBytes ? std::optional(QString::fromLatin1(
                                                      QCryptographicHash::hash(*profileBytes, QCryptographicHash::Sha256).toHex()))
                                                : std::nullopt,
            .pixelWidth = opened.pixelWidth,
            .pixelHeight = opened.pixelHeight,
            .renderedBitsPerComponent = opened.drawn.bitsPerComponent,
            .renderedColorModel = colorModelName(opened.drawn.model),
        });
    }
    return audits;
}

void strokeTrimLines(PDFWriter& writer, const RollLayout& layout, double pageHeight)
{
    writer.saveState();
    writer.setStrokeGray(0.45);
    writer.setLineWidth(0.5);
    writer.setLineCap(PDFLineCap::butt);
    writer.setDash({6, 4}, 0);
    for (const RollArtwork& artwork : layout.items) {
        writer.strokeRect(pageRectFromInches(artwork.trimRectInches(), pageHeight));
    }
    writer.restoreState();
}

} // namespace

std::vector<RollSourceAudit> render(const RollLayout& layout, const QString& title, const FileURL& destination,
                                    const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
                                    std::stop_token stop)
{
    return detail::render(layout, title, destination, colorWorkflow, outputICC, {}, std::move(stop));
}

std::vector<RollSourceAudit> detail::render(const RollLayout& layout, const QString& title, const FileURL& destination,
                                            const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
                                            const StageHooks& hooks, std::stop_token stop)
{
    mapLargeHeapBlocks();
    throwIfInvalid(layout.exportValidationError());
    std::vector<FileURL> sources;
    for (const RollArtwork& artwork : layout.items) {
        sources.push_back(artwork.sourceURL);
    }
    PDFRenderSteps::requireSeparateDestination(destination, sources);

    const double width = layout.widthInches * PrintUnits::pointsPerInch;
    const double length = layout.lengthInches() * PrintUnits::pointsPerInch;
    if (layout.items.empty() || !std::isfinite(width) || !std::isfinite(length) || width <= 0 || length <= 0) {
        throw VaskelError::invalid(localizedText("卷纸排版为空，或自动计算的长度无效。",
                                                 "The roll layout is empty or its calculated length is invalid."));
    }
    validateFrames(layout, {0, 0, width, length});
    const double userUnit = std::max(std::max(width, length) / largestPageSide, 1.0);
    if (!std::isfinite(userUnit) || userUnit > largestUserUnit) {
        throw VaskelError::invalid(
            localizedText("自动卷长超过 PDF 格式的 UserUnit 表达范围；请将作品分为多个卷纸文件。",
                          "The calculated roll length exceeds the PDF UserUnit range. Split the artworks into multiple roll files."));
    }

    std::optional<WorkerPool> ownWorkers;
    WorkerPool& workers = hooks.compression.workers ? *hooks.compression.workers : ownWorkers.emplace(hooks.compression.threads);
    // Frame validation has made the ids unique, so a stamp is found by the artwork's position.
    const std::vector<Preflight> preflights = preflightAll(layout, colorWorkflow, outputICC, workers, stop);
    if (hooks.afterPreflight) {
        hooks.afterPreflight();
    }
    throwIfCancelled(stop);

    std::optional<StagedFile> staged;
    std::optional<PDFWriter> writer;
    try {
        staged.emplace(destination.path(), "roll", ".pdf");
        PDFCompression compression = hooks.compression;
        compression.workers = &workers;
        compression.maskFolder = staged->folder();
        writer.emplace(staged->path(), width / userUnit, length / userUnit, title,
                       QStringLiteral("velko print vaskel 0.8.4 · Roll Layout"), compression);
    } catch (const std::filesystem::filesystem_error& error) {
        PDFRenderSteps::throwUncreatable(error, staged,
                                         localizedText("无法创建卷纸 PDF；请检查保存位置的权限。",
                                                       "Cannot create the roll PDF. Check permissions at the save location."));
    }
    std::vector<RollSourceAudit> audits;
    try {
        writer->scale(1 / userUnit, 1 / userUnit);
        writer->setFillGray(1);
        writer->fillRect({0, 0, width, length});
        audits = drawArtworks(*writer, {layout, preflights, workers, colorWorkflow, outputICC, hooks, stop}, length);
        strokeTrimLines(*writer, layout, length);
        throwIfCancelled(stop);
        writer->finish();
        writer.reset();
        if (hooks.afterClose) {
            hooks.afterClose();
        }
        throwIfCancelled(stop);

        if (userUnit > 1) {
            RollPDFUserUnit::apply(userUnit, staged->path());
        }
        for (std::size_t index = 0; index < layout.items.size(); ++index) {
            const RollArtwork& artwork = layout.items[index];
            if (FileStamp::read(artwork.sourceURL) != preflights[index].stamp) {
                throw artworkError(artwork, "作品在卷纸导出期间发生变化：", "Artwork changed during roll export: ",
                                   "。未替换原导出文件，请重新导入。",
                                   ". The previous export was not replaced. Import the artwork again.");
            }
        }
        const std::optional<std::vector<Size>> pages = PDFRenderSteps::readPageSizes(staged->path());
        throwIfCancelled(stop);
        if (!pages || pages->size() != 1 || !(std::abs(pages->front().width - width) < sizeTolerance)
            || !(std::abs(pages->front().height - length) < sizeTolerance)) {
            throw VaskelError::invalid(localizedText("卷纸 PDF 尺寸或完整性验证失败；未替换原导出文件。",
                                                     "Roll PDF size or integrity verification failed. The previous export was not replaced."));
        }
    } catch (const std::filesystem::filesystem_error& error) {
        throw staged->namingTarget(error);
    }
    staged->replaceTarget();
    return audits;
}

} // namespace vaskel::RollPDFRenderer
