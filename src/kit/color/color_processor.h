// The one strict gate for ICC profiles, shared by source-profile detection, output-profile
// inspection and the pixel conversion.
#pragma once

#include "kit/color/color_engine.h"
#include "kit/color/color_workflow.h"
#include "kit/color/source_color_profile.h"
#include "kit/raster.h"
#include "kit/vaskel_error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <lcms2.h>

namespace vaskel {

class WorkerPool;

// The colour model of a profile's colour space.
enum class IccColorModel : unsigned char { gray, rgb, cmyk, lab, xyz, deviceN };

// A profile that passed the gate. Owns its colour-engine handle together with the engine context
// the handle was opened in (ColorEngine); engine errors raised later in that context (building a
// transform) are absorbed there, never reported elsewhere. The handle was opened on the profile's
// engine copy (ICCReadTags): the engine can reach no tag but the ones the program reads.
struct ParsedICC {
    std::unique_ptr<void, ColorEngine::ProfileCloser> profile;
    IccColorModel colorModel = IccColorModel::rgb;
    int componentCount = 0;
    // The four characters of the header's profile/device class ("prtr", "mntr", ...).
    QString profileClass;
    // The description tag read for en-US (the best match the tag holds), even when empty; absent
    // when the profile has no description tag.
    std::optional<QString> description;
};

namespace ColorProcessor {

// Checks `data` as an ICC profile for use as an image's source profile (`output` false) or as the
// output profile of a conversion (`output` true), in this order: at least 132 bytes and the "acsp"
// signature (header message); a declared size of 132 up to the data's length, a readable class, a
// sound tag table whose tags the program reads are sound (ICCReadTags::engineCopy()), a profile
// the colour engine opens from that copy within its memory budget (ColorEngine::profileBudget()),
// a header whose connection space is XYZ or Lab (for a device link any known colour space) and
// whose rendering intent is 0 to 3, every tag the program reads readable by the engine without an
// error, and a known colour space (validation message); then the class and colour model allowed
// for the use (source: scnr, mntr, prtr or spac with gray, RGB or CMYK; output: prtr, mntr or spac
// with RGB or CMYK; use message); then the colour engine makes, with each rendering intent, a
// transform from a source profile or into an output profile (validation message), so that a
// profile describing no colours counts as no profile. That last verdict is made once for the same
// bytes and use as long as ProfileVerdicts::program() keeps it, however many threads ask at once;
// every check before it is made on every call. Throws VaskelError with the message in the current
// language.
ParsedICC parseICC(const QByteArray& data, bool output);

// The raster colour model whose samples a profile of this colour model describes; nothing for
// Lab, XYZ and DeviceN.
std::optional<RasterColorModel> rasterModel(IccColorModel model);

// "The source ICC does not match the decoded image color space. …" in the current language: a
// profile that does not describe the pixels it is given is never applied to them.
VaskelError profileMismatchError();

// The image to draw for `image` under `workflow`. Driver-managed: `image` itself, sharing its
// pixels, whatever else is given. App-managed, checked in this order, each failure a VaskelError
// in the current language: the driver confirmation is recorded; the source declares a profile;
// an output profile is given; parseICC of the source, then of the output (its error unchanged);
// `image` is tagged with exactly the source profile's bytes in its colour model; 8 or 16 bits per
// component; no 16-bit CMYK; the colour engine builds a transform from the source profile to the
// output profile with the workflow's intent (no black-point compensation); the result's sizes fit
// signed 64-bit arithmetic, hold at least one pixel and give rows of at most 4 GiB (overflow
// message). Then a new raster: same size, 8 or 16 bits as `image`, the output profile's model
// without alpha, tagged with the output ICC bytes; pixels with alpha are first composited over
// the paper (white for gray and RGB, no ink for CMYK). Memory runs out: the allocation message.
// Never a partial result; `image` is only read; besides the result, at most 256 rows of
// temporary pixels. Throws std::invalid_argument when `image.pixels` holds fewer bytes than its
// size says.
Raster apply(const Raster& image, const SourceColorProfile& sourceProfile, const ColorWorkflow& workflow,
             const std::optional<QByteArray>& outputICC);

// What convertPixels does with the alpha of an image that has one.
enum class AlphaTreatment : unsigned char {
    // Composited over the paper (white for gray and RGB, no ink for CMYK) before conversion; the
    // result has no alpha.
    flattenOntoPaper,
    // The straight colour is converted and the result carries the alpha, premultiplied, at its
    // own depth.
    keepPremultiplied,
};

// The conversion under apply() and every other pixel conversion of the program, which only make
// the checks and choose the profiles: the pixels of `image` converted by one colour-engine
// transform through `profiles` in order (a source and an output profile, or a single device
// link; the transform is made in the first one's engine context) with `intent` and no
// black-point compensation, into a new untagged raster of the same size, in `outputModel` (the
// last profile's) with `outputBitsPerComponent` (8 or 16) bits. The image's model must be the
// first profile's. Throws VaskelError when the engine builds no transform, when the sizes
// overflow (as apply()) and when memory runs out (the allocation message); std::invalid_argument
// without profiles, for a depth other than 8 or 16, or for pixels shorter than the image's size.
// Besides the result, at most 256 rows of temporary pixels; `image` is only read.
Raster convertPixels(const Raster& image, std::span<void* const> profiles, RasterColorModel outputModel,
                     int outputBitsPerComponent, cmsUInt32Number intent, AlphaTreatment alphaTreatment);

// The conversion of convertPixels() made once for one pixel layout (the colour model, depth and
// alpha of `layout`; its size and pixels are not looked at) and then applied to any number of
// images of that layout, with the results convertPixels() gives them: making the colour engine's
// transform can cost more than converting a preview. Throws as convertPixels() does when the
// transform cannot be made. The profiles, and the engine contexts they were opened in, must
// outlive it. convert() is safe to call from several threads at once.
class PixelConversion {
public:
    PixelConversion(const Raster& layout, std::span<void* const> profiles, RasterColorModel outputModel,
                    int outputBitsPerComponent, cmsUInt32Number intent, AlphaTreatment alphaTreatment);

