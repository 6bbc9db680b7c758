/*
 * Tests FileURL. fromPath writes a URL from an absolute path, fromString parses URL text, and
 * fromStoredText keeps any text. Written URLs percent-encode every byte except unreserved ASCII
 * and slash, in upper-case hex. Parsed URLs keep their text unchanged and yield a local path only
 * for an empty or localhost host, an absolute path and no encoded NUL. Equality compares the text,
 * so two URLs for one file can differ.
 */
#include "base/file_url.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <string>
#include <string_view>

using vaskel::FileURL;
using namespace Qt::StringLiterals;

namespace {

// A path with non-ASCII characters and spaces; chineseURL is the text fromPath is expected to
// write for it, one %XX per UTF-8 byte.
constexpr std::string_view chinesePath = "/Users/a/画 作 1.jpg";
constexpr std::string_view chineseURL = "file:///Users/a/%E7%94%BB%20%E4%BD%9C%201.jpg";

// Accepts only upper-case hex digits, so lower-case escapes from fromPath would fail the check.
bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

TEST(FileURLWriting, EncodesEverythingButUnreservedCharactersAndSlash)
{
    struct Case { std::string_view path; std::string_view url; };
    for (auto [path, url] : {
             Case{chinesePath, chineseURL},
             {"/", "file:///"},
             {"/AZaz09-._~/x", "file:///AZaz09-._~/x"},
             {"/a?b#c%d", "file:///a%3Fb%23c%25d"},
             {"/a+b;c=d@e:f,g", "file:///a%2Bb%3Bc%3Dd%40e%3Af%2Cg"},
             {"/x\xff\x7f\x01", "file:///x%FF%7F%01"},
         }) {
        // fromPath returns an empty optional when it refuses the path. Comparing the parsed text
        // with made checks that writing and reading agree for each case.
        const auto made = FileURL::fromPath(std::filesystem::path(path));
        ASSERT_TRUE(made) << path;
        EXPECT_EQ(made->string(), url);
        EXPECT_EQ(FileURL::fromString(url), made) << url;
    }
}

TEST(FileURLWriting, EveryByteRoundTripsThroughText)
{
    std::string path = "/";
    // Starts at 1 because a NUL in a path is refused.
    for (int byte = 1; byte < 256; ++byte) {
        path += static_cast<char>(byte);
    }
    const auto made = FileURL::fromPath(path);
    ASSERT_TRUE(made);
    const std::string& text = made->string();
    // Each % must have two characters after it inside the text, and both must be upper-case hex.
    for (std::size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
        ASSERT_LE(i + 2, text.size() - 1);
        EXPECT_TRUE(isUpperHex(text[i + 1]) && isUpperHex(text[i + 2])) << text.substr(i, 3);
    }
    const auto read = FileURL::fromString(text);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isLocalFile());
    EXPECT_EQ(read->path().native(), path);
}

TEST(FileURLWriting, DirectoryURLEndsInOneSlash)
{
    struct Case { std::string_view path; std::string_view url; };
    for (auto [path, url] : {
             Case{"/a/b", "file:///a/b/"},
             {"/a/b/", "file:///a/b/"},
             {"/", "file:///"},
         }) {
        const auto made = FileURL::fromPath(std::filesystem::path(path), true);
        ASSERT_TRUE(made) << path;
        EXPECT_EQ(made->string(), url);
    }
}

TEST(FileURLWriting, RefusesRelativePathAndNul)
{
    // The explicit length 4 keeps the embedded NUL, which a C string literal would cut off.
    const std::string_view refused[] = {"", "a/b.jpg", "./b.jpg", "../b.jpg", std::string_view("/a\0b", 4)};
    for (std::string_view path : refused) {
        EXPECT_FALSE(FileURL::fromPath(std::filesystem::path(path))) << path;
        EXPECT_FALSE(FileURL::fromPath(std::filesystem::path(path), true)) << path;
    }
}

TEST(FileURLReading, RefusesTextThatIsNoURL)
{
    // Refused: a missing or malformed scheme, spaces, tabs, newlines, DEL, and percent escapes
    // that are short, non-hex or signed.
    for (std::string_view text : {
             "",
             "/Users/a/b.jpg",
             ":///a",
             "1file:///a",
             "fi le:///a",
             "file:///a b.jpg",
             "file:///a\tb.jpg",
             "file:///a\nb.jpg",
             "file:///a\x7f.jpg",
             "file:///a%4",
             "file:///a%4/b.jpg",
             "file:///a%G1.jpg",
             "file:///a%",
             "file:///a%-1.jpg",
             "file:///a%+1.jpg",
         }) {
        EXPECT_FALSE(FileURL::fromString(text)) << text;
    }
}

