/*
 * Builds the header row once in the constructor and keeps it current through ViewSync. ViewSync is
 * given every facet of the model (the complement of an empty Facets) with sync() as its callback.
 * The buttons hold no command logic: each triggers the matching QAction of FileCommands, so the
 * header and the File menu run the same code. sync() derives the subtitle, the busy indicator, the
 * enabled states and the Print tooltip from the model each time it runs.
 */
#include "app/views/window/window_header.h"

#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/busy_indicator.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/window/file_commands.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// Width and height in pixels of the square the icon is scaled to fit, keeping its aspect ratio.
constexpr int iconSide = 48;

// An empty path yields a null pixmap without touching the disk. A file that fails to read also
// gives a null image, and so a null pixmap. The scaled size is set on the reader before reading,
// so a 512 × 256 image comes out as 48 × 24.
QPixmap readIcon(const std::filesystem::path& file)
{
    if (file.empty()) {
        return {};
    }
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setScaledSize(reader.size().scaled(iconSide, iconSide, Qt::KeepAspectRatio));
    return QPixmap::fromImage(reader.read());
}

} // namespace

WindowHeader::WindowHeader(VaskelModel& model, FileCommands& commands, QWidget* parent)
    // Whether printing is possible depends on nearly every area of the model.
    : QWidget(parent), model_(model), sync_(*this, model, ~VaskelModel::Facets(), [this] { sync(); })
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 10, 24, 10);
    // The label exists only for a non-null pixmap. Otherwise icon_ stays nullptr and the names
    // start at the row's left margin.
    if (const QPixmap pixmap = readIcon(model.applicationInformation().iconFile()); !pixmap.isNull()) {
        icon_ = new QLabel(this);
        icon_->setPixmap(pixmap);
        icon_->setFixedSize(iconSide, iconSide);
        icon_->setAlignment(Qt::AlignCenter);
        row->addWidget(icon_);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(6);
    title_ = plainLabel(TextRoles::windowTitle, QStringLiteral("velko print vaskel"), this);
    subtitle_ = plainLabel(TextRoles::subtitle, {}, this);
    names->addWidget(title_);
    names->addWidget(subtitle_);
    row->addLayout(names);
    row->addStretch(1);
    busy_ = new BusyIndicator(this);
    row->addWidget(busy_);
    addArtworks_ = new BorderedButton(localizedText("加入更多作品", "Add artworks"), Symbol::photoBadgePlus, this);
    export_ = new BorderedButton(localizedText("导出 PDF", "Export PDF"), Symbol::squareAndArrowUp, this);
    print_ = new BorderedButton(localizedText("打印…", "Print…"), Symbol::printer, this);
    for (QPushButton* button : {addArtworks_, export_, print_}) {
        row->addWidget(button);
    }
    // The buttons only forward clicks to the File menu's actions, so enabling and running the
    // command stay with those actions.
    connect(addArtworks_, &QPushButton::clicked, &commands.addArtworks(), &QAction::trigger);
    connect(export_, &QPushButton::clicked, &commands.exportPDF(), &QAction::trigger);
    connect(print_, &QPushButton::clicked, &commands.printRoll(), &QAction::trigger);
    // The first sync fills the subtitle, states and tooltip before any model change arrives.
    sync();
}

QString WindowHeader::printHelp(const VaskelModel& model)
{
    // Checked in order: a cached native print readiness with a blocking reason comes first, then
    // the roll's export issue. The general help text appears only when neither applies. No cached
    // readiness at all counts as not blocking here.
    if (const auto readiness = model.cachedNativePrintReadiness(); readiness && readiness->blockingReason) {
        return *readiness->blockingReason;
    }
    if (const auto issue = model.rollExportIssue()) {
        return *issue;
    }
    return localizedText("打开系统打印窗口，按实际尺寸打印整卷。", "Open the system print window to print the roll at actual size.");
}

void WindowHeader::sync()
{
    // With a roll width label of "44", the English subtitle reads "Canon iPF9400 · VELKO 18K ·
    // 44-inch canvas".
    setLabelText(*subtitle_, QStringLiteral("Canon iPF9400 · VELKO 18K · ") + model_.rollWidthLabel()
                                 + localizedText(" 英寸 Canvas", "-inch canvas"));
    busy_->setVisible(model_.busy());
    // Adding artworks is blocked only while busy. Export also needs a roll without an export
    // issue. Print is left wholly to the model's canPrintCurrent.
    addArtworks_->setEnabled(!model_.busy());
    export_->setEnabled(!model_.busy() && !model_.rollExportIssue());
    print_->setEnabled(model_.canPrintCurrent());
    // The tooltip is set even while Print is disabled, so it can still say why.
    print_->setToolTip(plainToolTip(printHelp(model_)));
}

} // namespace vaskel
