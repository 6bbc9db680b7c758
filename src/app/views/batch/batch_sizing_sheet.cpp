/*
 * Builds the sheet's widgets once, wires each control to a BatchSizingState method, and redraws
 * everything from that state in sync, which runs at construction and on every changed signal.
 * Edits travel one way: widgets call state setters, the state emits changed, and sync writes
 * values back only where they differ or with signals blocked, so its writes do not re-enter the
 * state. A focus watcher commits a size field's row when the focus leaves it. done cancels a
 * running calculation, and apply accepts only when the state reports a successful apply.
 */
#include "app/views/batch/batch_sizing_sheet.h"

#include "app/model/batch_sizing_state.h"
#include "app/views/batch/batch_roll_preview.h"
#include "app/views/batch/batch_size_field.h"
#include "app/views/batch/batch_sizing_row.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/busy_indicator.h"
#include "app/views/widgets/card.h"
#include "app/views/widgets/disclosure_button.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/keep_space_when_hidden.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbols.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "app/views/widgets/wheel_focus_guard.h"
#include "base/decimal_format.h"
#include "localization/vaskel_language.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vaskel {
namespace {

// Text role of the message line below the columns, in the theme's danger colour.
constexpr TextRole messageRole{13, QFont::Normal, VaskelTheme::danger};

constexpr int sheetPadding = 24;
// The list's rows end this far before its scroll bar, and so do the column headers.
constexpr int listTrailingPadding = 24;
constexpr int listMinimumHeight = 220;
constexpr int pasteEditorHeight = 76;
constexpr int pasteBoxPadding = 6;
constexpr int placeholderSymbolSize = 30;
constexpr int smallButtonExtraWidth = 12;
constexpr int commonSizeWidth = 80;
// The line edit's own margins around its text.
constexpr int lineEditMargins = 12;
// Indices of previewArea_'s two pages; they hold because the proposal page is inserted before the
// placeholder.
constexpr int resultPage = 0;
constexpr int placeholderPage = 1;

// `text` as a button shows it: literally, without a mnemonic.
QString buttonText(const QString& text)
{
    // A title like "A & B" becomes "A && B", which the button draws as one ampersand instead of
    // underlining the next letter.
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A bordered button that Return reaches only as the sheet's default.
QPushButton* sheetButton(const QString& text, std::optional<TextRole> role, QWidget* parent)
{
    auto* button = new BorderedButton(buttonText(text), std::nullopt, parent);
    if (role) {
        applyTextRole(*button, *role);
    }
    return button;
}

// A small button of the selection row, with room beside its text.
QPushButton* smallButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(buttonText(text), parent);
    applyTextRole(*button, TextRoles::detail);
    // A focused auto-default button would become the dialog's default, so Return would click it
    // instead of Apply.
    button->setAutoDefault(false);
    // A hint of 70 pixels gives a minimum width of 82.
    button->setMinimumWidth(button->sizeHint().width() + smallButtonExtraWidth);
    return button;
}

QHBoxLayout* row(int spacing)
{
    // Returned without a parent; the caller adds it to a layout, which takes it over.
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

BatchSizingSheet::BatchSizingSheet(VaskelModel& model, DisplayImageCache& images, QWidget& window)
    : QDialog(&window), state_(new BatchSizingState(model, this))
{
    const QString title = localizedText("批量尺寸与省布排版", "Batch Sizes & Canvas Optimization");
    setWindowTitle(title);
    // Window-modal: only the main window is blocked while the sheet is open.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumSheetSize);
    resize(initialSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(TextRoles::pageTitle, title, this));
    layout->addWidget(wrappedLabel(TextRoles::panelNote,
                                   localizedText("画面尺寸不含白边；宽高同时按 1/4 英寸取最接近的等比尺寸，作品不会变形。输入后按回车或离开输入框确认。",
                                                 "Artwork sizes exclude borders. Both dimensions use the nearest "
                                                 "proportional quarter-inch size without distortion. Press Return "
                                                 "or leave the field to confirm."),
                                   this));
    QHBoxLayout* columns = row(16);
    // Stretch 1 gives the sizing column all spare width; the preview column keeps its fixed width.
    columns->addWidget(buildSizingColumn(), 1);
    columns->addWidget(buildPreviewColumn(model, images), 0);
    layout->addLayout(columns, 1);
    messageLine_ = wrappedLabel(messageRole, {}, this);
    // The space of a one-line message stays while there is none, so that nothing above it moves
    // under the pointer as a message comes and goes. It is measured on a text of the language,
    // whose script may be taller than the font's own.
    setLabelText(*messageLine_, localizedText("尺寸", "Size"));
    // With unbounded width the text never wraps, so this is the height of exactly one line.
    messageLine_->setMinimumHeight(messageLine_->heightForWidth(QWIDGETSIZE_MAX));
    messageLine_->clear();
    keepSpaceWhenHidden(*messageLine_);
    layout->addWidget(messageLine_);
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addLayout(buildFooter());

    // Every state change redraws the whole sheet.
    connect(state_, &BatchSizingState::changed, this, &BatchSizingSheet::sync);
    // focusChanged is application-wide, so the connection is kept for the destructor to cut; only
    // the newly focused widget matters to trackFocus.
    focusTracking_ = connect(qApp, &QApplication::focusChanged, this,
                             [this](QWidget*, QWidget* now) { trackFocus(now); });
    // First draw, before any state change has been signalled.
    sync();
}

BatchSizingSheet::~BatchSizingSheet()
{
    // The widgets going away move the focus and may commit a row; a sheet half gone follows
    // neither.
    disconnect(focusTracking_);
    disconnect(state_, nullptr, this, nullptr);
}

QWidget* BatchSizingSheet::buildSizingColumn()
{
    sizingColumn_ = new QWidget(this);
    sizingColumn_->setMinimumWidth(sizingColumnMinimumWidth);
    QVBoxLayout* layout = column(sizingColumn_, 8);
    layout->addWidget(buildCommonControls(sizingColumn_));

    QHBoxLayout* selection = row(6);
    selectAll_ = smallButton(localizedText("全选", "Select All"), sizingColumn_);
    deselectAll_ = smallButton(localizedText("全不选", "Deselect All"), sizingColumn_);
    selectionCount_ = plainLabel(TextRoles::note, {}, sizingColumn_);
    // state_ is the context object, so these connections end when the state is deleted.
    connect(selectAll_, &QPushButton::clicked, state_, [this] { state_->setAllRowsEnabled(true); });
    connect(deselectAll_, &QPushButton::clicked, state_, [this] { state_->setAllRowsEnabled(false); });
    selection->addWidget(selectAll_);
    selection->addWidget(deselectAll_);
    selection->addStretch(1);
    selection->addWidget(selectionCount_);
    layout->addLayout(selection);

    QHBoxLayout* headers = row(8);
    // The right margin matches the row list's trailing padding plus the always-shown scroll bar,
    // so each header sits over its column of fields.
    headers->setContentsMargins(0, 0, listTrailingPadding + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
    // Matches the rows' fixed check box width, with the same spacing of 8 as a row uses.
    headers->addSpacing(BatchSizingRow::checkBoxWidth);
    headers->addWidget(plainLabel(TextRoles::note, localizedText("作品", "Artwork"), sizingColumn_), 1);
    for (const BatchDimension dimension : {BatchDimension::width, BatchDimension::height}) {
        QLabel* header = plainLabel(TextRoles::note, batchDimensionLabel(dimension), sizingColumn_);
        // Uses the same width constant as the fields, so a right-aligned header ends where its
        // field ends.
        header->setFixedWidth(BatchSizeField::fieldWidth);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headers->addWidget(header);
    }
    layout->addLayout(headers);
    layout->addWidget(buildRowList(sizingColumn_), 1);
    layout->addWidget(buildPasteArea(sizingColumn_));
    return sizingColumn_;
}

QWidget* BatchSizingSheet::buildCommonControls(QWidget* parent)
{
    auto* controls = new QWidget(parent);
    auto* layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    dimensionPicker_ = new QComboBox(controls);
    WheelFocusGuard::install(*dimensionPicker_);
    applyTextRole(*dimensionPicker_, TextRoles::panelBody);
    dimensionPicker_->setFixedWidth(130);
    dimensionPicker_->setAccessibleName(localizedText("统一设置", "Set dimension"));
    for (const BatchDimension dimension : {BatchDimension::width, BatchDimension::height}) {
        dimensionPicker_->addItem(batchDimensionLabel(dimension));
    }
    // activated fires only for the operator's choice, not for sync's setCurrentIndex. Item 0 is
    // width because width is added first.
    connect(dimensionPicker_, &QComboBox::activated, state_, [this](int index) {
        state_->setDimension(index == 0 ? BatchDimension::width : BatchDimension::height);
    });

    commonSize_ = new UnderlinedLineEdit(10, controls);
    applyTextRole(*commonSize_, TextRoles::panelBody);
    commonSize_->setPlaceholderText(localizedText("统一尺寸", "Common size"));
    // Wide enough for its title in any language.
    const int titleWidth = commonSize_->fontMetrics().horizontalAdvance(commonSize_->placeholderText());
    // A placeholder 90 pixels wide gives max(80, 102) = 102.
    commonSize_->setFixedWidth(std::max(commonSizeWidth, titleWidth + lineEditMargins));
    commonSize_->setAccessibleName(commonSize_->placeholderText());
    // textEdited rather than textChanged, so sync's setText does not call setCommonSize again.
    connect(commonSize_, &QLineEdit::textEdited, state_, &BatchSizingState::setCommonSize);

    fillCommon_ = sheetButton(localizedText("填入勾选作品", "Fill Selected"), TextRoles::panelBody, controls);
    connect(fillCommon_, &QPushButton::clicked, state_, &BatchSizingState::fillCommonSize);

    layout->addWidget(dimensionPicker_);
    layout->addWidget(commonSize_);
    layout->addWidget(plainLabel(TextRoles::note, localizedText("英寸", "in"), controls));
    layout->addWidget(fillCommon_);
    layout->addStretch(1);
    return controls;
}

QWidget* BatchSizingSheet::buildRowList(QWidget* parent)
{
    // Created without a parent; setWidget below hands it to the scroll area.
    auto* list = new QWidget;
    QVBoxLayout* layout = column(list, 4);
    // Space of 4 above and below the rows, and listTrailingPadding between the fields and the
    // scroll bar.
    layout->setContentsMargins(0, 4, listTrailingPadding, 4);
    const std::vector<BatchSizeDraft>& drafts = state_->rows();
    // One row widget per draft, built once. rows_[i] stays paired with state_->rows()[i], which
    // sync relies on.
    for (std::size_t index = 0; index < drafts.size(); ++index) {
        auto* rowWidget = new BatchSizingRow(drafts[index], index, list);
        connect(&rowWidget->checkBox(), &QCheckBox::toggled, state_,
                [this, index](bool checked) { state_->setRowEnabled(index, checked); });
        for (const BatchDimension dimension : {BatchDimension::width, BatchDimension::height}) {
            BatchSizeField& field = rowWidget->field(dimension);
            connect(&field, &QLineEdit::textEdited, state_,
                    [this, index, dimension](const QString& text) { state_->editRow(index, text, dimension); });
            // Each field commits its own row on submitted; focus leaving the field commits through
            // trackFocus instead.
            connect(&field, &BatchSizeField::submitted, state_, [this, index] { state_->commitRow(index); });
        }
        layout->addWidget(rowWidget);
        rows_.push_back(rowWidget);
    }
    layout->addStretch(1);

    auto* scroller = new QScrollArea(parent);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller->setMinimumHeight(listMinimumHeight);
    scroller->setWidget(list);
    return scroller;
}

QWidget* BatchSizingSheet::buildPasteArea(QWidget* parent)
{
    auto* group = new QWidget(parent);
    QVBoxLayout* layout = column(group, 8);

    pasteDisclosure_ = new DisclosureButton(localizedText("粘贴多组尺寸", "Paste Multiple Sizes"), TextRoles::compact, group);
    layout->addWidget(pasteDisclosure_, 0, Qt::AlignLeft);

    pasteArea_ = new QWidget(group);
    QVBoxLayout* area = column(pasteArea_, 8);
    area->addWidget(wrappedLabel(TextRoles::note,
                                 localizedText("按上方勾选作品的顺序，每行一组宽 × 高，例如 24 × 16。可直接粘贴两列；宽高须符合原图比例。",
                                               "Enter width × height on each line, such as 24 × 16, in the selected "
                                               "artwork order. You can paste two columns. Sizes must match each "
                                               "original’s aspect ratio."),
                                 pasteArea_));
    // A box of its own, framed, filled and with an example inside, so that a newcomer sees where
    // the sizes go.
    auto* box = new Card(pasteArea_);
    box->setStroke(VaskelTheme::line);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(pasteBoxPadding, pasteBoxPadding, pasteBoxPadding, pasteBoxPadding);
    pasteEditor_ = new QPlainTextEdit(box);
    applyTextRole(*pasteEditor_, TextRoles::panelBody);
    pasteEditor_->setFixedHeight(pasteEditorHeight);
    pasteEditor_->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of inserting a tab character.
    pasteEditor_->setTabChangesFocus(true);
    pasteEditor_->setAccessibleName(localizedText("批量粘贴尺寸", "Paste artwork sizes"));
    pasteEditor_->setPlaceholderText(localizedText("在此粘贴尺寸，每行一组，例如 24 × 16",
                                                   "Paste sizes here, one per line, such as 24 × 16"));
    // A transparent base lets the Card's own fill show behind the text.
    QPalette transparent = pasteEditor_->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    pasteEditor_->setPalette(transparent);
    // textChanged also fires on setPlainText, which is why sync blocks this editor's signals when
    // it writes.
    connect(pasteEditor_, &QPlainTextEdit::textChanged, state_,
            [this] { state_->setPastedSizes(pasteEditor_->toPlainText()); });
    boxLayout->addWidget(pasteEditor_);
    area->addWidget(box);
    fillPasted_ = sheetButton(localizedText("将粘贴尺寸填入勾选作品", "Fill Selected from Pasted Sizes"), TextRoles::compact,
                              pasteArea_);
    connect(fillPasted_, &QPushButton::clicked, state_, &BatchSizingState::fillPastedSizes);
    area->addWidget(fillPasted_, 0, Qt::AlignLeft);
    layout->addWidget(pasteArea_);

    // Starts hidden; the disclosure's toggled signal then shows or hides it directly.
    pasteArea_->setVisible(false);
    connect(pasteDisclosure_, &QToolButton::toggled, pasteArea_, &QWidget::setVisible);
    return group;
}

QWidget* BatchSizingSheet::buildPreviewColumn(VaskelModel& model, DisplayImageCache& images)
{
    auto* previewColumn = new QWidget(this);
    previewColumn->setFixedWidth(previewColumnWidth);
    QVBoxLayout* layout = column(previewColumn, 12);

    rotation_ = new QCheckBox(localizedText("允许作品自动旋转 90° 省布", "Allow 90° rotation to save canvas"), previewColumn);
    applyTextRole(*rotation_, TextRoles::panelBody);
    // sync sets this box with signals blocked, so only the operator's clicks reach
    // setAllowRotation.
    connect(rotation_, &QCheckBox::toggled, state_, &BatchSizingState::setAllowRotation);
    layout->addWidget(rotation_);
    layout->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("只调整勾选作品的尺寸；全部作品一起重新排版。每幅四边各留 2.5 英寸白边，外框之间不加间隔。",
                                                 "Only selected artworks are resized; all artworks are rearranged "
                                                 "together. Each keeps a 2.5-inch border on every side, with no extra "
                                                 "gap between trim frames."),
                                   previewColumn));

    previewArea_ = new QStackedWidget(previewColumn);
    // Unparented until insertWidget puts it into the stacked widget.
    auto* result = new QWidget;
    QVBoxLayout* resultLayout = column(result, 12);
    sizeLine_ = plainLabel(TextRoles::sectionTitle, {}, result);
    detailLines_ = wrappedLabel(TextRoles::note, {}, result);
    rollPreview_ = new BatchRollPreview(model, images, result);
    resultLayout->addWidget(sizeLine_);
    resultLayout->addWidget(detailLines_);
    resultLayout->addWidget(rollPreview_, 1);
    previewArea_->insertWidget(resultPage, result);

    auto* placeholder = new QWidget;
    QVBoxLayout* placeholderLayout = column(placeholder, 12);
    auto* symbol = new QLabel(placeholder);
    // Drawn at the sheet's device pixel ratio so the symbol stays sharp on high-density screens.
    symbol->setPixmap(symbolPixmap(Symbol::rectangle3Group, placeholderSymbolSize, VaskelTheme::muted.color(),
                                   devicePixelRatioF()));
    placeholderText_ = wrappedLabel(TextRoles::panelNote, {}, placeholder);
    placeholderText_->setAlignment(Qt::AlignCenter);
    placeholderLayout->addStretch(1);
    placeholderLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    placeholderLayout->addWidget(placeholderText_);
    placeholderLayout->addStretch(1);
    previewArea_->insertWidget(placeholderPage, placeholder);
    layout->addWidget(previewArea_, 1);

    layout->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("比较多种摆放方案，选用布较短的结果；保留输入尺寸，不为填满画布缩小作品。",
                                                 "Compares multiple arrangements and chooses a shorter layout. "
                                                 "Keeps the requested sizes without shrinking artworks to fill the "
                                                 "canvas."),
                                   previewColumn));
    return previewColumn;
}

