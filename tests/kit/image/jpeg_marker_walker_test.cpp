/*
 * Walks hand-built byte strings with JpegMarkerWalker and records each segment's marker and
 * payload until next() gives nothing, then checks why and where the walk stopped. The cases show
 * the length field counting its own two bytes, so length 4 carries "JF". They also show endOffset
 * as the input size for endOfBytes, and otherwise as the offset of the byte the walk stopped on,
 * such as 13 for the DA of the start-of-scan marker that begins at 12.
 */
#include "kit/image/jpeg_marker_walker.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace vaskel {
namespace {

using End = JpegMarkerWalker::End;

TEST(JpegMarkerWalker, WalksSegmentsAndMarkersWithoutLengthToTheFirstStop)
{
    struct WalkCase {
        const char* name;
        QByteArray bytes;
        // Each segment as its marker and payload.
        std::vector<std::pair<int, QByteArray>> segments;
        // Why the walk stopped; endOffset records where.
        End end;
        std::uint64_t endOffset;
    };
    const WalkCase cases[] = {
        {"segments to the start of scan", QByteArray("\xFF\xD8\xFF\xE0\x00\x04JF\xFF\xDB\x00\x02\xFF\xDA\x00\x02", 16),
         {{0xE0, "JF"}, {0xDB, ""}}, End::startOfScan, 13},
        // What follows TEM or a restart marker is the next marker, never a length.
        {"markers without a length", QByteArray("\xFF\xD8\xFF\x01\xFF\xD7\xFF\xFE\x00\x03x\xFF\xD9", 13),
         {{0x01, ""}, {0xD7, ""}, {0xFE, "x"}}, End::endOfImage, 12},
        {"fill bytes before a marker", QByteArray("\xFF\xD8\xFF\xFF\xFF\xE1\x00\x03y", 9), {{0xE1, "y"}}, End::endOfBytes, 9},
        {"nothing after the start of image", QByteArray("\xFF\xD8", 2), {}, End::endOfBytes, 2},
        {"fewer bytes than a start of image", QByteArray("\xFF", 1), {}, End::endOfBytes, 1},
        {"a byte that is not FF", QByteArray("\xFF\xD8\xFF\x01\x00\xFF\xDA", 7), {{0x01, ""}}, End::damaged, 4},
        {"ends in fill bytes", QByteArray("\xFF\xD8\xFF\xFF", 4), {}, End::damaged, 4},
        {"ends inside a length", QByteArray("\xFF\xD8\xFF\xE0\x00", 5), {}, End::damaged, 3},
        {"length below 2", QByteArray("\xFF\xD8\xFF\xE0\x00\x01\xFF\xDA", 8), {}, End::damaged, 3},
        {"segment past the end", QByteArray("\xFF\xD8\xFF\xE0\x00\x05\xAA\xBB", 8), {}, End::damaged, 3},
    };
    for (const auto& [name, bytes, segments, end, endOffset] : cases) {
        SCOPED_TRACE(name);
        const ByteSource source(bytes);
        ByteSourceReader reader(source);
        JpegMarkerWalker walker(reader);
        std::vector<std::pair<int, QByteArray>> walked;
        // Each payload is copied into a QByteArray at once, so the walked list can be compared
        // with the expected pairs.
        while (const std::optional<JpegMarkerWalker::Segment> segment = walker.next()) {
            const std::span<const std::uint8_t> payload = walker.payload(*segment);
            walked.emplace_back(segment->marker, QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size())));
        }
        EXPECT_EQ(walked, segments);
        EXPECT_EQ(walker.end(), end);
        EXPECT_EQ(walker.endOffset(), endOffset);
        // Once stopped, a further call to next() still gives nothing.
        EXPECT_FALSE(walker.next());
    }
}

} // namespace
} // namespace vaskel
