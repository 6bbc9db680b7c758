// Importing a 216-megapixel artwork (18000 × 12000) must not hold a full-size decode, and the
// renderer's full-size decode must hold one copy of the pixels. Each case runs in a forked child,
// so "peak_MiB" is that case's own high-water mark (ru_maxrss from wait4); "baseline_MiB" is what
// an idle child of this process already has. The files are generated once into a temporary folder:
// a baseline RGB JPEG (quality 90) and an uncompressed 16-bit RGB TIFF in strips, both at 300 dpi.
#include "kit/image/image_metadata.h"
#include "kit/image/image_source.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <tiffio.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <vector>

namespace vaskel {
namespace {

constexpr std::uint32_t width = 18000;
constexpr std::uint32_t height = 12000;

// A smooth picture with some texture, so neither coder sees flat areas.
std::uint32_t sample(std::uint32_t x, std::uint32_t y, std::uint32_t channel, std::uint32_t maximum)
{
    const std::uint32_t texture = (x * 7 + y * 13 + channel * 29) % 61;
    const std::uint64_t ramp = channel == 0 ? x : channel == 1 ? y : (x + y) / 2;
    return std::uint32_t((ramp * maximum / (channel == 1 ? height : width) + texture * maximum / 255) % (maximum + 1));
}

void writeJpeg(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.density_unit = 1;
    info.X_density = 300;
    info.Y_density = 300;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                row[std::size_t(x) * 3 + c] = JSAMPLE(sample(x, y, c, 255));
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void writeTiff(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
    std::vector<std::uint16_t> row(std::size_t(width) * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < 3; ++c) {
                row[std::size_t(x) * 3 + c] = std::uint16_t(sample(x, y, c, 65535));
            }
        }
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
}

struct Fixtures {
    QTemporaryDir folder;
    std::filesystem::path jpeg;
    std::filesystem::path tiff;
};

// Written while the process is still small, so children forked later start small too.
const Fixtures& fixtures()
{
    static const Fixtures files = [] {
        Fixtures made;
        made.jpeg = made.folder.filePath(QStringLiteral("artwork.jpg")).toStdString();
        made.tiff = made.folder.filePath(QStringLiteral("artwork.tif")).toStdString();
        writeJpeg(made.jpeg);
        writeTiff(made.tiff);
        return made;
    }();
    return files;
}

// Runs `work` in a child; returns its peak resident size in MiB, or a negative value on failure.
double peakMiBInChild(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 0;
        try {
            work();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            status = 1;
        }
        // No exit handlers: the parent owns the temporary folder.
        ::_exit(status);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return double(usage.ru_maxrss) / 1024;
}

enum class Operation { loadPreview, rasterFullSize };

void measure(benchmark::State& state, const std::filesystem::path Fixtures::*file, Operation operation)
{
    const std::filesystem::path path = fixtures().*file;
    const double baseline = peakMiBInChild([] {});
    double peak = 0;
    for (auto _ : state) {
        peak = peakMiBInChild([&] {
            if (operation == Operation::loadPreview) {
                const ImageMetadata metadata = ImageMetadata::load(*FileURL::fromPath(path));
                benchmark::DoNotOptimize(metadata.preview.pixels->data());
            } else {
                const ImageSource source = ImageSource::open(path);
                const Raster raster = source.raster(std::max(source.properties().pixelWidth, source.properties().pixelHeight));
                benchmark::DoNotOptimize(raster.pixels->data());
            }
        });
        if (peak < 0) {
            state.SkipWithError("the child failed");
            return;
        }
    }
    state.counters["peak_MiB"] = peak;
    state.counters["baseline_MiB"] = baseline;
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1024 * 1024);
}

BENCHMARK_CAPTURE(measure, jpeg_load_preview, &Fixtures::jpeg, Operation::loadPreview)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(measure, jpeg_raster_full_size, &Fixtures::jpeg, Operation::rasterFullSize)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(measure, tiff16_load_preview, &Fixtures::tiff, Operation::loadPreview)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(measure, tiff16_raster_full_size, &Fixtures::tiff, Operation::rasterFullSize)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace vaskel