QLayout* BatchSizingSheet::buildFooter()
{
    QHBoxLayout* footer = row(8);
    footer->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("预览不会修改当前作品；应用后可一次撤销。",
                                                 "Preview leaves your artwork unchanged. Apply, then undo in one step."),
                                   this),
                      1);
    progress_ = new BusyIndicator(this);
    cancel_ = sheetButton(localizedText("取消", "Cancel"), std::nullopt, this);
    calculate_ = sheetButton(localizedText("计算省布预览", "Calculate Preview"), std::nullopt, this);
    apply_ = sheetButton(localizedText("应用尺寸与排版", "Apply Sizes & Layout"), std::nullopt, this);
    // Return reaches Apply from anywhere except controls that handle Return themselves.
    apply_->setDefault(true);
    // reject goes through done, so Cancel also stops a running calculation.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Calculation belongs to the state; the sheet only shows calculating() and the resulting
    // preview on the next sync.
    connect(calculate_, &QPushButton::clicked, state_, &BatchSizingState::calculatePreview);
    connect(apply_, &QPushButton::clicked, this, &BatchSizingSheet::apply);
    for (QWidget* widget : std::initializer_list<QWidget*>{progress_, cancel_, calculate_, apply_}) {
        footer->addWidget(widget, 0, Qt::AlignVCenter);
    }
    return footer;
}

