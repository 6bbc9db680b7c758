// The files a test writes as its fixture and reads back as its result. A fixture that could not be
// written, or a result that is not there, stops the test with an error naming the file, rather than
// letting it go on to test something else.
#pragma once

#include "base/file_url.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vaskel::testing {

// Every byte of the regular file `file`. Throws std::runtime_error naming it when it is missing,
// is no regular file or cannot be read: a missing file is never taken for an empty one.
inline std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in;
    if (std::filesystem::is_regular_file(file)) {
        in.open(file, std::ios::binary);
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

// Replaces `file` with `bytes`, making the folders it lies in first. Throws std::runtime_error
// naming the file when it cannot be written.
inline void writeFile(const std::filesystem::path& file, QByteArrayView bytes)
{
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), bytes.size()).flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// Writes `bytes` as `name` in `folder` and returns the file's path.
inline std::filesystem::path saveFixture(const QTemporaryDir& folder, const QString& name, QByteArrayView bytes)
{
    const std::filesystem::path file = folder.filePath(name).toStdString();
    writeFile(file, bytes);
    return file;
}

// The file URL of the absolute path `file`.
inline FileURL urlOf(const std::filesystem::path& file)
{
    return FileURL::fromPath(file).value();
}

} // namespace vaskel::testing
