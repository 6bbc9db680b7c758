/*
 * Assembles the print dialog from a PrintDialogRequest. The constructor places four sections in a
 * two-by-two grid, each made by its own build function, and adds the button row below them. The
 * build functions store the labels and pickers they make in the members the accessors return. The
 * request's driver options are copied into options_, and one picker is made per option in the same
 * order, which lets changedOptions() pair each picker with its option by index. A refusal changes
 * three things: an extra fixed row, a reason beside the buttons and a disabled Print.
 */
#include "app/views/print/native_print_dialog.h"

#include "app/views/print/native_print_safety_accessory.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/card.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/wheel_focus_guard.h"
#include "kit/layout/print_units.h"
#include "kit/layout/roll_artwork.h"
#include "localization/vaskel_language.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vaskel {

namespace {

constexpr TextRole headingRole{16, QFont::Medium, VaskelTheme::text};
constexpr TextRole rowValueRole{14, QFont::Medium, VaskelTheme::text};
constexpr TextRole refusedValueRole{14, QFont::Medium, VaskelTheme::danger};
constexpr int dialogPadding = 24;
constexpr int cardPadding = 16;
constexpr int optionListMinimumHeight = 160;
// Wide enough for the fixed rows' values on one line.
constexpr int leftColumnMinimumWidth = 340;

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A card listing `rows` top to bottom, each a name beside its value.
Card* rowsCard(QWidget* parent, const std::vector<std::pair<QLabel*, QLabel*>>& rows)
{
    auto* card = new Card(parent);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const auto& [name, value] : rows) {
        grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
    // Column 1 takes any extra width, so the names stay as narrow as their text. The stretch on
    // the empty row after the last one keeps the rows at the top when the card is taller than they
    // need.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return card;
}

} // namespace

