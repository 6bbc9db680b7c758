/*
 * Tests ICCReadTags::engineCopy, which takes a profile's bytes and the size the profile declares,
 * and returns either a copy for the colour engine or nothing. The first test shows that the copy
 * keeps only the table entries of tags the program reads, in their order and at the front of the
 * table. It also shows that the header, the old bytes after the kept entries and all tag data stay
 * as they were, so the copy is the same size. The second test lists damaged profiles that are
 * refused, whether the damage is in a tag that is read or in one that is not.
 */
#include "kit/color/icc_read_tags.h"

#include "icc_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vaskel {
namespace {

namespace icc = testing::icc;
using testing::number;

// Passes the size declared in the profile's first four bytes, so the copy is judged against that
// size and not against the array's length.
std::optional<QByteArray> engineCopy(const QByteArray& profile)
{
    return ICCReadTags::engineCopy(profile, icc::read32(profile, 0));
}

std::vector<QByteArray> tagSignatures(const QByteArray& profile)
{
    std::vector<QByteArray> signatures;
    // Entries are 12 bytes long and start at 132, after the count at 128, with the signature in
    // each entry's first 4 bytes; a count of 10 reads entries 132 to 240 and stops at 252.
    for (qsizetype entry = 132; entry < 132 + qsizetype(icc::read32(profile, 128)) * 12; entry += 12) {
        signatures.push_back(profile.mid(entry, 4));
    }
    return signatures;
}

TEST(ICCReadTags, TheEngineCopyListsOnlyTheTagsTheProgramReadsAndKeepsEveryOtherByte)
{
    const QByteArray profile = icc::withTags(icc::srgbDisplay(), {{"meta", icc::wrappingDictionary(64)},
                                                                  {"cicp", QByteArray("cicp") + number(0, 4) + number(0x010D0001, 4)},
                                                                  {"Zprv", QByteArray("zzzz")},
                                                                  {"kTRC", QByteArray("curv") + number(0, 8)}});
    const std::vector<QByteArray> all = tagSignatures(profile);
    // Each must appear once, so that filtering removes exactly one entry for it and the comparison
    // below cannot pass vacuously.
    ASSERT_EQ(std::count(all.begin(), all.end(), "meta"), 1);
    ASSERT_EQ(std::count(all.begin(), all.end(), "cprt"), 1);

    const std::optional<QByteArray> copy = engineCopy(profile);
    ASSERT_TRUE(copy);
    std::vector<QByteArray> read;
    std::copy_if(all.begin(), all.end(), std::back_inserter(read), [](const QByteArray& signature) {
        return signature != "meta" && signature != "cicp" && signature != "Zprv" && signature != "cprt" && signature != "chrm"
            && signature != "dmnd" && signature != "dmdd";
    });
    EXPECT_EQ(tagSignatures(*copy), read);
    EXPECT_EQ(copy->size(), profile.size());
    EXPECT_EQ(copy->left(128), profile.left(128));
    const qsizetype dataStart = 132 + qsizetype(all.size()) * 12;
    EXPECT_EQ(copy->mid(dataStart), profile.mid(dataStart));
    const qsizetype readTableEnd = 132 + qsizetype(read.size()) * 12;
    // Between the end of the shortened table and the end of the original one, the old entries'
    // bytes remain; only the count and the front of the table differ from the profile.
    EXPECT_EQ(copy->mid(readTableEnd, dataStart - readTableEnd), profile.mid(readTableEnd, dataStart - readTableEnd));
}

TEST(ICCReadTags, AProfileIsRefusedForTheTableTheTagsPlacesOrATagItReads)
{
    const QByteArray srgb = icc::srgbDisplay();
    const auto size = std::uint32_t(srgb.size());
    // The offsets returned here point at table entries, whose offset field is at +4 and size field
    // at +8.
    const qsizetype copyright = icc::tagEntry(srgb, "cprt");
    const qsizetype whitePoint = icc::tagEntry(srgb, "wtpt");
    const QByteArray curve = QByteArray("curv") + number(0, 8);
    struct Case { const char* damage; QByteArray profile; };
    // In the wrapping case 0xFFFFFFF0 plus 0x20 is 0x10 in 32 bits, so an end computed in 32 bits
    // would look small and in range.
    const Case cases[] = {
        {"101 tags", icc::with32(srgb, 128, 101)},
        {"tag table past the declared size", icc::with32(srgb, 128, (size - 132) / 12 + 1)},
        {"a tag not read ending past the declared size", icc::with32(srgb, copyright + 8, size)},
        {"a tag not read whose end wraps 32 bits", icc::with32(icc::with32(srgb, copyright + 4, 0xFFFFFFF0), copyright + 8, 0x20)},
        {"white point of a curve's type", icc::withTags(srgb, {{"wtpt", curve}})},
        {"gray curve of the mislabelled curve type", icc::withTags(srgb, {{"kTRC", icc::with32(curve, 0, 0x9478EE00)}})},
        {"white point cut", icc::with32(srgb, whitePoint + 8, 19)},
        {"description of an unknown type", icc::withCorruptTagType(srgb, "desc")},
        {"red curve over the tag count and table", icc::curveOverTheTagTable()},
    };
    for (const auto& [damage, profile] : cases) {
        EXPECT_EQ(engineCopy(profile), std::nullopt) << damage;
    }
    // The mislabelled curve type that is refused for kTRC is accepted for rTRC.
    EXPECT_TRUE(engineCopy(icc::withTags(srgb, {{"rTRC", icc::with32(curve, 0, 0x9478EE00)}})));
    // The copy leaves the header as it is: a tag in its last bytes, ending where the tag count
    // starts, is read from the bytes that were checked.
    const QByteArray whiteInHeader = icc::withText(srgb, 108, QByteArray("XYZ ") + testing::number(0, 4) + srgb.mid(
        qsizetype(icc::read32(srgb, whitePoint + 4)) + 8, 12));
    // The white-point entry now points at 108 with size 20, so it ends exactly at 128.
    EXPECT_TRUE(engineCopy(icc::with32(icc::with32(whiteInHeader, whitePoint + 4, 108), whitePoint + 8, 20)));
}

} // namespace
} // namespace vaskel
