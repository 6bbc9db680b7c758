/*
 * Shows the model's last printer reading for the selected queue, or why there is none. The
 * constructor builds every widget once. It gives its ViewSync member the telemetry and printers
 * facets with sync() as the callback, and ends by calling sync() itself so the empty labels start
 * filled. sync() picks between the no-reading label and the telemetry block. syncTelemetry() fills
 * the four tiles, the sample and reasons lines and one row per marker. The DeviceStatusText
 * functions turn each optional field into text, so an absent value reads as not provided.
 */
#include "app/views/devicelog/device_status_panel.h"

#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/card.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/time_of_day.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// One gap for the outer column, the telemetry block and the marker rows.
constexpr int spacing = 24;

// The single text for any field the reading left out.
QString notProvided()
{
    return localizedText("未提供", "Not provided");
}

} // namespace

namespace DeviceStatusText {

QString queueState(std::optional<std::int64_t> state)
{
    if (!state) {
        return notProvided();
    }
    // A state without a name keeps its number, e.g. 7 gives "State 7".
    switch (*state) {
    case 3:
        return localizedText("空闲", "Idle");
    case 4:
        return localizedText("处理任务中", "Processing");
    case 5:
        return localizedText("停止", "Stopped");
    default:
        return localizedText("状态 ", "State ") + QString::number(*state);
    }
}

QString queuedJobs(std::optional<std::int64_t> count)
{
    return count ? QString::number(*count) : notProvided();
}

QString sampleLine(const PrinterTelemetrySnapshot& telemetry)
{
    const QString sampled = localizedText("采样：", "Sampled: ") + vaskelDateTime(telemetry.sampledAt);
    // A message such as "Paused" gives "Sampled: <time> · Paused"; an empty message adds nothing.
    return telemetry.queueMessage.isEmpty() ? sampled : sampled + QStringLiteral(" · ") + telemetry.queueMessage;
}

std::optional<QString> reasonsLine(const QStringList& reasons)
{
    // Filtering a copy leaves the reading's list untouched; {"none"} gives no line, while {"none",
    // "media-empty"} gives "Queue reports: media-empty".
    QStringList reported = reasons;
    reported.removeAll(QStringLiteral("none"));
    if (reported.isEmpty()) {
        return std::nullopt;
    }
    return localizedText("队列报告：", "Queue reports: ") + reported.join(localizedText("、", ", "));
}

QString markerRow(const PrinterMarkerTelemetry& marker)
{
    // A nameless marker at index 0 is labelled "Supply 1".
    const QString label = marker.name.value_or(localizedText("耗材 ", "Supply ") + QString::number(marker.index + 1));
    QString level;
    if (!marker.level) {
        level = notProvided();
    } else if (*marker.level < 0) {
        // A negative level is shown raw instead of as a percentage, e.g. -1 gives "Unknown (-1)".
        level = localizedText("未知（", "Unknown (") + QString::number(*marker.level) + localizedText("）", ")");
    } else {
        level = QString::number(*marker.level) + u'%';
    }
    return label + QStringLiteral(" · ") + level;
}

} // namespace DeviceStatusText

