// How a file system's refusal for want of room is recognised, for the places that tell the
// operator about a full disk in words of their own or keep it from being read as another cause.
#pragma once

#include <system_error>

namespace vaskel {

// Whether `error`, as the system reported it for a file, says that the file system has no room
// for what was asked: no free block or no free inode left (ENOSPC; a disk whose inodes ran out
// may still show almost all of its space free), or this user's quota on it used up (EDQUOT).
bool meansFullDisk(const std::error_code& error);

} // namespace vaskel
