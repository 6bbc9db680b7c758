// A single-page PDF in the plain shape the program's own writer produces (catalog 1, page tree 2,
// page 3, content stream 4; one classic cross-reference table), with switches that each change
// one detail. Offsets are computed, so a variant differs from the valid file only by its switch.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vaskel::testing {

enum class EntryFault { none, generationOne, offsetZero, offsetAtCrossReference };

struct MinimalPDF {
    std::string header = "%PDF-1.7";
    std::string mediaBox = "0 0 612 792";
    bool crlfCrossReference = false;
    // Written into the trailer after /Size and /Root, e.g. " /Prev 9".
    std::string extraTrailerKeys{};
    std::optional<std::uint64_t> sizeOverride{};
    // Unused object numbers after the others, each listed as a free "0000000000 65535 f" entry.
    std::uint64_t freeObjects = 0;
    // /Root names the last object number, free (one is added when freeObjects is 0).
    bool rootIsFree = false;
    bool streamOnPage = false;
    // A second page, object 5, in the page tree.
    bool secondPage = false;
    bool existingUserUnit = false;
    // "<</Type/Page/Parent ...>>": the page dictionary without spaces.
    bool compactPage = false;
    // Spaces between the page dictionary's "<<" and "/Type", pushing the words that make it the
    // page object further into its extent.
    std::size_t spacesBeforeType = 0;
    // Breaks the in-use entry of the content stream.
    EntryFault contentEntry = EntryFault::none;
    // startxref names the offset one byte into the "xref" keyword.
    bool noXrefAtOffset = false;

    // The header line and a binary comment line.
    std::string headerBytes() const { return header + "\n%\xE2\xE3\xCF\xD3\n"; }

    // The objects, cross-reference table and trailer, for a file in which they start at `start`.
    std::string bodyBytes(std::uint64_t start) const
    {
        const auto text = [](std::uint64_t value) {
            char digits[20];
            return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        };
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                         secondPage ? "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"
                                                    : "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         pageDictionary(), "<< /Length 15 >>\nstream\n0 0 m 99 99 l S\nendstream"};
        if (secondPage) {
            objects.push_back(pageDictionary());
        }
        std::string body;
        std::vector<std::uint64_t> offsets;
        for (std::size_t index = 0; index < objects.size(); ++index) {
            offsets.push_back(start + body.size());
            body += text(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
        }
        const std::uint64_t xref = start + body.size();
        const std::uint64_t freeCount = std::max<std::uint64_t>(freeObjects, rootIsFree ? 1 : 0);
        const std::uint64_t count = objects.size() + 1 + freeCount;
        const std::string lineEnd = crlfCrossReference ? "\r\n" : "\n";
        const auto entry = [&](std::uint64_t offset, const char* generationAndType) {
            const std::string digits = text(offset);
            return std::string(10 - digits.size(), '0') + digits + generationAndType +
                   (crlfCrossReference ? "\r\n" : " \n");
        };
        body += "xref" + lineEnd + "0 " + text(count) + lineEnd + entry(0, " 65535 f");
        for (std::size_t index = 0; index < offsets.size(); ++index) {
            const bool content = index == 3;
            const std::uint64_t offset = !content ? offsets[index]
                                         : contentEntry == EntryFault::offsetZero ? 0
                                         : contentEntry == EntryFault::offsetAtCrossReference ? xref
                                                                                               : offsets[index];
            body += entry(offset, content && contentEntry == EntryFault::generationOne ? " 00001 n" : " 00000 n");
        }
        const std::string freeEntry = entry(0, " 65535 f");
        for (std::uint64_t index = 0; index < freeCount; ++index) {
            body += freeEntry;
        }
        body += "trailer" + lineEnd + "<< /Size " + text(sizeOverride.value_or(count)) + " /Root " +
                text(rootIsFree ? count - 1 : 1) + " 0 R" + extraTrailerKeys + " >>" + lineEnd + "startxref" + lineEnd +
                text(xref + (noXrefAtOffset ? 1 : 0)) + lineEnd + "%%EOF" + lineEnd;
        return body;
    }

    std::string bytes() const
    {
        const std::string head = headerBytes();
        return head + bodyBytes(head.size());
    }

    // Writes a file of exactly `size` bytes: the header, a hole, and the body ending at `size`.
    void writeSparse(const std::filesystem::path& path, std::uint64_t size) const
    {
        // Offsets near the end of a file this large all have the same number of digits.
        const std::uint64_t start = size - bodyBytes(size / 2).size();
        const std::string body = bodyBytes(start);
        const std::string head = headerBytes();
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        EXPECT_EQ(::pwrite(file, head.data(), head.size(), 0), ssize_t(head.size()));
        EXPECT_EQ(::pwrite(file, body.data(), body.size(), off_t(start)), ssize_t(body.size()));
        EXPECT_EQ(::close(file), 0);
    }

private:
    std::string pageDictionary() const
    {
        if (compactPage) {
            return "<</Type/Page/Parent 2 0 R/MediaBox[" + mediaBox + "]/Contents 4 0 R>>";
        }
        return "<<" + std::string(spacesBeforeType + 1, ' ') + "/Type /Page " + (existingUserUnit ? "/UserUnit 2 " : "") +
               "/Parent 2 0 R /MediaBox [" + mediaBox + "] /Contents 4 0 R" +
               (streamOnPage ? " /Length 0 >>\nstream\n\nendstream" : " >>");
    }
};

} // namespace vaskel::testing
