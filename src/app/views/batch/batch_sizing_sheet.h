// The batch sizing sheet: a window-modal dialog over the main window in which the operator gives
// many artworks new printed sizes at once, compares the canvas-saving arrangement with the
// conventional one and applies sizes and arrangement as one undoable edit.
//
// Top to bottom: the title, the explanation, the sizing column (the common size, Select All and
// Deselect All with the count, the rows, the pasted sizes) beside the preview column (rotation,
// the proposal or its placeholder), the message line, and the footer with Cancel, Calculate
// Preview and Apply Sizes & Layout. Everything it shows comes from its BatchSizingState, built
// when the sheet is, and is re-read whenever the state changes; nothing typed outlives the sheet.
//
// Keys: Escape cancels; Return applies (the default button) unless a size field, which commits
// its row instead, or the paste editor, which takes it as a line break, has the focus. When the
// focus leaves a size field for anything but the same field, its row is committed (normalised).
// However the sheet ends, a running calculation is cancelled first; only Apply changes the roll.
#pragma once

#include "app/model/batch_size_draft.h"
#include "app/model/vaskel_model.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vaskel {

struct BatchArrangementPreview;
class BatchRollPreview;
class BatchSizingRow;
class BatchSizingState;
class BusyIndicator;
class DisplayImageCache;

class BatchSizingSheet : public QDialog {
public:
    // The sheet over `window` for the model's current roll; shown with open().
    BatchSizingSheet(VaskelModel& model, DisplayImageCache& images, QWidget& window);
    ~BatchSizingSheet() override;

    BatchSizingState& state() const { return *state_; }

    // ---- The sizing column
    QWidget& sizingColumn() const { return *sizingColumn_; }
    QComboBox& dimensionPicker() const { return *dimensionPicker_; }
    QLineEdit& commonSizeField() const { return *commonSize_; }
    QPushButton& fillCommonButton() const { return *fillCommon_; }
    QPushButton& selectAllButton() const { return *selectAll_; }
    QPushButton& deselectAllButton() const { return *deselectAll_; }
    QLabel& selectionCount() const { return *selectionCount_; }
    const std::vector<BatchSizingRow*>& rows() const { return rows_; }
    QToolButton& pasteDisclosure() const { return *pasteDisclosure_; }
    QWidget& pasteArea() const { return *pasteArea_; }
    QPlainTextEdit& pasteEditor() const { return *pasteEditor_; }
    QPushButton& fillPastedButton() const { return *fillPasted_; }

    // ---- The preview column
    QCheckBox& rotationBox() const { return *rotation_; }
    // The proposal's page or the placeholder's.
    QStackedWidget& previewArea() const { return *previewArea_; }
    QLabel& sizeLine() const { return *sizeLine_; }
    QLabel& detailLines() const { return *detailLines_; }
    BatchRollPreview& rollPreview() const { return *rollPreview_; }
    QLabel& placeholderText() const { return *placeholderText_; }

    // ---- Below the columns
    QLabel& messageLine() const { return *messageLine_; }
    BusyIndicator& progress() const { return *progress_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& calculateButton() const { return *calculate_; }
    QPushButton& applyButton() const { return *apply_; }

    // "2 of 3 selected" / "勾选 2 / 3 幅".
    static QString selectionText(std::size_t checked, std::size_t total);
    // The four lines under the proposal's size: the conventional length, the canvas saved and the
    // two utilizations with exactly one fraction digit, in the user's locale.
    static QString detailText(const BatchArrangementPreview& preview);

    static constexpr QSize minimumSheetSize{900, 620};
    static constexpr QSize initialSize{1000, 710};
    static constexpr int sizingColumnMinimumWidth = 520;
    static constexpr int previewColumnWidth = 280;

protected:
    // Cancels a running calculation before the sheet closes, however it closes.
    void done(int result) override;

private:
    QWidget* buildSizingColumn();
    QWidget* buildCommonControls(QWidget* parent);
    QWidget* buildRowList(QWidget* parent);
    QWidget* buildPasteArea(QWidget* parent);
    QWidget* buildPreviewColumn(VaskelModel& model, DisplayImageCache& images);
    QLayout* buildFooter();
    void apply();
    void trackFocus(QWidget* now);
    void sync();

    BatchSizingState* state_;
    QMetaObject::Connection focusTracking_;
    // The size field that had the focus before the last change of focus.
    std::optional<BatchFieldID> previousFocus_;

    QWidget* sizingColumn_ = nullptr;
    QComboBox* dimensionPicker_ = nullptr;
    QLineEdit* commonSize_ = nullptr;
    QPushButton* fillCommon_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* deselectAll_ = nullptr;
    QLabel* selectionCount_ = nullptr;
    std::vector<BatchSizingRow*> rows_;
    QToolButton* pasteDisclosure_ = nullptr;
    QWidget* pasteArea_ = nullptr;
    QPlainTextEdit* pasteEditor_ = nullptr;
    QPushButton* fillPasted_ = nullptr;
    QCheckBox* rotation_ = nullptr;
    QStackedWidget* previewArea_ = nullptr;
    QLabel* sizeLine_ = nullptr;
    QLabel* detailLines_ = nullptr;
    BatchRollPreview* rollPreview_ = nullptr;
    QLabel* placeholderText_ = nullptr;
    QLabel* messageLine_ = nullptr;
    BusyIndicator* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* calculate_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace vaskel
