#include "kit/color/color_engine.h"

#include <atomic>
#include <cstdlib>

#include <lcms2_plugin.h>

namespace vaskel::ColorEngine {
namespace {

std::atomic<std::size_t> largestRequest{0};

struct EngineErrors {
    std::atomic<bool> raised{false};
};

void recordError(cmsContext context, cmsUInt32Number, const char*)
{
    static_cast<EngineErrors*>(cmsGetContextUserData(context))->raised = true;
}

bool granted(cmsUInt32Number size)
{
    std::size_t seen = largestRequest.load();
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
    return size <= largestBlock;
}

// The engine's other allocations (zeroed blocks, arrays, copies) all come through these.
void* boundedMalloc(cmsContext, cmsUInt32Number size)
{
    return granted(size) ? std::malloc(size) : nullptr;
}

void* boundedRealloc(cmsContext, void* block, cmsUInt32Number size)
{
    return granted(size) ? std::realloc(block, size) : nullptr;
}

void engineFree(cmsContext, void* block)
{
    std::free(block);
}

cmsPluginMemHandler memoryBound{
    .base = {cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
    .MallocPtr = boundedMalloc,
    .FreePtr = engineFree,
    .ReallocPtr = boundedRealloc,
    .MallocZeroPtr = nullptr,
    .CallocPtr = nullptr,
    .DupPtr = nullptr,
};

} // namespace

void ContextDeleter::operator()(cmsContext context) const
{
    auto* errors = static_cast<EngineErrors*>(cmsGetContextUserData(context));
    cmsDeleteContext(context);
    delete errors;
}

Context newContext()
{
    auto errors = std::make_unique<EngineErrors>();
    Context context(cmsCreateContext(&memoryBound, errors.get()));
    if (!context) {
        return context;
    }
    errors.release();
    cmsSetLogErrorHandlerTHR(context.get(), recordError);
    return context;
}

bool errorRaised(cmsContext context)
{
    return static_cast<const EngineErrors*>(cmsGetContextUserData(context))->raised;
}

void ProfileCloser::operator()(void* profile) const
{
    const Context context(cmsGetProfileContextID(profile));
    cmsCloseProfile(profile);
}

std::size_t takeLargestRequest()
{
    return largestRequest.exchange(0);
}

} // namespace vaskel::ColorEngine
