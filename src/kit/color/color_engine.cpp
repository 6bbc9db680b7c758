/*
 * Caps the memory the Little CMS colour engine may hold in each context by installing a
 * memory-handler plugin, and records engine errors per context. Each context from newContext owns
 * a ContextState with its budget, the bytes it now holds and an error flag. Every block carries a
 * header naming its size and the state it was charged to, so frees and reallocs settle against the
 * right budget. A process-wide atomic keeps the largest amount any context asked to hold, which
 * takeLargestFootprint reads and resets.
 */
#include "kit/color/color_engine.h"

#include <atomic>
#include <cstdlib>
#include <limits>

#include <lcms2_plugin.h>

namespace vaskel::ColorEngine {
namespace {

// Shared by every context and thread; takeLargestFootprint resets it to zero.
std::atomic<std::size_t> largestFootprint{0};

struct ContextState {
    explicit ContextState(std::size_t budget) : budget(budget) {}

    const std::size_t budget;
    std::atomic<std::size_t> held{0};
    std::atomic<bool> raised{false};
};

ContextState* stateOf(cmsContext context)
{
    return static_cast<ContextState*>(cmsGetContextUserData(context));
}

void recordError(cmsContext context, cmsUInt32Number, const char*)
{
    stateOf(context)->raised = true;
}

void noteFootprint(std::size_t bytes)
{
    std::size_t seen = largestFootprint.load();
    // On failure compare_exchange_weak reloads `seen`, so the loop stops once the stored value is
    // at least `bytes`.
    while (bytes > seen && !largestFootprint.compare_exchange_weak(seen, bytes)) {
    }
}

// Each block starts with the size it was granted and the context it was charged to: the engine
// may free a block through another context than the one it was taken in.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
    ContextState* charged;
};

// Takes `grown` more bytes for `state` (the engine's bootstrap blocks have none), or nothing
// when that would pass its budget.
bool charge(ContextState* state, std::size_t grown)
{
    if (!state) {
        return true;
    }
    // Adding before checking means two concurrent charges cannot both pass under the budget.
    // Refused amounts are still recorded: with a 4 MiB budget, 100 bytes below it and 200
    // requested, held goes 100 over, the footprint notes it, and the charge is undone.
    const std::size_t held = state->held.fetch_add(grown) + grown;
    noteFootprint(held);
    if (held > state->budget) {
        state->held -= grown;
        return false;
    }
    return true;
}

void discharge(ContextState* state, std::size_t bytes)
{
    if (state) {
        state->held -= bytes;
    }
}

void* headed(void* block, std::size_t size, ContextState* state)
{
    if (!block) {
        return nullptr;
    }
    *static_cast<BlockHeader*>(block) = {size, state};
    return static_cast<BlockHeader*>(block) + 1;
}

BlockHeader* headerOf(void* block)
{
    return static_cast<BlockHeader*>(block) - 1;
}

// The engine's other allocations (zeroed blocks, arrays, copies) all come through these.
void* boundedMalloc(cmsContext context, cmsUInt32Number size)
{
    ContextState* const state = stateOf(context);
    if (!charge(state, size)) {
        return nullptr;
    }
    // The header sits in front of the returned pointer, and its max_align_t alignment keeps the
    // caller's bytes aligned.
    void* const block = headed(std::malloc(sizeof(BlockHeader) + size), size, state);
    if (!block) {
        discharge(state, size);
    }
    return block;
}

void boundedFree(cmsContext, void* block)
{
    if (block) {
        const BlockHeader* const header = headerOf(block);
        discharge(header->charged, header->size);
        std::free(headerOf(block));
    }
}

void* boundedRealloc(cmsContext context, void* block, cmsUInt32Number size)
{
    if (!block) {
        return boundedMalloc(context, size);
    }
    // The header is copied first because realloc may release the old block.
    const BlockHeader header = *headerOf(block);
    // Only growth is charged in advance; a shrink is discharged after realloc succeeds.
    if (size > header.size && !charge(header.charged, size - header.size)) {
        return nullptr;
    }
    void* const moved = headed(std::realloc(headerOf(block), sizeof(BlockHeader) + size), size, header.charged);
    if (!moved) {
        // A failed realloc leaves the old block in place, so only the advance charge is returned.
        discharge(header.charged, size > header.size ? size - header.size : 0);
    } else if (size < header.size) {
        discharge(header.charged, header.size - size);
    }
    return moved;
}

cmsPluginMemHandler memoryBound{
    .base = {cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
    .MallocPtr = boundedMalloc,
    .FreePtr = boundedFree,
    .ReallocPtr = boundedRealloc,
    .MallocZeroPtr = nullptr,
    .CallocPtr = nullptr,
    .DupPtr = nullptr,
};

} // namespace

std::size_t profileBudget(std::size_t profileBytes)
{
    constexpr std::size_t copies = 8;
    // Guards against overflow; an oversized profile gets an unlimited budget.
    if (profileBytes > (std::numeric_limits<std::size_t>::max() - workingBudget) / copies) {
        return std::numeric_limits<std::size_t>::max();
    }
    return workingBudget + copies * profileBytes;
}

void ContextDeleter::operator()(cmsContext context) const
{
    // The state is fetched before deletion because the context's user data goes with it.
    ContextState* const state = stateOf(context);
    cmsDeleteContext(context);
    delete state;
}

Context newContext(std::size_t budget)
{
    auto state = std::make_unique<ContextState>(budget);
    // Until the context exists, the unique_ptr still owns the state and frees it on failure.
    Context context(cmsCreateContext(&memoryBound, state.get()));
    if (!context) {
        return context;
    }
    state.release();
    cmsSetLogErrorHandlerTHR(context.get(), recordError);
    return context;
}

bool errorRaised(cmsContext context)
{
    return stateOf(context)->raised;
}

void ProfileCloser::operator()(void* profile) const
{
    // Wrapping the profile's context means the deleter runs at scope end, after the profile is
    // closed.
    const Context context(cmsGetProfileContextID(profile));
    cmsCloseProfile(profile);
}

std::size_t takeLargestFootprint()
{
    return largestFootprint.exchange(0);
}

} // namespace vaskel::ColorEngine
