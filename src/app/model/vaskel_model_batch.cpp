/*
 * Applies a proposed batch-sized roll layout only if it still fits the model's current state. It
 * refuses while an operation is running, when the live layout no longer equals the snapshot the
 * proposal was built from, when the width or the artwork order differs, or when export validation
 * fails. On success it adopts the layout, saves it if adopting changed anything, and reports the
 * size and the count.
 */
#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"

#include <algorithm>

namespace vaskel {

std::optional<QString> VaskelModel::applyBatchArrangement(const RollLayout& layout, const RollLayout& basedOn)
{
    // Each refusal returns localized text; std::nullopt means the layout was applied.
    if (busy_) {
        return localizedText("请等待当前操作完成后再应用。", "Wait for the current operation to finish before applying.");
    }
    if (rollLayout_ != basedOn) {
        return localizedText("当前排版已经改变，请重新打开批量尺寸窗口，以免覆盖新修改。",
                             "The layout has changed. Reopen Batch Sizes to avoid overwriting your latest edits.");
    }
    // The packer keeps the width and the order of what it was given: these two guard against a
    // proposal built from anything else.
    if (layout.widthInches != basedOn.widthInches) {
        return localizedText("画布宽度已经改变，请重新打开批量尺寸窗口。", "The canvas width has changed. Reopen Batch Sizes.");
    }
    // Only ids are compared, pair by pair, so the same artworks in a different order are rejected
    // too.
    if (!std::ranges::equal(layout.items, basedOn.items, {}, &RollArtwork::id, &RollArtwork::id)) {
        return localizedText("作品列表已经改变，未应用批量排版。", "The artwork list has changed. The batch layout was not applied.");
    }
    if (auto issue = layout.exportValidationError()) {
        return issue;
    }
    if (adoptRollEdit(layout)) {
        persistRollLayout();
    }
    // The count is read from rollLayout_ after adoption, so it reflects what the model now holds.
    const QString count = QString::number(rollLayout_.items.size());
    setMessage(localizedText("已应用批量尺寸与省布排版：%1 × %2 英寸，%3 幅作品。每幅四边白边 2.5 英寸，可一次撤销。",
                             "Applied batch sizes and optimized layout: %1 × %2 in, %3 artworks. Each retains a 2.5-inch border on every side. Undo in one step.")
                   .arg(rollWidthLabel(), rollLengthLabel(), count));
    return std::nullopt;
}

} // namespace vaskel
