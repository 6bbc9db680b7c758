// The program's headline job: a 60 × 120-inch roll of four 216-megapixel artworks (18000 × 12000:
// two JPEGs, a 16-bit TIFF and a PNG with alpha, all tagged sRGB) rendered to its PDF, once with
// colour left to the driver and once converted to a real CMYK printer profile (Ghostscript's
// lookup-table profile); a long roll of 32 artworks of the same mix (each file eight times), whose
// peak memory must be that of the headline roll; then one roll per format beside the tools that do
// the same job, img2pdf (its internal PDF engine) for the JPEGs and the PNG, tiff2pdf -z for an
// 8-bit copy of the TIFF (which our TIFF roll draws too). The artworks are generated once per process, row by row, into a
// temporary folder.
//
// Counters: MP_per_s (megapixels drawn per second of wall time), wall_s, cpu_s (user + system),
// cpu_per_wall, threads (workers the run may use), peak_MiB (the peak resident memory of the run
// alone: every render runs in a child forked from this still small process, and every tool is a
// child too, so no case reads what an earlier one left in the heap), pdf_MiB, load_1m (the
// machine's load average when the run began: the machine is shared, figures taken under load are
// slower); raster_MiB is one full-size decode of the largest artwork (the 16-bit TIFF), against
// which peak_MiB is to be read. The import of one artwork is measured in image_metadata_bench.
#include "kit/color/system_srgb_profile.h"
#include "kit/pdf/roll_pdf_renderer.h"

#include "base/file_bytes.h"

#include "forked_child.h"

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
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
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

