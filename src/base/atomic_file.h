// Replacing a file so that readers see either the old or the new content, never a mix or a
// truncated file, even across a crash or power loss.
#pragma once

#include <filesystem>
#include <string_view>

namespace vaskel {

// Writes bytes to a new file beside `path` (same folder, hidden temporary name), flushes it to
// disk, gives it permissions 0644 less the process umask, renames it over `path` and flushes the
// folder. On any failure the temporary file is removed and a std::filesystem::filesystem_error
// naming the path and the system's reason is thrown; `path` is left as it was, except when only the
// final flush of the folder fails, after the new content has taken its place.
void replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Flushes the folder holding `file` (the current folder when `file` names none) to storage, so that
// a rename or creation of `file` that has already happened survives a crash or power loss. Throws
// std::filesystem::filesystem_error naming `file` when the folder cannot be opened or flushed.
void syncParentFolder(const std::filesystem::path& file);

} // namespace vaskel
