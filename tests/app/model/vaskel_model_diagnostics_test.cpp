#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"
#include "model_fakes.h"
#include "printcore/manual_cutting_policy.h"
#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "test_files.h"
#include "test_runners.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::FakeFileDialogs;
using testing::InlineRunner;
using testing::TestServices;

const QString shaOfICC = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");

PrinterSnapshot canon(std::vector<DriverOption> options)
{
    PrinterSnapshot printer;
    printer.name = QStringLiteral("Canon_iPF9400");
    printer.summary = QStringLiteral("printer Canon_iPF9400 is idle.  enabled since Wed 08 Mar 2023\n\tReady to print");
    printer.deviceURI = QStringLiteral("ipp://operator:s3cret@plotter.local:631/ipp/print");
    printer.options = std::move(options);
    printer.diagnostic = QStringLiteral("lpstat -o: no answer\nipptool: timed out");
    return printer;
}

// Two options, the second one without a default choice.
std::vector<DriverOption> canonOptions()
{
    return {{QStringLiteral("Resolution"), QStringLiteral("Print Quality"),
             {QStringLiteral("300dpi"), QStringLiteral("600dpi"), QStringLiteral("1200dpi")}, QStringLiteral("600dpi")},
            {QStringLiteral("CNIPFAutoCut"), QStringLiteral("Automatic Cutting"), {QStringLiteral("Yes"), QStringLiteral("No")},
             std::nullopt}};
}

PrintObservation observation(double createdAt, std::int64_t sequence, PrintObservationResult result, const char* note,
                             const char* artwork, const char* preset, const char* colorMode, std::optional<QString> icc)
{
    PrintObservation record;
    record.createdAt = ReferenceDate(createdAt);
    record.sequenceNumber = sequence;
    record.result = result;
    record.note = QString::fromUtf8(note);
    record.artwork = QString::fromUtf8(artwork);
    record.media = QStringLiteral("HP Professional Matte Canvas · J3E87B");
    record.preset = QString::fromUtf8(preset);
    record.colorMode = QString::fromUtf8(colorMode);
    record.iccSHA256 = std::move(icc);
    return record;
}

// Newest first: an English record with an ICC, then one made in Chinese with the fallbacks and a
// note of two lines. Their seconds are cut, not rounded.
std::vector<PrintObservation> twoObservations()
{
    return {observation(700'003'599.999, 4, PrintObservationResult::normal, "Even after the nozzle check", "harbour dusk.tif",
                        "HP Canvas · 60 in", "Convert in the app to the selected ICC", shaOfICC),
            observation(699'990'000.75, 3, PrintObservationResult::purple, "右上角偏紫\n间隔 2 张", "未指定作品", "自定义",
                        "交给佳能驱动管理颜色", std::nullopt)};
}

class VaskelModelDiagnosticsTest : public ::testing::Test {
protected:
    // The model speaks the language current when it is made.
    void open()
    {
        TestServices services(fs::path(folder_.path().toStdString()), std::make_unique<InlineRunner>());
        fileDialogs_ = services.fileDialogs;
        model_ = std::make_unique<VaskelModel>(std::move(services.bundle));
    }

    // A queue with options and reading problems, a changed settings file, a roll of one artwork,
    // app-managed colour with an ICC, an untagged artwork selected and two observations.
    void fillEverything()
    {
        VaskelModelTestAccess::setPrinters(*model_, {canon(canonOptions())});
        VaskelModelTestAccess::setSelectedPrinterName(*model_, QStringLiteral("Canon_iPF9400"));
        VaskelModelTestAccess::setProtectionMessage(*model_, QStringLiteral("Files changed."));
        VaskelModelTestAccess::setProtectionChanges(
            *model_, {QStringLiteral("/etc/cups/ppd/Canon_iPF9400.ppd"), QStringLiteral("/root/.cups/lpoptions")});
        RollLayout roll;
        roll.widthInches = 60.5;
        roll.items = {RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath("/art/harbour dusk.tif"), std::nullopt, 3000,
                                        2000, 10, 6.6666666666666667, std::nullopt, 0, 0, 0)};
        VaskelModelTestAccess::setRollLayout(*model_, roll);
        model_->setColorWorkflow({ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, false});
        VaskelModelTestAccess::setIcc(*model_, OutputICCProfile{QStringLiteral("Canvas Matte RGB"), QStringLiteral("prtr"),
                                                        QStringLiteral("RGB"), 3, shaOfICC});
        VaskelModelTestAccess::setIccAsset(*model_,
                                           ManagedICCAsset{shaOfICC + QStringLiteral(".icc"), shaOfICC, QStringLiteral("canvas.icc")});
        VaskelModelTestAccess::setImage(*model_, ImageMetadata{*FileURL::fromPath("/art/harbour dusk.tif"), 3000, 2000, {},
                                                               SourceColorProfile::untagged(), 10, 6.5, {}, {}});
        VaskelModelTestAccess::setObservations(*model_, twoObservations());
    }

    QStringList reportLines() const { return model_->diagnosticText().split(u'\n'); }

    ScopedDefaultLocale german_{"de_DE"};
    QTemporaryDir folder_;
    FakeFileDialogs* fileDialogs_ = nullptr;
    std::unique_ptr<VaskelModel> model_;
};

