/*
 * Builds the five safety notes as fixed-size labels on a fixed-size card, and supplies the size
 * and summary texts that the dialog reuses. The constructor pairs each note's text with a text
 * role and measures each at labelWidth to size its label. It sums those heights with the margins
 * and gaps to fix the panel's height. inchSize() turns points into inches and is shared by the
 * first note, the summary and the dialog's paper-size row.
 */
#include "app/views/print/native_print_safety_accessory.h"

#include "app/views/widgets/plain_text.h"
#include "kit/layout/print_units.h"
#include "kit/layout/roll_artwork.h"
#include "localization/vaskel_language.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace vaskel {

namespace {

constexpr ThemeColour pink{255, 55, 95};
constexpr TextRole sizeRole{14, QFont::Medium, VaskelTheme::text};
constexpr TextRole cuttingRole{12, QFont::Normal, pink};
constexpr int margin = 16;
constexpr int spacing = 12;

} // namespace

NativePrintSafetyAccessory::NativePrintSafetyAccessory(Size paperSizePoints, const ColorWorkflow& workflow,
                                                       QWidget* parent)
    : Card(parent)
{
    setWindowTitle(localizedText("velko print vaskel · 打印前核对", "velko print vaskel · Pre-print review"));
    const QString size = inchSize(paperSizePoints);
    // Only the colour note depends on the workflow. For app-managed PDFs it asks for Canon colour
    // correction to be turned off; for other modes it leaves colour to the driver.
    const bool appManaged = workflow.mode == ColorManagementMode::appManaged;
    // Kept in the same order as notes_, which the loop below fills by index.
    const std::pair<TextRole, QString> texts[] = {
        {sizeRole, localizedText("原始 PDF：%1 英寸 · 比例固定为 100%", "Original PDF: %1 in · Scale fixed at 100%").arg(size)},
        {cuttingRole,
         localizedText("Manual Cutting：机器上已关闭。请在佳能“自动裁切”中核对本次作业遵从机器设置（Printer Default）或已关闭；本程序不填写裁切参数。",
                       "Manual Cutting: disabled on the printer. In Canon Automatic Cutting, confirm that this job uses "
                       "Printer Default or cutting is off. This app does not fill in cutter parameters.")},
        {TextRoles::detail, localizedText("Canvas 介质和打印质量请沿用你已正常工作的佳能设置。",
                                 "For canvas media and print quality, keep the Canon settings that already work for you.")},
        {TextRoles::detail, appManaged ? localizedText("颜色：此 PDF 已由应用转换，请关闭佳能颜色校正，避免重复转换。",
                                              "Colour: the app has converted this PDF. Turn off Canon colour correction to "
                                              "avoid converting it twice.")
                              : localizedText("颜色：保留图像配置，由佳能驱动管理。",
                                              "Colour: the image profile is preserved for the Canon driver to manage.")},
        {TextRoles::detail, localizedText("打印机纸边的虚线可能被不可打印区域截掉；不要用缩放补偿。",
                                 "Trim guides near the paper edge may be clipped by non-printable margins. Do not "
                                 "compensate by scaling.")},
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    // The margins plus the gaps between the five notes: 2 × 16 + 12 × 4 = 80, before any text
    // height is added.
    int height = 2 * margin + spacing * (int(notes_.size()) - 1);
    for (std::size_t index = 0; index < notes_.size(); ++index) {
        const auto& [role, text] = texts[index];
        QLabel* note = wrappedLabel(role, text, this);
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The height the text takes at the panel's width, as the label lays it out.
        const int textHeight = int(std::ceil(
            QFontMetricsF(note->font()).boundingRect(QRectF(0, 0, labelWidth, INT_MAX), Qt::TextWordWrap, text).height()));
        // Fixing the label at the measured size makes it wrap at the measured width, so its height
        // matches the height added to the panel.
        note->setFixedSize(labelWidth, textHeight);
        column->addWidget(note);
        notes_[index] = note;
        height += textHeight;
    }
    // When minimumHeight is more than the notes need, the stretch collects the extra space below
    // the last note.
    column->addStretch(1);
    // labelWidth is panelWidth less both margins (440 − 32 = 408). Example: notes measuring 180
    // pixels in total give 260, so the panel is raised to 300.
    setFixedSize(panelWidth, std::max(minimumHeight, height));
}

std::vector<NativePrintSafetyAccessory::SummaryItem> NativePrintSafetyAccessory::summaryItems(Size paperSizePoints,
                                                                                              const ColorWorkflow& workflow)
{
    return {
        {localizedText("原始 PDF 尺寸", "Original PDF size"),
         inchSize(paperSizePoints) + localizedText(" 英寸", " in")},
        {QStringLiteral("Manual Cutting"), localizedText("由佳能驱动和机器面板控制；请核对本次设置。",
                                                         "Controlled by the Canon driver and printer panel. Check this "
                                                         "job’s settings.")},
        {localizedText("颜色", "Colour"), workflow.mode.label()},
    };
}

QString NativePrintSafetyAccessory::inchSize(Size paperSizePoints)
{
    // Each side is divided by PrintUnits::pointsPerInch on its own and formatted by
    // formatInchesForMessage, width first.
    return formatInchesForMessage(paperSizePoints.width / PrintUnits::pointsPerInch) + QStringLiteral(" × ")
           + formatInchesForMessage(paperSizePoints.height / PrintUnits::pointsPerInch);
}

} // namespace vaskel
