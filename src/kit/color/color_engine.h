// The colour engine's contexts. Every profile the program opens, and every transform made from it,
// lives in a context made here: the engine's errors are recorded in that context alone, never
// passed to other threads or a log, and the memory the engine holds in a context at any moment
// never exceeds the context's budget, whatever sizes a damaged or forged profile declares.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include <lcms2.h>

namespace vaskel::ColorEngine {

// What the engine may hold in a context besides what a profile's own bytes account for: a
// transform's tables (a 16-bit table of 17 grid points on 4 inputs with 4 outputs, the largest
// the engine makes for the program, takes 653 KiB) and the engine's bookkeeping.
inline constexpr std::size_t workingBudget = std::size_t(4) << 20;

// The budget of a context that opens a profile of `profileBytes` bytes: the working budget and
// eight times the profile. The engine copies the profile, widens an 8-bit table it reads to 16
// bits and copies a table twice more while it makes a transform from it, so a sound profile's
// tables never take more; a profile of a few hundred bytes gets a few MiB, whatever its tags
// declare.
std::size_t profileBudget(std::size_t profileBytes);

struct ContextDeleter {
    void operator()(cmsContext context) const;
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;

// A new context that holds at most `budget` bytes at once, with an error record of its own; null
// when memory runs out. A request that would take the context past its budget is refused, as the
// engine's own allocation failure.
Context newContext(std::size_t budget = workingBudget);

// Whether the engine has reported an error in `context`, which newContext() made, since then.
bool errorRaised(cmsContext context);

// Closes a profile, then deletes the context of newContext() it was opened in, for a profile that
// owns its context.
struct ProfileCloser {
    void operator()(void* profile) const;
};

// The most that any one of these contexts has held, or asked to hold, at once since the previous
// call, refused requests included: what a profile made the engine try to take.
std::size_t takeLargestFootprint();

} // namespace vaskel::ColorEngine
