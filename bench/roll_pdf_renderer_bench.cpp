// The program's headline job: a 60 × 120-inch roll of four 216-megapixel artworks (18000 × 12000:
// two JPEGs, a 16-bit TIFF and a PNG with alpha, all tagged sRGB) rendered to its PDF, once with
// colour left to the driver and once converted to a CMYK printer profile; img2pdf on the two
// JPEGs for comparison. The artworks are generated once per process, row by row, into a temporary
// folder. Counters: wall_s and cpu_s (user + system), peak_MiB (the peak resident memory of the
// run alone: VmHWM reset before it, or the child's own VmHWM), pdf_MiB; raster_MiB is one full-size
// decode of the largest artwork (the 16-bit TIFF), against which peak_MiB is to be read.
#include "icc_fixtures.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/pdf/roll_pdf_renderer.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t artWidth = 18000;
constexpr std::uint32_t artHeight = 12000;
constexpr double mebibyte = 1024.0 * 1024.0;

// Ramps with a little texture, different for every artwork, so that neither the codecs nor the
// colour engine's cache have it easy. Sample `c` of pixel (x, y) on a 16-bit scale.
std::uint16_t sample(int seed, std::uint32_t x, std::uint32_t y, int c)
{
    const std::uint32_t texture = (x * 7 + y * 13 + std::uint32_t(seed) * 29) % 61;
    switch (c) {
    case 0:
        return std::uint16_t(std::uint64_t(x) * 0xFFFF / artWidth);
    case 1:
        return std::uint16_t(std::uint64_t(y) * 0xFFFF / artHeight);
    case 2:
        return std::uint16_t(texture * 1074 + (x + y) % 1000);
    default:
        // Alpha: opaque but for a soft band along the diagonal.
        return std::uint16_t((x / 3 + y) % 4000 < 1000 ? 0x8000 : 0xFFFF);
    }
}

struct File {
    explicit File(const fs::path& path) : handle(std::fopen(path.c_str(), "wb"))
    {
        if (!handle) {
            throw std::runtime_error("cannot create " + path.string());
        }
    }
    ~File() { std::fclose(handle); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* handle;
};

void writeJpeg(const fs::path& path, int seed)
{
    File file(path);
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file.handle);
    jpeg.image_width = artWidth;
    jpeg.image_height = artHeight;
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 90, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    const QByteArray& profile = systemSRGBProfile();
    jpeg_write_icc_profile(&jpeg, reinterpret_cast<const JOCTET*>(profile.constData()), unsigned(profile.size()));
    std::vector<JSAMPLE> row(std::size_t(artWidth) * 3);
    for (std::uint32_t y = 0; y < artHeight; ++y) {
        for (std::uint32_t x = 0; x < artWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                row[std::size_t(x) * 3 + std::size_t(c)] = JSAMPLE(sample(seed, x, y, c) >> 8);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
}

void writeTiff16(const fs::path& path, int seed)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    const QByteArray& profile = systemSRGBProfile();
    const bool ok = tiff && TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, artWidth)
        && TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, artHeight) && TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 16)
        && TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3) && TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
        && TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE)
        && TIFFSetField(tiff.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) && TIFFSetField(tiff.get(), TIFFTAG_ZIPQUALITY, 1)
        && TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 32)
        && TIFFSetField(tiff.get(), TIFFTAG_ICCPROFILE, std::uint32_t(profile.size()), profile.constData());
    if (!ok) {
        throw std::runtime_error("libtiff refuses " + path.string());
    }
    std::vector<std::uint16_t> row(std::size_t(artWidth) * 3);
    for (std::uint32_t y = 0; y < artHeight; ++y) {
        for (std::uint32_t x = 0; x < artWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                row[std::size_t(x) * 3 + std::size_t(c)] = sample(seed, x, y, c);
            }
        }
        if (TIFFWriteScanline(tiff.get(), row.data(), y, 0) != 1) {
            throw std::runtime_error("libtiff cannot write " + path.string());
        }
    }
}

