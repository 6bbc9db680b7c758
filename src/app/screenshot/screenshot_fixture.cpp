#include "screenshot_fixture.h"

#include "app/model/roll_workspace_file.h"
#include "base/uuid_text.h"
#include "kit/image/image_metadata.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

namespace vaskel {

namespace {

void writeNothing(const std::filesystem::path&) {}

// A diagonal gradient of `width` × `height` pixels saved as a PNG that states `ppi`, measured the
// way an import measures it.
ImageMetadata writeImage(const std::filesystem::path& file, int width, int height, const QColor& from, const QColor& to,
                         double ppi)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    const int dotsPerMetre = qRound(ppi / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return ImageMetadata::load(*FileURL::fromPath(file));
}

RollArtwork artworkOf(const ImageMetadata& image, double widthInches, std::int64_t quarterTurns)
{
    return RollArtwork::make(QUuid::createUuid(), image.url, std::nullopt, image.pixelWidth, image.pixelHeight,
                             image.originalWidthInches, image.originalHeightInches, widthInches, 0, 0, quarterTurns);
}

// Three generated artworks packed on a 60-inch roll, the last one turned a quarter, the first
// selected, with the sizing notes an import records.
void writeThreeArtworks(const std::filesystem::path& workspace)
{
    const std::filesystem::path images = workspace / "artworks";
    std::filesystem::create_directories(images);
    const ImageMetadata harbour = writeImage(images / "Harbour at dusk.png", 900, 600, QColor(0x1d, 0x3b, 0x5a),
                                             QColor(0xe0, 0x8a, 0x4c), 30);
    const ImageMetadata portrait = writeImage(images / "Portrait study.png", 480, 600, QColor(0x5a, 0x2d, 0x4e),
                                              QColor(0xd8, 0xc3, 0x9c), 24);
    const ImageMetadata field = writeImage(images / "Long field.png", 800, 400, QColor(0x2f, 0x5d, 0x2a),
                                           QColor(0xe6, 0xd4, 0x5a), 20);

    RollWorkspaceFile record;
    const std::array artworks{artworkOf(harbour, 24, 0), artworkOf(portrait, 16, 0), artworkOf(field, 10, 1)};
    const std::array notes{harbour.physicalSizeSource, portrait.physicalSizeSource, field.physicalSizeSource};
    for (std::size_t index = 0; index < artworks.size(); ++index) {
        record.layout.append(artworks[index], 0);
        record.sizingDescriptions[QString::fromStdString(uuidText(artworks[index].id))] = notes[index];
    }
    record.selection = artworks[0].id;
    record.write(workspace / RollWorkspaceFile::autosaveFileName);
}

// An autosave that is not JSON: the program starts with an empty roll, the autosave off and the
// decoder's description in the alert.
void writeUnreadableAutosave(const std::filesystem::path& workspace)
{
    std::ofstream(workspace / RollWorkspaceFile::autosaveFileName, std::ios::binary) << "{\"version\": 1, \"layout\": {\"items\": [";
}

constexpr std::array fixtures{
    ScreenshotFixture{"empty", "a first start: no layout, no stores, no queues", writeNothing},
    ScreenshotFixture{"three-artworks", "three artworks on a 60-inch roll, one turned a quarter", writeThreeArtworks},
    ScreenshotFixture{"unreadable-autosave", "an autosaved layout that is not JSON", writeUnreadableAutosave},
};

} // namespace

std::span<const ScreenshotFixture> ScreenshotFixture::all()
{
    return fixtures;
}

const ScreenshotFixture* ScreenshotFixture::named(std::string_view name)
{
    const auto found = std::ranges::find(fixtures, name, &ScreenshotFixture::name);
    return found == fixtures.end() ? nullptr : &*found;
}

} // namespace vaskel