TEST(FileURLReading, OnlyLocalHostAbsoluteNulFreePathsAreLocalFiles)
{
    struct Case { std::string_view text; bool local; std::string_view path; };
    // The scheme and localhost match in any case. Query and fragment stay out of the path, and %3F
    // decodes to "?". Lower-case hex is accepted when reading. Other hosts, user info, ports,
    // encoded NULs, relative paths and other schemes still parse but are not local files and have
    // an empty path.
    for (auto [text, local, path] : {
             Case{chineseURL, true, chinesePath},
             {"file:///a/b.jpg", true, "/a/b.jpg"},
             {"FILE:///a/b.jpg", true, "/a/b.jpg"},
             {"file://localhost/a/b.jpg", true, "/a/b.jpg"},
             {"file://LocalHost/a/b.jpg", true, "/a/b.jpg"},
             {"file:/a/b.jpg", true, "/a/b.jpg"},
             {"file:///", true, "/"},
             {"file:///a/folder/", true, "/a/folder/"},
             {"file:///a/b%3F.jpg?v=1#top", true, "/a/b?.jpg"},
             {"file:///a/%E7%94%bb.jpg", true, "/a/画.jpg"},
             {"file://server/a/b.jpg", false, ""},
             {"file://localhost.example/a/b.jpg", false, ""},
             {"file://user@localhost/a/b.jpg", false, ""},
             {"file://localhost:80/a/b.jpg", false, ""},
             {"file:///a/b.jpg%00.png", false, ""},
             {"file:///a/%00", false, ""},
             {"file:a/b.jpg", false, ""},
             {"file://", false, ""},
             {"file://localhost", false, ""},
             {"https://x/y.jpg", false, ""},
             {"filex:///a/b.jpg", false, ""},
         }) {
        const auto url = FileURL::fromString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->string(), text);
        EXPECT_EQ(url->isLocalFile(), local) << text;
        EXPECT_EQ(url->path().native(), path) << text;
    }
}

TEST(FileURLReading, LastPathComponentIsDecodedWithoutTrailingSlash)
{
    struct Case { std::string_view text; QString component; };
    // lastPathComponent decodes escapes, skips a trailing slash and ignores query and fragment
    // even when they contain slashes. It also works for remote hosts and other schemes, and gives
    // a null QString when there is no component.
    for (const auto& [text, component] : {
             Case{chineseURL, u"画 作 1.jpg"_s},
             {"file:///a/folder/", u"folder"_s},
             {"file:///a/b.jpg?x=1/2#c/d", u"b.jpg"_s},
             {"file://server/share/p.icc", u"p.icc"_s},
             {"https://x/y.jpg", u"y.jpg"_s},
             {"file:///", QString()},
             {"file://server", QString()},
         }) {
        const auto url = FileURL::fromString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->lastPathComponent(), component) << text;
    }
}

// Records keep whatever reference they hold; only what fromString accepts can name a file.
TEST(FileURLReading, StoredTextThatIsNoURLIsKeptAndNamesNoFile)
{
    struct Case { std::string_view text; QString component; };
    // For text that fromString refuses, the last component is returned undecoded, as the invalid
    // escapes show, and empty text gives a null QString.
    for (const auto& [text, component] : {
             Case{"/art/a.jpg", u"a.jpg"_s},
             {"file:///art/a b.jpg", u"a b.jpg"_s},
             {"file:///art/a%ZZ.jpg", u"a%ZZ.jpg"_s},
             {"file:///art/%E7%94%BB%", u"%E7%94%BB%"_s},
             {"", QString()},
         }) {
        const FileURL url = FileURL::fromStoredText(text);
        EXPECT_FALSE(FileURL::fromString(text)) << text;
        EXPECT_EQ(url.string(), text);
        EXPECT_FALSE(url.isLocalFile()) << text;
        EXPECT_EQ(url.path(), std::filesystem::path()) << text;
        EXPECT_EQ(url.lastPathComponent(), component) << text;
    }
    // Stored text that is a valid URL gives the same object as fromString, with the decoded path.
    EXPECT_EQ(FileURL::fromStoredText(chineseURL), FileURL::fromString(chineseURL));
    EXPECT_EQ(FileURL::fromStoredText(chineseURL).path().native(), chinesePath);
}

TEST(FileURL, EqualityComparesTextNotFile)
{
    // Three spellings of the same file: no host, localhost, and "~" written as %7E.
    const auto plain = FileURL::fromString("file:///a/~.jpg");
    const auto withHost = FileURL::fromString("file://localhost/a/~.jpg");
    const auto escaped = FileURL::fromString("file:///a/%7E.jpg");
    ASSERT_TRUE(plain && withHost && escaped);
    EXPECT_EQ(plain->path(), withHost->path());
    EXPECT_EQ(plain->path(), escaped->path());
    EXPECT_NE(*plain, *withHost);
    EXPECT_NE(*plain, *escaped);
    // fromPath writes no host and leaves "~" unescaped, so it equals the plain spelling only.
    EXPECT_EQ(FileURL::fromPath("/a/~.jpg"), plain);
}
