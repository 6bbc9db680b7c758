// Advisory locks on files whose names others may remove or replace: a lock taken on an open file
// guards a name only while that name is still the file's, which sameFile() tells.
#pragma once

#include <sys/stat.h>

namespace vaskel {

// flock(`descriptor`, `operation`), tried again when a signal interrupts it; its result otherwise,
// with errno set as flock() left it.
int lockFile(int descriptor, int operation);

// Whether `a` and `b` describe one file: the same device and inode.
bool sameFile(const struct stat& a, const struct stat& b);

} // namespace vaskel