TEST_F(VaskelModelDiagnosticsTest, ReportOfAFirstStartEndsWithTheJournalHeadingAndALineFeed)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    open();
    EXPECT_EQ(model_->diagnosticText(), QString::fromUtf8(R"(velko print vaskel 9.8.7
Recorded at: 2023-03-08 20:26:40 +0000
Queue: Not selected
Not read
URI: Unknown
No queue found


User reported: cutting was disabled on the printer panel and the existing setup worked.
App policy: no cutting, media-library or Canon-default writes; no direct hardware submission interface.
Local settings check: Reading existing settings fingerprints…
Changed paths: 
Public cutting capability: No printer is selected. Manual Cutting is unverified; unattended automatic submission is locked.
Canvas: HP Professional Matte Canvas · J3E87B. Private panel-media parameters have not been read.
Roll: 60 × 0 in; 0 artworks, each with a 2.5-inch border on every side and trim guides at the outer border.
Current colour: Let the Canon driver manage color / Relative colorimetric
ICC: Not selected / None
Source image: Not imported
Maintenance cartridge and printhead: unknown when CUPS exposes no data. Idle does not confirm hardware health.
Reported issue: purple patches after several prints, in varying positions. Causes and repairs have not been physically validated.

Physical observations (entered manually, not device measurements):
)"));
}

TEST_F(VaskelModelDiagnosticsTest, ReportOfAFirstStartInChinese)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    open();
    EXPECT_EQ(model_->diagnosticText(), QString::fromUtf8(R"(velko print vaskel 9.8.7
记录时间：2023-03-08 20:26:40 +0000
队列：未选择
未读取
URI：未知
未发现队列


用户确认：在机器面板上关闭裁切，现有状态可正常工作。
应用策略：不写入裁切、介质库或佳能默认值；没有硬件提交接口。
本机设置检查：正在读取现有设置指纹…
变化路径：
当前公开裁切能力：尚未选择打印机。Manual Cutting 未经验证，无人值守自动发送已锁定。
Canvas：HP Professional Matte Canvas · J3E87B，面板介质私有参数未读取。
卷布：60 × 0 英寸；0 幅作品，各自四边 2.5 英寸白边，输出白边外缘裁剪虚线。
当前色彩：交给佳能驱动管理颜色 / 相对色度
ICC：未选 / 无
原图：未导入
维护墨盒、打印头：CUPS 未公开时显示未知；空闲不代表设备健康。
用户描述：连续几张后局部偏紫，位置不固定；原因与修复未经过实物验证。

实物观察记录（人工填写，不能当作设备测量）：
)"));
}