QString BatchSizingSheet::selectionText(std::size_t checked, std::size_t total)
{
    // 2 checked of 3 gives "2 of 3 selected".
    return localizedText("勾选 %1 / %2 幅", "%1 of %2 selected").arg(checked).arg(total);
}

QString BatchSizingSheet::detailText(const BatchArrangementPreview& preview)
{
    const auto percent = [](double value) { return formatDecimal(value, 1, 1, false); };
    return localizedText("同尺寸常规排版：%1 英寸长\n本方案节省：%2 英寸\n含白边占布率：%3%\n画面占布率：%4%",
                         "Conventional layout at the same sizes: %1 in long\nCanvas saved: %2 in\n"
                         "Utilization including borders: %3%\nArtwork utilization: %4%")
        .arg(batchNumber(preview.conventionalLength), batchNumber(preview.savedLength()),
             percent(preview.utilization()), percent(preview.imageUtilization()));
}

void BatchSizingSheet::done(int result)
{
    state_->cancelCalculation();
    QDialog::done(result);
}

void BatchSizingSheet::apply()
{
    // On failure the sheet stays open; whatever the state reports then appears on the message line
    // at the next sync.
    if (state_->applyPreview()) {
        accept();
    }
}

void BatchSizingSheet::trackFocus(QWidget* now)
{
    std::optional<BatchFieldID> next;
    // Only size fields inside this sheet count. Focus moving to another window, or leaving the
    // application with a null widget, leaves next empty.
    if (const auto* field = qobject_cast<const BatchSizeField*>(now); field && field->window() == this) {
        next = field->fieldID();
    }
    // Commits when focus moves from a field to a different field or to a non-field. Moving from
    // row 2's width to row 2's height commits row 2; the same field regaining focus commits
    // nothing.
    if (previousFocus_ && previousFocus_ != next) {
        // The row is looked up by the field's ID; an ID no longer found in the state commits
        // nothing.
        if (const auto index = state_->rowIndex(previousFocus_->id)) {
            state_->commitRow(*index);
        }
    }
    // Recorded even when empty, so the next change compares against the real previous focus.
    previousFocus_ = next;
}

