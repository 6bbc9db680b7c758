// Replacing a file so that readers see either the old or the new content, never a mix or a
// truncated file, even across a crash or power loss.
#pragma once

#include <filesystem>
#include <string_view>

namespace vaskel {

// Writes bytes to a StagedFile for `path` and puts it in place of `path` (StagedFile::replaceTarget:
// the permission bits of the file replaced are kept, a new file gets 0666 less the process umask).
// On any failure nothing is left beside `path` and a std::filesystem::filesystem_error naming the
// path and the system's reason is thrown; `path` is left as it was, except when only the final
// flush of the folder fails, after the new content has taken its place.
void replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Gives `destination` the bytes of `source` by the same protocol as replaceFileAtomically. The
// source is opened once, without waiting (a FIFO or device is refused, not read), and must be a
// regular file; it is copied in blocks of bounded size, so a file of any size is never held in
// memory. On any failure a std::filesystem::filesystem_error names the source (when it cannot be
// opened or read, or is no regular file) or the destination (when it cannot be written); the
// destination keeps its bytes and no temporary file remains, except as for replaceFileAtomically
// when only the final flush of the folder fails.
void copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace vaskel
