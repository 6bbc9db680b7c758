// One row of the batch sizing sheet: an artwork of the roll and the printed size the operator asks
// for it, in inches without the white border. Sizes stay proportional to the original and land on
// the quarter-inch grid in both dimensions; whatever is typed into one dimension is turned into the
// nearest such size and the other dimension follows. For an artwork laid with an odd number of
// quarter turns, width and height are the sizes as laid on the roll.
#pragma once

#include "kit/layout/batch_artwork_sizing.h"
#include "kit/layout/roll_artwork.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace vaskel {

// The dimension a size field or the common size edits.
enum class BatchDimension : unsigned char { width, height };

// "Artwork width" / "Artwork height" in the current message language.
QString batchDimensionLabel(BatchDimension dimension);

// One size field of the sheet, for tracking which field has the keyboard focus.
struct BatchFieldID {
    QUuid id;
    BatchDimension dimension = BatchDimension::width;

    friend bool operator==(const BatchFieldID&, const BatchFieldID&) = default;
};

// "「title」：message" in Chinese, "“title”: message" in English: a row's message as the sheet
// reports it.
QString titledBatchMessage(const QString& title, const QString& message);

struct BatchSizeDraft {
    // The artwork as it stood in the layout when the sheet opened; never changed. Its id is the
    // row's identity.
    RollArtwork item;
    // The roll width when the sheet opened; every sizing of the row is for this roll.
    double rollWidth = 0;
    // The artwork the row's sizing starts from: `item`, until a pasted fill gives the row the
    // artwork of its resized layout (which may carry another quarter turn).
    RollArtwork reference;
    // Checked: only checked rows are filled, requested and resized.
    bool enabled = true;
    // The fields' texts, as typed or as last normalised.
    QString widthText;
    QString heightText;
    // The requested printed size; a number is absent while its field's last typed text is no
    // number.
    std::optional<double> width;
    std::optional<double> height;
    // The message of the row's last failed sizing; absent when the last sizing succeeded or none
    // ran.
    std::optional<QString> sizingIssue;

    // The row of `artwork` on a roll `rollWidth` wide as the sheet opens it: its printed size moved
    // to the nearest proportional quarter-inch size, both texts written for it. When no such size
    // exists the row keeps the artwork's own size and texts and carries the sizing message.
    static BatchSizeDraft opened(const RollArtwork& artwork, double rollWidth);

    // "Enter a valid size greater than zero, in inches."
    static QString invalidSizeMessage();

    const QUuid& id() const { return item.id; }
    bool sized() const { return !sizingIssue && width && height; }

    // One change of a size field's text. The edited text is kept exactly as typed and read as a
    // decimal number in the user's locale; a text that is no number leaves that number absent and
    // changes nothing else, silently. A number is sized against `reference`: on success both
    // numbers take the quarter-inch size and only the other field's text is rewritten, so the
    // operator's typing is never overwritten; on failure the row carries the sizing message and
    // keeps the other number and text.
    void edit(const QString& text, BatchDimension dimension);
    // Return in a size field, or leaving it: a sized row writes both texts in their canonical form;
    // any other row keeps its texts as typed.
    void commit();
    // Makes `artwork` the row's reference and sizes the row from its width; both texts are written
    // and a former message goes. Throws VaskelError, leaving the row as it was, when the artwork
    // has no proportional quarter-inch size on the row's roll.
    void adopt(const RollArtwork& artwork);

    // The row as a size request. Throws VaskelError with the title in front of the message
    // (titledBatchMessage): the row's sizing message, or invalidSizeMessage() when a number is
    // absent, not finite or not above 0.
    BatchArtworkSizeRequest request() const;
};

} // namespace vaskel