void writePngWithAlpha(const fs::path& path, int seed)
{
    File file(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file.handle);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, artWidth, artHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const QByteArray& profile = systemSRGBProfile();
    png_set_iCCP(png, info, "sRGB", PNG_COMPRESSION_TYPE_BASE, reinterpret_cast<png_const_bytep>(profile.constData()),
                 png_uint_32(profile.size()));
    png_write_info(png, info);
    std::vector<png_byte> row(std::size_t(artWidth) * 4);
    for (std::uint32_t y = 0; y < artHeight; ++y) {
        for (std::uint32_t x = 0; x < artWidth; ++x) {
            for (int c = 0; c < 4; ++c) {
                row[std::size_t(x) * 4 + std::size_t(c)] = png_byte(sample(seed, x, y, c) >> 8);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

struct Artworks {
    QTemporaryDir folder;
    std::vector<fs::path> files;
    std::vector<fs::path> jpegs;
    std::string error;

    Artworks()
    {
        try {
            const fs::path root = folder.path().toStdString();
            jpegs = {root / "first.jpg", root / "second.jpg"};
            writeJpeg(jpegs[0], 1);
            writeJpeg(jpegs[1], 2);
            writeTiff16(root / "deep.tif", 3);
            writePngWithAlpha(root / "cutout.png", 4);
            files = {jpegs[0], jpegs[1], root / "deep.tif", root / "cutout.png"};
        } catch (const std::exception& failure) {
            error = failure.what();
        }
    }

    fs::path output() const { return fs::path(folder.path().toStdString()) / "roll.pdf"; }
};

const Artworks& artworks()
{
    static const Artworks generated;
    return generated;
}

// Stacked along the roll at 480 ppi: 37.5 × 25 inches each, 30 inches with the border, 120 in all.
RollLayout headlineRoll(const std::vector<fs::path>& files)
{
    RollLayout layout;
    double y = 0;
    for (const fs::path& file : files) {
        layout.items.push_back(RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath(file), std::nullopt, artWidth, artHeight,
                                                 artWidth / 300.0, artHeight / 300.0, 37.5, 0, y, 0));
        y += 30;
    }
    return layout;
}

double processorSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double selfProcessorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return processorSeconds(usage);
}

// Writing 5 to clear_refs restarts the peak resident memory (VmHWM) from the current size.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// VmHWM of `process` ("self" or a process id); 0 once it has exited.
double peakMemoryMiB(const std::string& process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

void setFileCounters(benchmark::State& state, const fs::path& pdf)
{
    state.counters["pdf_MiB"] = double(fs::file_size(pdf)) / mebibyte;
}

void renderRoll(benchmark::State& state, const ColorWorkflow& workflow, const std::optional<QByteArray>& outputICC)
{
    const Artworks& art = artworks();
    if (!art.error.empty()) {
        state.SkipWithError(art.error.c_str());
        return;
    }
    const RollLayout layout = headlineRoll(art.files);
    const FileURL destination = *FileURL::fromPath(art.output());
    for (auto _ : state) {
        resetPeakMemory();
        const double cpuBefore = selfProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        try {
            benchmark::DoNotOptimize(RollPDFRenderer::render(layout, QStringLiteral("Headline roll"), destination, workflow, outputICC));
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
        state.counters["wall_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["cpu_s"] = selfProcessorSeconds() - cpuBefore;
        state.counters["peak_MiB"] = peakMemoryMiB();
    }
    setFileCounters(state, art.output());
    state.counters["raster_MiB"] = double(artWidth) * artHeight * 3 * 2 / mebibyte;
    fs::remove(art.output());
}

void driverManagedRoll(benchmark::State& state)
{
    renderRoll(state, {ColorManagementMode::driverManaged, ColorRenderingIntent::relativeColorimetric, false}, std::nullopt);
}
BENCHMARK(driverManagedRoll)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void appManagedRollToCmyk(benchmark::State& state)
{
    renderRoll(state, {ColorManagementMode::appManaged, ColorRenderingIntent::relativeColorimetric, true},
               testing::icc::cmykPrinter());
}
BENCHMARK(appManagedRollToCmyk)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// img2pdf embeds the JPEG streams unchanged: the floor for the JPEG half of the roll.
void img2pdfOnTheJpegs(benchmark::State& state)
{
    const Artworks& art = artworks();
    if (!art.error.empty()) {
        state.SkipWithError(art.error.c_str());
        return;
    }
    const std::string program = "/usr/bin/img2pdf";
    const std::string output = art.output().string();
    // Without the limit break, Pillow refuses images above about 179 megapixels as possible bombs.
    std::vector<std::string> arguments{program, "--pillow-limit-break", art.jpegs[0].string(), art.jpegs[1].string(), "-o", output};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("img2pdf cannot be started");
            return;
        }
        // The child's ru_maxrss would include this process's peak, which a spawned child carries
        // over its exec; its own VmHWM is read instead, until it exits.
        int status = 0;
        rusage usage{};
        double peak = 0;
        pid_t reaped = 0;
        while ((reaped = ::wait4(child, &status, WNOHANG, &usage)) == 0) {
            peak = std::max(peak, peakMemoryMiB(std::to_string(child)));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (reaped != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("img2pdf failed");
            return;
        }
        state.counters["wall_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["cpu_s"] = processorSeconds(usage);
        state.counters["peak_MiB"] = peak;
    }
    setFileCounters(state, art.output());
    fs::remove(art.output());
}
BENCHMARK(img2pdfOnTheJpegs)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace vaskel
