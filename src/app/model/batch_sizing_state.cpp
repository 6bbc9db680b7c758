/*
 * Keeps the batch sizing sheet's rows and inputs, and runs the fills, the background preview and
 * the apply. Each input method returns early while a calculation runs; otherwise it changes a row
 * or field, clears the preview and message when inputs behind them changed, and emits changed.
 * calculatePreview builds the requests on the GUI thread, then packs on the model's background
 * runner, and its completion counts only while generation_ still matches. original_ is copied once
 * at construction and is the base of every sizing and of the apply.
 */
#include "app/model/batch_sizing_state.h"

#include "app/model/vaskel_model.h"
#include "kit/layout/batch_artwork_sizing.h"
#include "kit/layout/print_units.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <stop_token>
#include <utility>

namespace vaskel {
namespace {

QString noCheckedRowMessage()
{
    return localizedText("请先勾选要修改尺寸的作品。", "Select the artworks to resize first.");
}

} // namespace

BatchSizingState::BatchSizingState(VaskelModel& model, QObject* parent)
    : QObject(parent), model_(model), original_(model.rollLayout())
{
    // Rows are created only here, one per artwork of original_ and in its order, so row indices
    // stay valid for the state's life.
    rows_.reserve(original_.items.size());
    for (const RollArtwork& artwork : original_.items) {
        rows_.push_back(BatchSizeDraft::opened(artwork, original_.widthInches));
    }
}

std::optional<std::size_t> BatchSizingState::rowIndex(const QUuid& id) const
{
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const BatchSizeDraft& draft) { return draft.id() == id; });
    return row == rows_.end() ? std::nullopt : std::optional(std::size_t(row - rows_.begin()));
}

std::vector<QUuid> BatchSizingState::enabledIDs() const
{
    std::vector<QUuid> ids;
    for (const BatchSizeDraft& row : rows_) {
        if (row.enabled) {
            ids.push_back(row.id());
        }
    }
    return ids;
}

void BatchSizingState::clear()
{
    preview_.reset();
    issue_.reset();
}

void BatchSizingState::editRow(std::size_t index, const QString& text, BatchDimension dimension)
{
    if (!acceptsInput()) {
        return;
    }
    // at() throws std::out_of_range on a bad index instead of reading past the rows.
    rows_.at(index).edit(text, dimension);
    clear();
    emit changed();
}

void BatchSizingState::commitRow(std::size_t index)
{
    if (!acceptsInput()) {
        return;
    }
    // No clear here: a commit only rewrites the texts of a sized row and leaves the numbers behind
    // the preview unchanged.
    rows_.at(index).commit();
    emit changed();
}

void BatchSizingState::setRowEnabled(std::size_t index, bool enabled)
{
    if (!acceptsInput()) {
        return;
    }
    rows_.at(index).enabled = enabled;
    clear();
    emit changed();
}

void BatchSizingState::setAllRowsEnabled(bool enabled)
{
    if (!acceptsInput()) {
        return;
    }
    for (BatchSizeDraft& row : rows_) {
        row.enabled = enabled;
    }
    clear();
    emit changed();
}

void BatchSizingState::setDimension(BatchDimension dimension)
{
    if (!acceptsInput()) {
        return;
    }
    // Neither the dimension nor the common text reaches the rows until Fill Selected runs, so
    // neither clears.
    dimension_ = dimension;
    emit changed();
}

void BatchSizingState::setCommonSize(const QString& text)
{
    if (!acceptsInput()) {
        return;
    }
    commonSize_ = text;
    emit changed();
}

void BatchSizingState::setAllowRotation(bool allow)
{
    if (!acceptsInput() || allow == allowRotation_) {
        return;
    }
    allowRotation_ = allow;
    clear();
    emit changed();
}

void BatchSizingState::setPastedSizes(const QString& text)
{
    if (!acceptsInput() || text == pastedSizes_) {
        return;
    }
    pastedSizes_ = text;
    clear();
    emit changed();
}

void BatchSizingState::fillCommonSize()
{
    if (!acceptsInput()) {
        return;
    }
    const std::optional<double> size = PrintUnits::parseDecimalInput(commonSize_, QLocale());
    if (enabledIDs().empty()) {
        issue_ = noCheckedRowMessage();
    } else if (!size || !(*size > 0)) {
        issue_ = BatchSizeDraft::invalidSizeMessage();
    } else {
        for (BatchSizeDraft& row : rows_) {
            if (row.enabled) {
                // Each row parses the common text itself and is then committed to canonical texts;
                // a row whose sizing fails keeps its message and the fill goes on.
                row.edit(commonSize_, dimension_);
                row.commit();
            }
        }
        clear();
    }
    emit changed();
}