    // `image` converted as convertPixels() converts it; std::invalid_argument for an image of
    // another layout.
    Raster convert(const Raster& image) const;

private:
    std::uint8_t bitsPerComponent_;
    RasterColorModel model_;
    RasterAlpha alpha_;
    RasterColorModel outputModel_;
    int outputBitsPerComponent_;
    bool keepAlpha_;
    std::shared_ptr<void> transform_;
};

// Tables of every 8-bit pixel's conversion, made by BandConverter::buildLookupTable() and kept for
// the converters of other images with the same conversion (the same source and output profile
// bytes, intent and pixel layouts), so that a render makes and holds each table once. Safe to use
// from several threads at once.
class LookupTables {
public:
    LookupTables();
    ~LookupTables();
    LookupTables(const LookupTables&) = delete;
    LookupTables& operator=(const LookupTables&) = delete;

private:
    friend class BandConverter;
    struct State;
    std::unique_ptr<State> state_;
};

// The conversion of one image, prepared once and then applied to its rows band by band, on as
// many threads at once as the caller likes: one colour-engine transform shared by all.
class BandConverter {
public:
    struct Engine;

    explicit BandConverter(std::unique_ptr<Engine> engine);
    ~BandConverter();
    BandConverter(const BandConverter&) = delete;
    BandConverter& operator=(const BandConverter&) = delete;

    // The image the conversion makes, without pixels: for apply(), size and depth of the source,
    // the output profile's model without alpha, tagged with the output ICC bytes.
    const Raster& output() const;
    // Bytes of one source row, in the layout of the image the converter was prepared for.
    std::size_t sourceRowBytes() const;

    // Converts `rows` packed source rows at `source` into packed output rows at `destination`,
    // treating alpha as the conversion says. Safe to call from several threads at once.
    void convert(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows) const;
    // All of `image` (of the prepared layout) in bands of 256 rows, into a new raster: the
    // allocation message when memory runs out, std::invalid_argument for pixels shorter than the
    // image's size.
    Raster convertAll(const Raster& image) const;

    // For 8-bit gray or RGB sources converted to 8 bits without alpha: evaluates the transform once
    // for every possible source pixel (2^24 for RGB, 64 MiB) on the pool's workers, after which
    // convert() looks pixels up instead of computing them, with exactly the transform's results.
    // Other conversions are left as they are. Call before the converter is shared between threads.
    // With `tables`, the table of a converter of prepare() for the same conversion is taken from
    // there (waiting while another thread makes it), and one made here is kept there.
    void buildLookupTable(WorkerPool& pool, LookupTables* tables = nullptr);
    bool hasLookupTable() const { return lookup_ != nullptr; }

private:
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<const std::vector<std::uint32_t>> lookup_;
};

// The checks of apply(), in the same order with the same messages, for an image of `image`'s
// layout (its pixels are not looked at), and the converter that apply() would use; null in
// driver-managed mode, where the image is drawn as decoded.
std::unique_ptr<BandConverter> prepare(const Raster& image, const SourceColorProfile& sourceProfile,
                                       const ColorWorkflow& workflow, const std::optional<QByteArray>& outputICC);

} // namespace ColorProcessor

} // namespace vaskel
