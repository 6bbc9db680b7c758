#include "app/model/vaskel_model.h"

#include "base/atomic_file.h"
#include "base/machine_number.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "printcore/manual_cutting_policy.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace vaskel {

namespace {

// The moment in UTC to the whole second, "2023-03-08 14:05:09 +0000"; a moment without a calendar
// date shows its stored number of seconds.
QString utcTimeText(ReferenceDate moment)
{
    const double seconds = moment.secondsSinceReferenceDate();
    const QDateTime dateTime = ReferenceDate(std::floor(seconds)).toDateTime();
    if (!dateTime.isValid()) {
        return QString::fromStdString(shortestNumberText(seconds));
    }
    return QLocale::c().toString(dateTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// The device URI with the password of its user information replaced by "***"
// ("ipp://user:***@host/printers/q"), so that the report can be shown and shared.
QString maskedDeviceURI(const QString& uri)
{
    const qsizetype schemeEnd = uri.indexOf(u"://");
    if (schemeEnd < 0) {
        return uri;
    }
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < uri.size() && !QStringView(u"/?#").contains(uri.at(authorityEnd))) {
        ++authorityEnd;
    }
    const qsizetype at = QStringView(uri).first(authorityEnd).lastIndexOf(u'@');
    const qsizetype colon = uri.indexOf(u':', authorityStart);
    if (at < authorityStart || colon < 0 || colon > at) {
        return uri;
    }
    return uri.first(colon + 1) + QStringLiteral("***") + uri.sliced(at);
}

// One line per driver option: "Resolution / Quality: 300dpi 600dpi [default=600dpi]".
QString driverOptionsBlock(const std::vector<DriverOption>& options)
{
    QStringList lines;
    for (const DriverOption& option : options) {
        lines << option.keyword + QStringLiteral(" / ") + option.label + QStringLiteral(": ")
                     + option.choices.join(u' ') + QStringLiteral(" [default=")
                     + option.defaultChoice.value_or(QStringLiteral("unknown")) + u']';
    }
    return lines.join(u'\n');
}

QString observationLine(const PrintObservation& observation)
{
    const bool english = VaskelLanguage::current() == VaskelLanguage::english;
    const QString sequence = QString::number(observation.sequenceNumber);
    return utcTimeText(observation.createdAt)
         + (english ? QStringLiteral(" Print ") + sequence + u' ' : QStringLiteral(" 第") + sequence + QStringLiteral("张 "))
         + observation.result.label() + QStringLiteral(" | ") + observation.artwork + QStringLiteral(" | ")
         + observation.media + QStringLiteral(" | ") + observation.preset + QStringLiteral(" | ") + observation.colorMode
         + QStringLiteral(" | ICC=") + observation.iccSHA256.value_or(localizedText("无", "None")) + QStringLiteral(" | ")
         + observation.note;
}

} // namespace

QString VaskelModel::diagnosticText() const
{
    const PrinterSnapshot* const printer = selectedPrinter();
    const std::optional<PrinterSnapshot> cuttingPrinter = printer ? std::optional(*printer) : std::nullopt;
    const QStringList lines{
        QStringLiteral("velko print vaskel ") + services_.applicationInformation->versionText(),
        localizedText("记录时间：", "Recorded at: ") + utcTimeText(services_.clock->now()),
        localizedText("队列：", "Queue: ") + (printer ? printer->name : localizedText("未选择", "Not selected")),
        printer ? printer->summary : localizedText("未读取", "Not read"),
        localizedText("URI：", "URI: ") + (printer ? maskedDeviceURI(printer->deviceURI) : localizedText("未知", "Unknown")),
        printer ? driverOptionsBlock(printer->options) : localizedText("未发现队列", "No queue found"),
        printer ? printer->diagnostic : QString(),
        QString(),
        localizedText("用户确认：在机器面板上关闭裁切，现有状态可正常工作。",
                      "User reported: cutting was disabled on the printer panel and the existing setup worked."),
        localizedText("应用策略：不写入裁切、介质库或佳能默认值；没有硬件提交接口。",
                      "App policy: no cutting, media-library or Canon-default writes; no direct hardware submission "
                      "interface."),
        localizedText("本机设置检查：", "Local settings check: ") + protectionMessage_,
        localizedText("变化路径：", "Changed paths: ") + protectionChanges_.join(u'\n'),
        localizedText("当前公开裁切能力：", "Public cutting capability: ")
            + ManualCuttingPolicy::evaluate(cuttingPrinter).blockingReason,
        localizedText("Canvas：", "Canvas: ") + mediaName_
            + localizedText("，面板介质私有参数未读取。", ". Private panel-media parameters have not been read."),
        localizedText("卷布：", "Roll: ") + rollWidthLabel() + QStringLiteral(" × ") + rollLengthLabel()
            + localizedText(" 英寸；", " in; ") + QString::number(rollLayout_.items.size())
            + localizedText(" 幅作品，各自四边 2.5 英寸白边，输出白边外缘裁剪虚线。",
                            " artworks, each with a 2.5-inch border on every side and trim guides at the outer "
                            "border."),
        localizedText("当前色彩：", "Current colour: ") + colorWorkflow_.mode.label() + QStringLiteral(" / ")
            + colorWorkflow_.intent.label(),
        QStringLiteral("ICC") + localizedText("：", ": ") + (icc_ ? icc_->name : localizedText("未选", "Not selected"))
            + QStringLiteral(" / ") + (iccAsset_ ? iccAsset_->sha256 : localizedText("无", "None")),
        localizedText("原图：", "Source image: ")
            + (image_ ? image_->sourceColorProfile.displayName() : localizedText("未导入", "Not imported")),
        localizedText("维护墨盒、打印头：CUPS 未公开时显示未知；空闲不代表设备健康。",
                      "Maintenance cartridge and printhead: unknown when CUPS exposes no data. Idle does not confirm "
                      "hardware health."),
        localizedText("用户描述：连续几张后局部偏紫，位置不固定；原因与修复未经过实物验证。",
                      "Reported issue: purple patches after several prints, in varying positions. Causes and repairs "
                      "have not been physically validated."),
        QString(),
        localizedText("实物观察记录（人工填写，不能当作设备测量）：",
                      "Physical observations (entered manually, not device measurements):"),
    };
    QStringList observations;
    for (const PrintObservation& observation : observations_) {
        observations << observationLine(observation);
    }
    return lines.join(u'\n') + u'\n' + observations.join(u'\n');
}

void VaskelModel::exportDiagnostics()
{
    const std::optional<QString> destination = services_.fileDialogs->saveFile(
        QStringLiteral("velko-print-vaskel-diagnostics.txt"),
        FileType{localizedText("纯文本", "Plain text"), {QStringLiteral("txt")}});
    if (!destination) {
        return;
    }
    try {
        replaceFileAtomically(QFile::encodeName(*destination).toStdString(), diagnosticText().toUtf8().toStdString());
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    setMessage(localizedText("诊断已保存；包含设备 URI 和路径，分享前请检查。",
                             "Diagnostics were saved. They contain device URIs and paths; review before sharing."));
}

} // namespace vaskel
