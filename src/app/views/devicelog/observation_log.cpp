/*
 * Builds the recorder and the list of record cards and keeps both in step with the model's
 * journal. Every control writes to the model at once. sync() reads the model's values back into
 * the controls and cards. The ViewSync member gets the journal facet with sync() as its callback,
 * and the constructor calls sync() once at the end. activated and textEdited fire only on the
 * operator's actions, so sync() setting the controls does not write back to the model.
 */
#include "app/views/devicelog/observation_log.h"

#include "app/views/devicelog/observation_card.h"
#include "app/views/devicelog/print_number_stepper.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/help_link.h"
#include "app/views/widgets/keyed_widgets.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "app/views/widgets/wheel_focus_guard.h"
#include "localization/vaskel_language.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vaskel {

namespace {

constexpr int spacing = 24;

} // namespace

ObservationLog::ObservationLog(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model), sync_(*this, model, VaskelModel::Facet::journal, [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    // The divider separates the log from the status panel above it in the device log view.
    column->addWidget(new Divider(Qt::Horizontal, this));
    column->addWidget(plainLabel(TextRoles::pageTitle,
                                 localizedText("连续打印 · 色彩观察", "Continuous printing · Colour observations"), this));
    column->addWidget(wrappedLabel(
        TextRoles::panelBody,
        localizedText("已知现象：连续几张后局部偏紫，位置不固定。先保留相同作品、介质、ICC 与质量作比较；出现异常时按佳能流程检查喷嘴和供墨。ICC "
                      "不能证明或修复硬件故障。",
                      "Reported issue: purple patches appear after several prints, in varying positions. Compare using "
                      "the same artwork, media, ICC and quality. If issues appear, follow Canon’s nozzle and ink-supply "
                      "checks. An ICC cannot diagnose or repair hardware faults."),
        this));

    nozzleCheck_ = new HelpLink(localizedText("佳能喷嘴检查说明 ↗", "Canon nozzle-check guide ↗"), HelpLinks::nozzleCheckGuide,
                                model, this);
    colourCalibration_ = new HelpLink(localizedText("佳能色彩校准说明 ↗", "Canon colour-calibration guide ↗"),
                                      HelpLinks::colourCalibrationGuide, model, this);
    column->addLayout(helpLinkRow({nozzleCheck_, colourCalibration_}));

    auto* recorder = new QHBoxLayout;
    recorder->setSpacing(spacing);
    stepper_ = new PrintNumberStepper(this);
    // Width caps keep the stepper and the picker from spreading across the row; the trailing
    // stretch takes the rest.
    stepper_->setMaximumWidth(320);
    recorder->addWidget(stepper_);
    auto* pickerBox = new QWidget(this);
    pickerBox->setMaximumWidth(300);
    auto* picker = new QHBoxLayout(pickerBox);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(8);
    QLabel* pickerLabel = plainLabel(TextRoles::body, localizedText("观察结果", "Observation"), pickerBox);
    result_ = new QComboBox(pickerBox);
    WheelFocusGuard::install(*result_);
    // Items follow allCases, so an item's index is the result's position there when a choice is
    // read back.
    for (const PrintObservationResult result : PrintObservationResult::allCases) {
        result_->addItem(result.label());
    }
    pickerLabel->setBuddy(result_);
    picker->addWidget(pickerLabel);
    picker->addWidget(result_, 1);
    recorder->addWidget(pickerBox);
    recorder->addStretch(1);
    column->addLayout(recorder);
    // The stepper never stores a number: the model does, and sync() shows it back through
    // setValue.
    connect(stepper_, &PrintNumberStepper::stepped, &model, [&model](std::int64_t value) { model.setObservationSequence(value); });
    // The index maps through allCases, so the items must stay in that order for the right result
    // to be stored.
    connect(result_, &QComboBox::activated, &model, [&model](int index) {
        model.setObservationResult(PrintObservationResult::allCases.at(std::size_t(index)));
    });

    note_ = new UnderlinedLineEdit(10, this);
    note_->setPlaceholderText(localizedText("位置、喷嘴检查结果、间隔等备注", "Position, nozzle-check results, intervals and other notes"));
    column->addWidget(note_);
    connect(note_, &QLineEdit::textEdited, &model, [&model](const QString& text) { model.setObservationNote(text); });

    auto* buttons = new QHBoxLayout;
    record_ = new BorderedButton(localizedText("记录实物观察", "Record physical observation"), std::nullopt, this);
    // A single "&" would mark the next letter as the button's mnemonic instead of showing.
    export_ = new BorderedButton(localizedText("导出诊断与观察记录…", "Export diagnostics && observations…"), std::nullopt, this);
    buttons->addWidget(record_);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Recording and exporting only ask the model; a new card appears when sync() runs.
    connect(record_, &QPushButton::clicked, &model, [&model] { model.recordObservation(); });
    connect(export_, &QPushButton::clicked, &model, [&model] { model.exportDiagnostics(); });

    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("人工记录不会触发打印、清洗或校准，也不会自动把本地 PDF 当作已打印。",
                                                 "Manual records do not trigger printing, cleaning or calibration, and do "
                                                 "not mark a local PDF as physically printed."),
                                   this));
    // Empty until syncCards() fills it in the model's record order.
    cardLayout_ = new QVBoxLayout;
    cardLayout_->setSpacing(spacing);
    column->addLayout(cardLayout_);
    sync();
}

void ObservationLog::sync()
{
    // setValue emits nothing, so no blocker is needed here.
    stepper_->setValue(model_.observationSequence());
    {
        // Silences currentIndexChanged and the picker's other signals while the model's result is
        // shown.
        const QSignalBlocker blocker(result_);
        result_->setCurrentIndex(int(model_.observationResult().value()));
    }
    // Compared first because setText moves the cursor to the end and clears the selection, which
    // would disturb typing as each keystroke is stored and read back.
    if (note_->text() != model_.observationNote()) {
        const QSignalBlocker blocker(note_);
        note_->setText(model_.observationNote());
    }
    syncCards();
}

void ObservationLog::syncCards()
{
    // Records are keyed by PrintObservation::id and cards by observationID(); each new card is
    // parented to the log.
    syncKeyedWidgets(cards_, *cardLayout_, model_.observations(), &PrintObservation::id, &ObservationCard::observationID,
                     [this](const PrintObservation& observation) { return new ObservationCard(observation, this); });
}

} // namespace vaskel
