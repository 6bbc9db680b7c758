// The colour engine's contexts. Every profile the program opens, and every transform made from it,
// lives in a context made here: the engine's errors are recorded in that context alone, never
// passed to other threads or a log, and the engine is given no single block of memory above
// largestBlock, whatever sizes a damaged or forged profile declares.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include <lcms2.h>

namespace vaskel::ColorEngine {

// The engine copies a profile whole to open it, so the bound is the largest profile the program
// reads (64 MiB, embedded or chosen as output profile). That is far above what a sound profile's
// tables take (a 16-bit table of 33 grid points on 4 inputs with 3 outputs takes 7 MiB; a
// transform's own tables, well under 1 MiB), and far below the half gigabyte the engine otherwise
// allows itself for one table that a profile of a few hundred bytes declares.
inline constexpr std::size_t largestBlock = std::size_t(64) << 20;

struct ContextDeleter {
    void operator()(cmsContext context) const;
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;

// A new context with the memory bound and an error record of its own; null when memory runs out.
Context newContext();

// Whether the engine has reported an error in `context`, which newContext() made, since then.
bool errorRaised(cmsContext context);

// Closes a profile, then deletes the context of newContext() it was opened in, for a profile that
// owns its context.
struct ProfileCloser {
    void operator()(void* profile) const;
};

// The largest block the engine has asked for in any of these contexts since the previous call,
// refused requests included: what a profile made the engine try to take.
std::size_t takeLargestRequest();

} // namespace vaskel::ColorEngine