TEST_F(VaskelModelDiagnosticsTest, ReportOfAQueueWithOptionsAndTwoObservations)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    open();
    fillEverything();
    EXPECT_EQ(model_->diagnosticText(), QString::fromUtf8(R"(velko print vaskel 9.8.7
Recorded at: 2023-03-08 20:26:40 +0000
Queue: Canon_iPF9400
printer Canon_iPF9400 is idle.  enabled since Wed 08 Mar 2023
	Ready to print
URI: ipp://operator:***@plotter.local:631/ipp/print
Resolution / Print Quality: 300dpi 600dpi 1200dpi [default=600dpi]
CNIPFAutoCut / Automatic Cutting: Yes No [default=unknown]
lpstat -o: no answer
ipptool: timed out

User reported: cutting was disabled on the printer panel and the existing setup worked.
App policy: no cutting, media-library or Canon-default writes; no direct hardware submission interface.
Local settings check: Files changed.
Changed paths: /etc/cups/ppd/Canon_iPF9400.ppd
/root/.cups/lpoptions
Public cutting capability: Possible cutting-related driver options: CNIPFAutoCut. No verified iPF9400 mapping or device validation is available. Option names and the word Manual do not prove the cutter is disabled. Unattended automatic submission is locked.
Canvas: HP Professional Matte Canvas · J3E87B. Private panel-media parameters have not been read.
Roll: 60,5 × 11,667 in; 1 artworks, each with a 2.5-inch border on every side and trim guides at the outer border.
Current colour: Convert in the app to the selected ICC / Perceptual
ICC: Canvas Matte RGB / 0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0
Source image: No embedded profile reported; sRGB is not assumed
Maintenance cartridge and printhead: unknown when CUPS exposes no data. Idle does not confirm hardware health.
Reported issue: purple patches after several prints, in varying positions. Causes and repairs have not been physically validated.

Physical observations (entered manually, not device measurements):
2023-03-08 21:26:39 +0000 Print 4 Color normal | harbour dusk.tif | HP Professional Matte Canvas · J3E87B | HP Canvas · 60 in | Convert in the app to the selected ICC | ICC=0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0 | Even after the nozzle check
2023-03-08 17:40:00 +0000 Print 3 Local purple shift | 未指定作品 | HP Professional Matte Canvas · J3E87B | 自定义 | 交给佳能驱动管理颜色 | ICC=None | 右上角偏紫
间隔 2 张)"));
}

TEST_F(VaskelModelDiagnosticsTest, ReportOfAQueueWithOptionsAndTwoObservationsInChinese)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    open();
    fillEverything();
    EXPECT_EQ(model_->diagnosticText(), QString::fromUtf8(R"(velko print vaskel 9.8.7
记录时间：2023-03-08 20:26:40 +0000
队列：Canon_iPF9400
printer Canon_iPF9400 is idle.  enabled since Wed 08 Mar 2023
	Ready to print
URI：ipp://operator:***@plotter.local:631/ipp/print
Resolution / Print Quality: 300dpi 600dpi 1200dpi [default=600dpi]
CNIPFAutoCut / Automatic Cutting: Yes No [default=unknown]
lpstat -o: no answer
ipptool: timed out

用户确认：在机器面板上关闭裁切，现有状态可正常工作。
应用策略：不写入裁切、介质库或佳能默认值；没有硬件提交接口。
本机设置检查：Files changed.
变化路径：/etc/cups/ppd/Canon_iPF9400.ppd
/root/.cups/lpoptions
当前公开裁切能力：发现可能涉及裁切的驱动选项：CNIPFAutoCut。尚无经过验证的 iPF9400 驱动映射或设备验证；选项名称和 Manual 字样均不证明刀具关闭。无人值守自动发送已锁定。
Canvas：HP Professional Matte Canvas · J3E87B，面板介质私有参数未读取。
卷布：60,5 × 11,667 英寸；1 幅作品，各自四边 2.5 英寸白边，输出白边外缘裁剪虚线。
当前色彩：应用转换到选定 ICC / 感知
ICC：Canvas Matte RGB / 0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0
原图：未报告嵌入配置；不推定为 sRGB
维护墨盒、打印头：CUPS 未公开时显示未知；空闲不代表设备健康。
用户描述：连续几张后局部偏紫，位置不固定；原因与修复未经过实物验证。

实物观察记录（人工填写，不能当作设备测量）：
2023-03-08 21:26:39 +0000 第4张 颜色正常 | harbour dusk.tif | HP Professional Matte Canvas · J3E87B | HP Canvas · 60 in | Convert in the app to the selected ICC | ICC=0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0 | Even after the nozzle check
2023-03-08 17:40:00 +0000 第3张 局部偏紫 | 未指定作品 | HP Professional Matte Canvas · J3E87B | 自定义 | 交给佳能驱动管理颜色 | ICC=无 | 右上角偏紫
间隔 2 张)"));
}