DeviceStatusPanel::DeviceStatusPanel(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      sync_(*this, model, VaskelModel::Facet::telemetry | VaskelModel::Facet::printers, [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->addWidget(plainLabel(TextRoles::pageTitle, localizedText("设备监控", "Device monitor"), this));
    header->addStretch(1);
    monitor_ = new BorderedButton(localizedText("打开佳能 Printmonitor", "Open Canon Printmonitor"), std::nullopt, this);
    header->addWidget(monitor_);
    refresh_ = new BorderedButton(localizedText("刷新", "Refresh"), std::nullopt, this);
    header->addWidget(refresh_);
    column->addLayout(header);
    // With the model as context object, each lambda runs in the model's thread, and the connection
    // ends when the button or the model is destroyed.
    connect(monitor_, &QPushButton::clicked, &model, [&model] { model.openCanonMonitor(); });
    connect(refresh_, &QPushButton::clicked, &model, [&model] { model.refresh(); });

    column->addWidget(wrappedLabel(TextRoles::panelNote,
                                   localizedText("读取打印系统本地队列提供的状态。它可能是缓存；机器面板与佳能监控的完整信息仍需核对。",
                                                 "Read the status supplied by the local print system queue. It may be "
                                                 "cached; check the printer panel and Canon monitor for complete "
                                                 "information."),
                                   this));
    // Empty until sync() sets either the error or the not-read message.
    noTelemetry_ = wrappedLabel(TextRoles::mutedBody, {}, this);
    column->addWidget(noTelemetry_);

    // Everything that needs a reading lives in this block, so one setVisible shows or hides all of
    // it.
    telemetryBlock_ = new QWidget(this);
    auto* block = new QVBoxLayout(telemetryBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(spacing);
    // buildTiles() parents its row to telemetryBlock_, so it must run after the block exists.
    block->addWidget(buildTiles());
    sample_ = wrappedLabel(TextRoles::note, {}, telemetryBlock_);
    block->addWidget(sample_);
    reasons_ = wrappedLabel(TextRoles::panelBody, {}, telemetryBlock_);
    block->addWidget(reasons_);
    markersNote_ = wrappedLabel(TextRoles::panelBody,
                                localizedText("当前接口未提供墨水或维护墨盒余量；不将缺失信息显示为正常。",
                                              "This interface did not provide ink or maintenance cartridge levels. "
                                              "Missing information is not shown as normal."),
                                telemetryBlock_);
    block->addWidget(markersNote_);
    // Empty at first; syncTelemetry() adds one row here per marker.
    markerLayout_ = new QVBoxLayout;
    markerLayout_->setSpacing(spacing);
    block->addLayout(markerLayout_);
    column->addWidget(telemetryBlock_);
    sync();
}

QWidget* DeviceStatusPanel::buildTiles()
{
    // Tile order; syncTelemetry() lists its values in the same order.
    const QString titles[tileCount] = {
        localizedText("队列状态", "Queue state"),
        localizedText("待处理任务", "Queued jobs"),
        localizedText("维护墨盒", "Maintenance cartridge"),
        localizedText("打印头", "Printhead"),
    };
    auto* row = new QWidget(telemetryBlock_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    for (std::size_t tile = 0; tile < tileCount; ++tile) {
        auto* card = new Card(row);
        auto* stack = new QVBoxLayout(card);
        stack->setContentsMargins(16, 16, 16, 16);
        stack->setSpacing(8);
        tileTitles_[tile] = wrappedLabel(TextRoles::note, titles[tile], card);
        tileValues_[tile] = wrappedLabel(TextRoles::sectionTitle, {}, card);
        stack->addWidget(tileTitles_[tile]);
        stack->addWidget(tileValues_[tile]);
        stack->addStretch(1);
        // Stretch 1 on each card splits the row's width equally among the tiles.
        layout->addWidget(card, 1);
    }
    return row;
}

void DeviceStatusPanel::sync()
{
    // Refresh stays disabled while the model reports a refresh in progress.
    refresh_->setEnabled(!model_.refreshing());
    const std::optional<PrinterTelemetrySnapshot>& telemetry = model_.telemetry();
    // Exactly one of the label and the block is visible.
    noTelemetry_->setVisible(!telemetry);
    telemetryBlock_->setVisible(telemetry.has_value());
    if (telemetry) {
        syncTelemetry(*telemetry);
    } else if (const std::optional<QString>& error = model_.telemetryError()) {
        setLabelText(*noTelemetry_, localizedText("状态读取失败：", "Could not read status: ") + *error);
    } else {
        setLabelText(*noTelemetry_, localizedText("尚未读取设备信息。", "Device information has not been read."));
    }
}

void DeviceStatusPanel::syncTelemetry(const PrinterTelemetrySnapshot& telemetry)
{
    // Same order as the titles in buildTiles(); an empty cartridge or printhead status reads as
    // not provided.
    const QString values[tileCount] = {
        DeviceStatusText::queueState(telemetry.queueState),
        DeviceStatusText::queuedJobs(telemetry.queuedJobCount),
        telemetry.maintenanceCartridgeStatus().value_or(notProvided()),
        telemetry.printheadStatus().value_or(notProvided()),
    };
    for (std::size_t tile = 0; tile < tileCount; ++tile) {
        setLabelText(*tileValues_[tile], values[tile]);
    }
    setLabelText(*sample_, DeviceStatusText::sampleLine(telemetry));
    const std::optional<QString> reasons = DeviceStatusText::reasonsLine(telemetry.queueReasons);
    reasons_->setVisible(reasons.has_value());
    // Cleared when there are no reasons, so the hidden label holds no stale line.
    setLabelText(*reasons_, reasons.value_or(QString()));
    // The missing-levels note shows only when the reading has no markers.
    markersNote_->setVisible(telemetry.markers.empty());

    // Rows are kept by position, which is the marker's index in every reading.
    while (markerRows_.size() > telemetry.markers.size()) {
        // Rows beyond this reading are deleted from the back, e.g. 7 rows and 5 markers deletes
        // rows 6 and 7. Deleting a widget also takes it out of its layout.
        delete markerRows_.back();
        markerRows_.pop_back();
    }
    for (std::size_t marker = 0; marker < telemetry.markers.size(); ++marker) {
        // A row is created only when the index reaches the row count, so going from 2 to 4 markers
        // reuses two rows and adds two.
        if (marker == markerRows_.size()) {
            markerRows_.push_back(wrappedLabel(TextRoles::panelBody, {}, telemetryBlock_));
            markerLayout_->addWidget(markerRows_.back());
        }
        setLabelText(*markerRows_[marker], DeviceStatusText::markerRow(telemetry.markers[marker]));
    }
}

} // namespace vaskel