void BatchSizingState::fillPastedSizes()
{
    if (!acceptsInput()) {
        return;
    }
    try {
        const std::vector<QUuid> ids = enabledIDs();
        if (ids.empty()) {
            throw VaskelError::invalid(localizedText("请先勾选要填入尺寸的作品。", "Select the artworks to fill with sizes first."));
        }
        const RollLayout sized = original_.sizingArtworks(BatchArtworkSizeParser::requests(pastedSizes_, ids), allowRotation_);
        // Rows adopt on a copy that replaces rows_ only after every checked row succeeded, so a
        // failure part way leaves rows_ untouched.
        std::vector<BatchSizeDraft> rows = rows_;
        for (BatchSizeDraft& row : rows) {
            const auto artwork = std::find_if(sized.items.begin(), sized.items.end(),
                                              [&](const RollArtwork& item) { return item.id == row.id(); });
            if (!row.enabled || artwork == sized.items.end()) {
                continue;
            }
            try {
                row.adopt(*artwork);
            } catch (const VaskelError& error) {
                // The artwork's sizing message gets the row's title in front, like the other row
                // messages.
                throw VaskelError::invalid(titledBatchMessage(row.item.title, error.message()));
            }
        }
        rows_ = std::move(rows);
        clear();
    } catch (const VaskelError& error) {
        preview_.reset();
        issue_ = error.message();
    }
    emit changed();
}

void BatchSizingState::calculatePreview()
{
    if (!acceptsInput()) {
        return;
    }
    RollLayout sized;
    try {
        std::vector<BatchArtworkSizeRequest> requests;
        for (const BatchSizeDraft& row : rows_) {
            if (row.enabled) {
                // request() throws on the first checked row that is not sized, ending the loop
                // with that row's message.
                requests.push_back(row.request());
            }
        }
        if (requests.empty()) {
            throw VaskelError::invalid(noCheckedRowMessage());
        }
        sized = original_.sizingArtworks(requests, allowRotation_);
    } catch (const VaskelError& error) {
        preview_.reset();
        issue_ = error.message();
        emit changed();
        return;
    }
    // Set before clear() and the run, so input is refused from here on; the new generation
    // identifies this run's completion.
    calculating_ = true;
    clear();
    const std::uint64_t generation = ++generation_;
    model_.runInBackground(
        BackgroundPriority::userInitiated,
        [sized = std::move(sized), allowQuarterTurns = allowRotation_](std::stop_token stop) mutable {
            // Copied before optimizing, so the conventional length comes from the same sizes
            // packed without the optimizer; both packings use a gap of 0 and the stop token.
            RollLayout conventional = sized;
            conventional.autoArrange(0, stop);
            sized.optimizeArrangement(allowQuarterTurns, 0, stop);
            return BatchArrangementPreview{std::move(sized), conventional.lengthInches()};
        },
        [self = QPointer(this), generation](Outcome<BatchArrangementPreview> outcome) {
            // The QPointer is null once the state is destroyed, and a changed generation means a
            // later cancel; either way the result is dropped.
            if (self && self->generation_ == generation) {
                self->finishCalculation(outcome);
            }
        });
    emit changed();
}

void BatchSizingState::finishCalculation(Outcome<BatchArrangementPreview>& outcome)
{
    calculating_ = false;
    if (outcome.succeeded()) {
        preview_ = std::move(outcome.value());
    } else if (!outcome.cancelled()) {
        issue_ = outcome.errorDescription();
    }
    emit changed();
}

void BatchSizingState::cancelCalculation()
{
    if (!calculating_) {
        return;
    }
    // Raising the generation is all that cancels: the packing keeps running, and its late
    // completion fails the generation check.
    ++generation_;
    calculating_ = false;
    emit changed();
}

bool BatchSizingState::applyPreview()
{
    if (!preview_ || calculating_) {
        return false;
    }
    // A refusal text becomes the message and the preview is kept.
    if (auto refusal = model_.applyBatchArrangement(preview_->layout, original_)) {
        issue_ = std::move(refusal);
        emit changed();
        return false;
    }
    return true;
}

} // namespace vaskel