TEST_F(VaskelModelDiagnosticsTest, QueueWithoutOptionsGivesAnEmptyOptionsLine)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    open();
    PrinterSnapshot bare = canon({});
    bare.diagnostic.clear();
    VaskelModelTestAccess::setPrinters(*model_, {bare});
    VaskelModelTestAccess::setSelectedPrinterName(*model_, bare.name);
    const QStringList lines = reportLines();
    // The summary spans two lines, so the options line is the seventh.
    ASSERT_GT(lines.size(), 9);
    EXPECT_EQ(lines[5], "URI: ipp://operator:***@plotter.local:631/ipp/print");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "");
    EXPECT_TRUE(lines[9].startsWith("User reported: "));
    EXPECT_EQ(lines[13], QStringLiteral("Public cutting capability: ") + ManualCuttingPolicy::evaluate(bare).blockingReason);
}

TEST_F(VaskelModelDiagnosticsTest, OnlyThePasswordOfADeviceURIIsMasked)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    open();
    struct Case {
        const char* uri;
        const char* shown;
    };
    const Case cases[] = {
        {"ipp://user:pa:ss@host/printers/q", "ipp://user:***@host/printers/q"},
        {"smb://user:p%40ss@word@server/share", "smb://user:***@server/share"},
        {"lpd://user@host:515/queue", "lpd://user@host:515/queue"},
        {"socket://10.0.0.5:9100", "socket://10.0.0.5:9100"},
        {"ipp://host/printers/a:b@c", "ipp://host/printers/a:b@c"},
        {"usb://Canon/iPF9400?serial=X:Y@Z", "usb://Canon/iPF9400?serial=X:Y@Z"},
        {"file:/dev/null", "file:/dev/null"},
        {"", ""},
    };
    for (const Case& testCase : cases) {
        PrinterSnapshot printer = canon({});
        printer.summary = QStringLiteral("idle");
        printer.deviceURI = QString::fromUtf8(testCase.uri);
        VaskelModelTestAccess::setPrinters(*model_, {printer});
        VaskelModelTestAccess::setSelectedPrinterName(*model_, printer.name);
        EXPECT_EQ(reportLines()[4], QStringLiteral("URI: ") + QString::fromUtf8(testCase.shown)) << testCase.uri;
    }
}

TEST_F(VaskelModelDiagnosticsTest, ExportWritesTheReportAsUTF8EvenWhileBusy)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    open();
    fillEverything();
    const fs::path target = fs::path(folder_.path().toStdString()) / "诊断.txt";
    fileDialogs_->answers.push_back({QString::fromStdString(target.string())});
    {
        std::ofstream(target) << "an older report";
    }
    const BusyHold busy = model_->holdBusy();

    model_->exportDiagnostics();

    ASSERT_EQ(fileDialogs_->requests.size(), 1u);
    EXPECT_EQ(fileDialogs_->requests[0].kind, FakeFileDialogs::Kind::saveFile);
    EXPECT_EQ(fileDialogs_->requests[0].suggestedName, "velko-print-vaskel-diagnostics.txt");
    ASSERT_EQ(fileDialogs_->requests[0].types.size(), 1);
    EXPECT_EQ(fileDialogs_->requests[0].types[0].extensions, QStringList{QStringLiteral("txt")});
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(fileBytes(target), model_->diagnosticText().toUtf8().toStdString());
    EXPECT_EQ(model_->message(), "诊断已保存；包含设备 URI 和路径，分享前请检查。");
}

TEST_F(VaskelModelDiagnosticsTest, CancelledOrFailedExportWritesNothing)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    open();
    const QString message = model_->message();
    model_->exportDiagnostics();
    EXPECT_EQ(fileDialogs_->requests.size(), 1u);
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);

    const fs::path folderInTheWay = fs::path(folder_.path().toStdString()) / "report.txt";
    fs::create_directory(folderInTheWay);
    const auto entriesBefore = std::distance(fs::directory_iterator(folder_.path().toStdString()), fs::directory_iterator());
    fileDialogs_->answers.push_back({QString::fromStdString(folderInTheWay.string())});
    model_->exportDiagnostics();
    ASSERT_TRUE(model_->errorMessage().has_value());
    EXPECT_TRUE(model_->errorMessage()->contains(QStringLiteral("report.txt"))) << model_->errorMessage()->toStdString();
    EXPECT_EQ(model_->message(), message);
    EXPECT_TRUE(fs::is_directory(folderInTheWay));
    EXPECT_TRUE(fs::is_empty(folderInTheWay));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path().toStdString()), fs::directory_iterator()), entriesBefore)
        << "no temporary file is left";
}

} // namespace
} // namespace vaskel