NativePrintDialog::NativePrintDialog(const PrintDialogRequest& request, QWidget* window)
    : QDialog(window), options_(request.driverOptions)
{
    setWindowTitle(request.title);
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    layout->setSpacing(16);
    // The job and the driver options on the left, the summary and the safety notes on the right.
    auto* sections = new QGridLayout;
    sections->setHorizontalSpacing(dialogPadding);
    sections->setVerticalSpacing(16);
    sections->addWidget(buildFixedRows(request), 0, 0);
    sections->addWidget(buildSummary(request), 0, 1);
    sections->addWidget(buildDriverOptions(request), 1, 0);
    sections->addWidget(buildSafetySection(request), 1, 1);
    // The left column takes all extra width but never drops below 340 pixels. The right column has
    // no stretch and holds the fixed-width summary card and safety panel.
    sections->setColumnStretch(0, 1);
    sections->setColumnMinimumWidth(0, leftColumnMinimumWidth);
    // Row 1 takes the extra height, so the options list grows with the dialog while the fixed rows
    // and the summary keep their height.
    sections->setRowStretch(1, 1);
    layout->addLayout(sections, 1);
    layout->addWidget(new Divider(Qt::Horizontal, this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // A refusal's reason fills the free space left of the buttons; without one, a stretch pushes
    // the buttons to the right.
    if (request.refusal) {
        refusal_ = wrappedLabel(TextRoles::warning, request.refusal->reason, this);
        buttons->addWidget(refusal_, 1);
    } else {
        buttons->addStretch(1);
    }
    cancel_ = new BorderedButton(localizedText("取消", "Cancel"), std::nullopt, this);
    print_ = new BorderedButton(localizedText("打印", "Print"), std::nullopt, this);
    // With a refusal, Print stays disabled and Cancel becomes the default button, so Enter cancels
    // instead of printing.
    print_->setEnabled(!request.refusal);
    (request.refusal ? cancel_ : print_)->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(print_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel_);
    buttons->addWidget(print_);
    layout->addLayout(buttons);
}

QWidget* NativePrintDialog::buildFixedRows(const PrintDialogRequest& request)
{
    queue_ = plainLabel(rowValueRole, request.queueName);
    paperSize_ = wrappedLabel(rowValueRole, localizedText("%1 英寸 · 100%（固定）", "%1 in · 100% (fixed)")
                                                .arg(NativePrintSafetyAccessory::inchSize(request.paperSizePoints)));
    // Always one copy: the value is fixed text and is not read from the request.
    copies_ = plainLabel(rowValueRole, QStringLiteral("1"));
    std::vector<std::pair<QLabel*, QLabel*>> rows{
        {plainLabel(TextRoles::panelNote, localizedText("打印机", "Printer")), queue_},
        {plainLabel(TextRoles::panelNote, localizedText("纸张尺寸", "Paper size")), paperSize_},
        {plainLabel(TextRoles::panelNote, localizedText("份数", "Copies")), copies_}};
    // Only a refused request shows the longest page. It is converted from points to inches by
    // dividing by PrintUnits::pointsPerInch and drawn in the danger colour.
    if (request.refusal) {
        longestPage_ = wrappedLabel(refusedValueRole,
                                    localizedText("%1 英寸（此队列的驱动）", "%1 in (this queue's driver)")
                                        .arg(formatInchesForMessage(request.refusal->longestPagePoints
                                                                    / PrintUnits::pointsPerInch)));
        rows.emplace_back(plainLabel(TextRoles::panelNote, localizedText("最长页面", "Longest page")), longestPage_);
    }
    return rowsCard(this, rows);
}

QWidget* NativePrintDialog::buildSummary(const PrintDialogRequest& request)
{
    for (const auto& [name, description] :
         NativePrintSafetyAccessory::summaryItems(request.paperSizePoints, request.workflow)) {
        summaryRows_.emplace_back(plainLabel(TextRoles::subtitle, name), wrappedLabel(TextRoles::compact, description));
    }
    Card* card = rowsCard(this, summaryRows_);
    card->setFixedWidth(NativePrintSafetyAccessory::panelWidth);
    // A window's least height counts a wrapped label as one line; the card's width is fixed, so
    // its real height is known and the safety panel below keeps its room.
    card->setMinimumHeight(card->heightForWidth(NativePrintSafetyAccessory::panelWidth));
    return card;
}

QWidget* NativePrintDialog::buildDriverOptions(const PrintDialogRequest& request)
{
    auto* section = new QWidget(this);
    QVBoxLayout* layout = column(section, 8);
    layout->addWidget(plainLabel(headingRole, localizedText("本次作业的驱动选项", "Driver options for this job"), section));
    layout->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("仅用于本次作业，不会保存到队列。",
                                                 "Changes apply to this job only and are never saved to the queue."),
                                   section));
    noOptions_ = wrappedLabel(TextRoles::panelBody, localizedText("驱动未报告任何选项。", "The driver reported no options."),
                              section);
    layout->addWidget(noOptions_);

    auto* list = new QWidget;
    auto* form = new QFormLayout(list);
    form->setContentsMargins(0, 4, 12, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const DriverOption& option : request.driverOptions) {
        auto* picker = new QComboBox(list);
        WheelFocusGuard::install(*picker);
        applyTextRole(*picker, TextRoles::panelBody);
        picker->addItems(option.choices);
        // An option without a default, or whose default is not among its choices (indexOf gives
        // -1), starts with nothing chosen. changedOptions() skips such a picker until the operator
        // picks something.
        picker->setCurrentIndex(option.defaultChoice ? int(option.choices.indexOf(*option.defaultChoice)) : -1);
        picker->setAccessibleName(option.label);
        QLabel* label = wrappedLabel(TextRoles::panelBody, option.label, list);
        // The buddy makes the label's shortcut move the focus to its picker.
        label->setBuddy(picker);
        form->addRow(label, picker);
        pickers_.push_back(picker);
    }
    auto* scroll = new QScrollArea(section);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list is resized to the scroll area's width; horizontal scrolling is off, so only the
    // height can overflow.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(optionListMinimumHeight);
    scroll->setWidget(list);
    // The longest label and choice stay readable; the list scrolls only downwards.
    scroll->setMinimumWidth(list->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    layout->addWidget(scroll, 1);
    // Exactly one of the note and the list is shown. With no options, the stretch keeps the note
    // at the top of the section.
    noOptions_->setVisible(pickers_.empty());
    scroll->setVisible(!pickers_.empty());
    if (pickers_.empty()) {
        layout->addStretch(1);
    }
    return section;
}

QWidget* NativePrintDialog::buildSafetySection(const PrintDialogRequest& request)
{
    auto* section = new QWidget(this);
    QVBoxLayout* layout = column(section, 8);
    safety_ = new NativePrintSafetyAccessory(request.paperSizePoints, request.workflow, section);
    layout->addWidget(plainLabel(headingRole, safety_->windowTitle(), section));
    layout->addWidget(safety_);
    layout->addStretch(1);
    return section;
}

JobOptions NativePrintDialog::changedOptions() const
{
    JobOptions changed;
    // Indexing pairs pickers_ with options_ because both were filled from the request's options in
    // the same order, one picker per option.
    for (std::size_t index = 0; index < pickers_.size(); ++index) {
        const QComboBox& picker = *pickers_[index];
        const DriverOption& option = options_[index];
        // Comparing the text with the optional default counts any choice as changed when the
        // option has no default, and an unset picker (index -1) never counts. Example: with
        // default "Plain", a picker showing "Canvas" adds the option's keyword paired with
        // "Canvas", while one showing "Plain" adds nothing.
        if (picker.currentIndex() >= 0 && picker.currentText() != option.defaultChoice) {
            changed.emplace_back(option.keyword.toStdString(), picker.currentText().toStdString());
        }
    }
    return changed;
}

} // namespace vaskel
