// Another program on a data folder that has closed its window and only finishes sending a print:
// a forked child holding the folder's lock with that recorded in it.
#pragma once

#include "forked_child.h"
#include "localization/data_folder_lock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

// Runs `meanwhile` while a forked child holds the lock of `folder` and has recorded a print it
// finishes within `within`, then kills the child as a crash would, leaving its record behind. True
// when the child got that far and was killed.
inline bool whileFinishingAPrintElsewhere(const std::filesystem::path& folder, const std::function<void()>& meanwhile,
                                          std::chrono::seconds within = std::chrono::seconds(60))
{
    // The child's lock, held in the child until it is killed.
    std::optional<vaskel::DataFolderLock> finishing;
    return killedAfter(
        [&] {
            finishing = vaskel::DataFolderLock::take(folder);
            if (!finishing) {
                throw std::runtime_error("not taken");
            }
            finishing->recordFinishingPrint(within);
        },
        meanwhile);
}
