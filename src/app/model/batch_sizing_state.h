// The working state of the batch sizing sheet, without widgets: one row per artwork of the roll as
// it stood when the sheet opened, the common-size and pasted-size fills, the canvas-saving preview
// calculated in the background, and the apply step that hands the proposal to the model. Nothing
// here changes the model until applyPreview() succeeds.
//
// How the sheet binds to it: the sheet builds one state when it opens and drops it when it closes
// (cancelCalculation() first, or simply destroying the state, which drops a result still to come).
// It reads the getters, calls the operations, and re-reads everything it shows when `changed` is
// emitted. A size field writes its row only on the operator's own edits (editRow per keystroke)
// and commits on Return or on losing the focus (commitRow); the sheet never rewrites the text of
// the field that has the focus while the operator types. While calculating() is true every input
// operation below does nothing, so a calculation always belongs to the inputs it started from.
#pragma once

#include "app/model/background_runner.h"
#include "app/model/batch_arrangement_preview.h"
#include "app/model/batch_size_draft.h"
#include "kit/layout/roll_layout.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vaskel {

class VaskelModel;

class BatchSizingState final : public QObject {
    Q_OBJECT

public:
    // The state over the model's current roll layout: every row checked and normalised to the
    // quarter-inch grid (BatchSizeDraft::opened), sizing by width, rotation allowed, nothing typed,
    // no preview, no message. The model must outlive the state.
    explicit BatchSizingState(VaskelModel& model, QObject* parent = nullptr);

    // ---- What the sheet shows

    // The layout the sheet opened with: the base of every fill, preview and apply check.
    const RollLayout& original() const { return original_; }
    // One row per artwork of original(), in its order; rows are never added, removed or moved.
    const std::vector<BatchSizeDraft>& rows() const { return rows_; }
    // The position of the row of artwork `id`.
    std::optional<std::size_t> rowIndex(const QUuid& id) const;
    // The artwork ids of the checked rows, in row order.
    std::vector<QUuid> enabledIDs() const;
    // The dimension the common size fills.
    BatchDimension dimension() const { return dimension_; }
    // The common size field's text.
    const QString& commonSize() const { return commonSize_; }
    // Whether quarter turns are allowed for pasted sizes and for the optimizer.
    bool allowRotation() const { return allowRotation_; }
    // The pasted "width × height" lines.
    const QString& pastedSizes() const { return pastedSizes_; }
    // The last calculated proposal; present only while it belongs to the rows as they are.
    const std::optional<BatchArrangementPreview>& preview() const { return preview_; }
    // The sheet's message line: why a fill, a calculation or the apply did not go through.
    const std::optional<QString>& issue() const { return issue_; }
    // True from calculatePreview() until its result arrives or cancelCalculation().
    bool calculating() const { return calculating_; }

    // ---- Inputs. Those marked "clears" remove the preview and the message.

    // The operator typed in a row's size field (BatchSizeDraft::edit); clears.
    void editRow(std::size_t index, const QString& text, BatchDimension dimension);
    // Return in a row's size field or the focus leaving it (BatchSizeDraft::commit).
    void commitRow(std::size_t index);
    // A row's check mark; clears.
    void setRowEnabled(std::size_t index, bool enabled);
    // Select All and Deselect All; clears.
    void setAllRowsEnabled(bool enabled);
    void setDimension(BatchDimension dimension);
    // Typing here reads no number and changes no row.
    void setCommonSize(const QString& text);
    // Clears when the value changes.
    void setAllowRotation(bool allow);
    // Clears when the text changes.
    void setPastedSizes(const QString& text);

    // ---- Actions

    // Fill Selected: edits and commits every checked row with the common size as typed, then
    // clears. With no row checked ("Select the artworks to resize first.") or a common size that
    // is no number above 0 ("Enter a valid size greater than zero, in inches.") only the message
    // is set; rows and preview stay. A row that cannot be sized keeps its own sizing message.
    void fillCommonSize();
    // Fill from the pasted lines: one "width × height" line per checked row, in row order, applied
    // to a copy of original() (quarter turns as allowed), then every checked row adopts its
    // resized artwork, so that a turned artwork stays turned for the row's later edits. All rows
    // or none: any failure (no row checked, the line count, a bad line, an artwork's sizing) sets
    // the message, changes no row and removes the preview; success clears.
    void fillPastedSizes();
    // Builds the checked rows' requests (the first failing row, in row order, gives the message
    // and no later row is looked at; none checked gives "Select the artworks to resize first."),
    // resizes a copy of original() with them, then packs two copies of it on the user-initiated
    // pool: conventionally and with the optimizer (quarter turns as allowed), both without a gap.
    // calculating() is true meanwhile and the preview and message are cleared; the result becomes
    // the preview, a failure the message. Does nothing while a calculation runs.
    void calculatePreview();
    // Cancel, or the sheet closing: the running calculation's result, when it comes, changes
    // nothing (the packing itself runs to its end). calculating() becomes false.
    void cancelCalculation();
    // Apply Sizes & Layout: hands the preview to VaskelModel::applyBatchArrangement with
    // original(). True when the model took it (the sheet closes); otherwise the refusal becomes
    // the message, the preview stays, and the result is false. False without a preview or while
    // calculating.
    bool applyPreview();

signals:
    // Emitted after every operation that may have changed what the sheet shows.
    void changed();

private:
    bool acceptsInput() const { return !calculating_; }
    // Removes the preview and the message.
    void clear();
    void finishCalculation(Outcome<BatchArrangementPreview>& outcome);

    VaskelModel& model_;
    RollLayout original_;
    std::vector<BatchSizeDraft> rows_;
    BatchDimension dimension_ = BatchDimension::width;
    QString commonSize_;
    bool allowRotation_ = true;
    QString pastedSizes_;
    std::optional<BatchArrangementPreview> preview_;
    std::optional<QString> issue_;
    bool calculating_ = false;
    // Raised by every start and cancel; a result delivered under an older number is dropped.
    std::uint64_t generation_ = 0;
};

} // namespace vaskel