void writeTiff(const fs::path& path, int seed, int bits)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    const QByteArray& profile = systemSRGBProfile();
    const bool ok = tiff && TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, artWidth)
        && TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, artHeight) && TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, bits)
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
    std::vector<std::uint8_t> narrow(row.size());
    for (std::uint32_t y = 0; y < artHeight; ++y) {
        for (std::uint32_t x = 0; x < artWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                row[std::size_t(x) * 3 + std::size_t(c)] = sample(seed, x, y, c);
                narrow[std::size_t(x) * 3 + std::size_t(c)] = std::uint8_t(row[std::size_t(x) * 3 + std::size_t(c)] >> 8);
            }
        }
        void* samples = bits == 16 ? static_cast<void*>(row.data()) : static_cast<void*>(narrow.data());
        if (TIFFWriteScanline(tiff.get(), samples, y, 0) != 1) {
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
    std::vector<fs::path> headline;
    std::vector<fs::path> jpegs;
    fs::path png;
    fs::path tiff8;
    std::string error;

    Artworks()
    {
        try {
            const fs::path root = folder.path().toStdString();
            jpegs = {root / "first.jpg", root / "second.jpg"};
            png = root / "cutout.png";
            tiff8 = root / "eight-bit.tif";
            writeJpeg(jpegs[0], 1);
            writeJpeg(jpegs[1], 2);
            writeTiff(root / "deep.tif", 3, 16);
            writePngWithAlpha(png, 4);
            writeTiff(tiff8, 3, 8);
            headline = {jpegs[0], jpegs[1], root / "deep.tif", png};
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

// Stacked along the roll at 480 ppi: 37.5 × 25 inches each, 30 inches with the border.
RollLayout roll(const std::vector<fs::path>& files)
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

// What one run in a child measured of itself.
struct ChildRun {
    double wall = 0;
    double cpu = 0;
    double peak = 0;
    // What the run threw, or why the child was lost; empty when the run succeeded.
    std::string error;
};

// Runs `work` in a child forked from this process, which generates the artworks but renders
// nothing itself: the child's peak is its own from the fork on, and whatever an earlier case left in
// the heap went with that case's child.
ChildRun runInChild(const std::function<void()>& work)
{
    const std::optional<std::string> report = resultInForkedChild([&] {
        resetPeakMemory();
        const double cpuBefore = selfProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        try {
            work();
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        const double figures[] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                  selfProcessorSeconds() - cpuBefore, peakMemoryMiB()};
        return std::string(reinterpret_cast<const char*>(figures), sizeof figures) + error;
    });
    double figures[3] = {};
    if (!report || report->size() < sizeof figures) {
        return {.error = "the child running the case was lost"};
    }
    std::memcpy(figures, report->data(), sizeof figures);
    return {figures[0], figures[1], figures[2], report->substr(sizeof figures)};
}

double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void setCounters(benchmark::State& state, std::size_t artworkCount, double wall, double cpu, double peak, unsigned threads)
{
    state.counters["MP_per_s"] = double(artworkCount) * artWidth * artHeight / 1e6 / wall;
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_per_wall"] = cpu / wall;
    state.counters["threads"] = threads;
    state.counters["peak_MiB"] = peak;
    state.counters["pdf_MiB"] = double(fs::file_size(artworks().output())) / mebibyte;
    state.counters["raster_MiB"] = double(artWidth) * artHeight * 3 * 2 / mebibyte;
}

// The default colour workflow of the bench: left to the driver.
const ColorWorkflow driverManaged{ColorManagementMode::driverManaged, ColorRenderingIntent::relativeColorimetric, false};

void renderRoll(benchmark::State& state, const std::vector<fs::path>& files, const ColorWorkflow& workflow,
                const std::optional<QByteArray>& outputICC)
{
    const Artworks& art = artworks();
    if (!art.error.empty()) {
        state.SkipWithError(art.error.c_str());
        return;
    }
    const RollLayout layout = roll(files);
    const FileURL destination = *FileURL::fromPath(art.output());
    for (auto _ : state) {
        state.counters["load_1m"] = loadAverage();
        const ChildRun run = runInChild([&] {
            benchmark::DoNotOptimize(RollPDFRenderer::render(layout, QStringLiteral("Headline roll"), destination, workflow, outputICC));
        });
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        setCounters(state, files.size(), run.wall, run.cpu, run.peak, std::max(1u, std::thread::hardware_concurrency()));
    }
    fs::remove(art.output());
}

void driverManagedRoll(benchmark::State& state)
{
    renderRoll(state, artworks().headline, driverManaged, std::nullopt);
}
BENCHMARK(driverManagedRoll)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The headline mix repeated to `state.range(0)` artworks, left to the driver: what a render holds
// must not grow with the number of artworks.
void longRoll(benchmark::State& state)
{
    const std::vector<fs::path>& mix = artworks().headline;
    std::vector<fs::path> files;
    for (std::int64_t index = 0; index < state.range(0); ++index) {
        files.push_back(mix[std::size_t(index) % mix.size()]);
    }
    renderRoll(state, files, driverManaged, std::nullopt);
}
BENCHMARK(longRoll)->Arg(32)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// A press profile of lookup tables, as printer profiles are: the K-only test profile would let the
// colour engine off lightly.
const char* const realCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

void appManagedRollToCmyk(benchmark::State& state)
{
    QByteArray profile;
    try {
        profile = readFileBytes(realCmykProfile);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    renderRoll(state, artworks().headline, {ColorManagementMode::appManaged, ColorRenderingIntent::relativeColorimetric, true},
               profile);
}
BENCHMARK(appManagedRollToCmyk)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

enum class Format { jpeg, png, tiff };

std::vector<fs::path> filesOf(Format format)
{
    const Artworks& art = artworks();
    return format == Format::jpeg ? art.jpegs : format == Format::png ? std::vector{art.png} : std::vector{art.tiff8};
}

void formatRoll(benchmark::State& state, Format format)
{
    renderRoll(state, filesOf(format), driverManaged, std::nullopt);
}
BENCHMARK_CAPTURE(formatRoll, jpeg, Format::jpeg)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(formatRoll, png, Format::png)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(formatRoll, tiff8, Format::tiff)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The same files through the tools that embed images in a PDF for a living: img2pdf keeps JPEG
// streams as they are and recompresses PNG samples; tiff2pdf -z writes the TIFF's samples with Flate.
// img2pdf is told its engine: left to choose, it takes pikepdf where that is installed, which is
// several times slower.
void referenceTool(benchmark::State& state, Format format)
{
    const Artworks& art = artworks();
    if (!art.error.empty()) {
        state.SkipWithError(art.error.c_str());
        return;
    }
    const std::vector<fs::path> files = filesOf(format);
    const std::string output = art.output().string();
    std::vector<std::string> arguments;
    if (format == Format::tiff) {
        // -m 0 lifts its 256 MiB allocation limit, which a 216-megapixel image exceeds.
        arguments = {"/usr/bin/tiff2pdf", "-z", "-m", "0", "-o", output, files[0].string()};
    } else {
        // Without the limit break, Pillow refuses images above about 179 megapixels as possible bombs.
        arguments = {"/usr/bin/img2pdf", "--engine=internal", "--pillow-limit-break", "-o", output};
        for (const fs::path& file : files) {
            arguments.push_back(file.string());
        }
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    for (auto _ : state) {
        state.counters["load_1m"] = loadAverage();
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the tool cannot be started");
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
            state.SkipWithError("the tool failed");
            return;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        setCounters(state, files.size(), wall, processorSeconds(usage), peak, 1);
    }
    fs::remove(art.output());
}
BENCHMARK_CAPTURE(referenceTool, img2pdf_engine_internal_jpeg, Format::jpeg)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(referenceTool, img2pdf_engine_internal_png, Format::png)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(referenceTool, tiff2pdf_z_tiff8, Format::tiff)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace vaskel