void BatchSizingSheet::sync()
{
    const BatchSizingState& state = *state_;
    const bool calculating = state.calculating();
    // Disabling the whole column stops every sizing edit while a calculation runs.
    sizingColumn_->setEnabled(!calculating);
    // Width is item 0, matching the order of the items added when the picker was built.
    dimensionPicker_->setCurrentIndex(state.dimension() == BatchDimension::width ? 0 : 1);
    // Compared first so the operator's own typing, already the state's text, is never rewritten
    // under the cursor.
    if (commonSize_->text() != state.commonSize()) {
        commonSize_->setText(state.commonSize());
    }
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        // Every row is redrawn on each change; display itself skips field text that already
        // matches.
        rows_[index]->display(state.rows()[index]);
    }
    // The count of checked rows drives both the selection label and whether Calculate is enabled.
    const std::size_t checked = state.enabledIDs().size();
    setLabelText(*selectionCount_, selectionText(checked, state.rows().size()));
    // Blocked because textChanged would send the text straight back to setPastedSizes.
    if (pasteEditor_->toPlainText() != state.pastedSizes()) {
        const QSignalBlocker quiet(pasteEditor_);
        pasteEditor_->setPlainText(state.pastedSizes());
    }
    {
        // Blocked so that mirroring the state does not call setAllowRotation.
        const QSignalBlocker quiet(rotation_);
        rotation_->setChecked(state.allowRotation());
    }
    rotation_->setEnabled(!calculating);

    // A preview shows the result page with its size, details and roll; otherwise the placeholder
    // page is shown.
    if (const std::optional<BatchArrangementPreview>& preview = state.preview()) {
        setLabelText(*sizeLine_, batchNumber(preview->layout.widthInches) + QStringLiteral(" × ")
                                     + batchNumber(preview->layout.lengthInches()) + localizedText(" 英寸", " in"));
        setLabelText(*detailLines_, detailText(*preview));
        // Set only when the layout differs, so an unrelated change does not reset the roll
        // preview.
        if (rollPreview_->roll() != preview->layout) {
            rollPreview_->setRoll(preview->layout);
        }
        previewArea_->setCurrentIndex(resultPage);
    } else {
        // The placeholder says a comparison is running while calculating, and otherwise asks the
        // operator to enter sizes and calculate.
        setLabelText(*placeholderText_, calculating ? localizedText("正在比较省布方案…", "Comparing canvas-saving layouts…")
                                                    : localizedText("填写后点击“计算省布预览”",
                                                                    "Enter sizes, then click “Calculate Preview”"));
        previewArea_->setCurrentIndex(placeholderPage);
    }

    setLabelText(*messageLine_, state.issue().value_or(QString()));
    // An empty issue hides the line; the minimum height set in the constructor still reserves its
    // space.
    messageLine_->setVisible(state.issue().has_value());
    progress_->setVisible(calculating);
    // Calculate needs at least one checked row and no calculation running; with 0 of 3 selected it
    // stays disabled.
    calculate_->setEnabled(!calculating && checked > 0);
    // Apply needs a finished preview, so it stays disabled until a calculation has produced one.
    apply_->setEnabled(!calculating && state.preview().has_value());
}

} // namespace vaskel
