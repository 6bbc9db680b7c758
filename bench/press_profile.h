// A CMYK press profile of the size and shape that printer vendors ship: version 2 with 16-bit
// lookup tables ('mft2') of 256-entry curves, grids of 11 points from CMYK and of 33 from Lab
// (17 for the saturation intent), a gamut table and the characterization data as text, about
// 1 MiB in all, as in ISO Coated v2 (300 %). Its colours are a crude press, enough for the engine
// to convert to and from it.
#pragma once

#include "icc_fixtures.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <lcms2.h>

namespace vaskel::bench {

namespace pressDetail {

// Lab for a mix of inks, each 0 to 1: every ink takes away light from its own third of the
// spectrum, black from all of it.
inline cmsCIELab labOfInks(double cyan, double magenta, double yellow, double black)
{
    const double red = (1 - cyan) * (1 - black);
    const double green = (1 - magenta) * (1 - black);
    const double blue = (1 - yellow) * (1 - black);
    return {100 * std::cbrt(0.2126 * red + 0.7152 * green + 0.0722 * blue), std::clamp(90 * (red - green), -128.0, 127.0),
            std::clamp(70 * (green - blue), -128.0, 127.0)};
}

// The tables' samplers. Samples are 16-bit, 65535 for 1, and Lab is in the encoding of version 2,
// which a version 2 profile's 16-bit tables hold.
inline cmsInt32Number fromInks(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    const cmsCIELab lab = labOfInks(in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0);
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

inline cmsInt32Number toInks(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    cmsCIELab lab;
    cmsLabEncoded2FloatV2(&lab, in);
    const double light = std::pow(lab.L / 100, 3);
    const double rgb[] = {light + lab.a / 130, light - lab.a / 300, light - lab.a / 300 - lab.b / 70};
    double inks[3];
    for (int channel = 0; channel < 3; ++channel) {
        inks[channel] = 1 - std::clamp(rgb[channel], 0.0, 1.0);
    }
    const double black = 0.6 * std::min({inks[0], inks[1], inks[2]});
    for (int channel = 0; channel < 3; ++channel) {
        out[channel] = cmsUInt16Number(std::lround((inks[channel] - black) / (1 - black) * 65535));
    }
    out[3] = cmsUInt16Number(std::lround(black * 65535));
    return 1;
}

inline cmsInt32Number inGamut(const cmsUInt16Number[], cmsUInt16Number out[], void*)
{
    out[0] = 0;
    return 1;
}

// Curves of 256 entries on every input and output, the lookup table between them.
inline void writeTable(cmsHPROFILE profile, cmsTagSignature signature, cmsUInt32Number inputs, cmsUInt32Number outputs,
                       cmsUInt32Number gridPoints, cmsSAMPLER16 sampler)
{
    std::vector<cmsUInt16Number> identity(256);
    for (std::size_t entry = 0; entry < identity.size(); ++entry) {
        identity[entry] = cmsUInt16Number(entry * 0x101);
    }
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(identity.size()), identity.data());
    const std::vector<cmsToneCurve*> curves(std::max(inputs, outputs), curve);
    cmsPipeline* table = cmsPipelineAlloc(nullptr, inputs, outputs);
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, gridPoints, inputs, outputs, nullptr);
    cmsStageSampleCLut16bit(grid, sampler, nullptr, 0);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, inputs, curves.data()));
    cmsPipelineInsertStage(table, cmsAT_END, grid);
    cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, outputs, curves.data()));
    cmsWriteTag(profile, signature, table);
    cmsPipelineFree(table);
    cmsFreeToneCurve(curve);
}

// The patches the press was measured with, one line each, as a characterization data set lists
// them.
inline std::string measurements()
{
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
                       "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    int sample = 0;
    for (int black = 0; black <= 100; black += 25) {
        for (int cyan = 0; cyan <= 100; cyan += 10) {
            for (int magenta = 0; magenta <= 100; magenta += 10) {
                for (int yellow = 0; yellow <= 100; yellow += 25) {
                    const cmsCIELab lab = labOfInks(cyan / 100.0, magenta / 100.0, yellow / 100.0, black / 100.0);
                    char line[96];
                    std::snprintf(line, sizeof line, "%d %d %d %d %d %.2f %.2f %.2f\n", ++sample, cyan, magenta,
                                  yellow, black, lab.L, lab.a, lab.b);
                    text += line;
                }
            }
        }
    }
    return text + "END_DATA\n";
}

} // namespace pressDetail

inline QByteArray pressProfile()
{
    using namespace pressDetail;
    cmsHPROFILE profile = testing::icc::cmykPrinterWithoutTables(2.1);
    for (const cmsTagSignature signature : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) {
        writeTable(profile, signature, 4, 3, 11, fromInks);
    }
    writeTable(profile, cmsSigBToA0Tag, 3, 4, 33, toInks);
    writeTable(profile, cmsSigBToA1Tag, 3, 4, 33, toInks);
    writeTable(profile, cmsSigBToA2Tag, 3, 4, 17, toInks);
    writeTable(profile, cmsSigGamutTag, 3, 1, 33, inGamut);
    cmsMLU* target = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(target, "en", "US", measurements().c_str());
    cmsWriteTag(profile, cmsSigCharTargetTag, target);
    cmsMLUfree(target);
    return testing::icc::saved(testing::icc::described(profile, L"Generated press, lut16, 1 MiB"));
}

} // namespace vaskel::bench
