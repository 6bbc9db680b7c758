// The safety notes of the print dialog: what the operator checks before pressing Print. Five
// wrapping notes on a panel 440 pixels wide: the PDF's physical size at a scale fixed to 100 %,
// the printer's cutting setting (in pink), media and quality, what the colour mode expects of the
// driver, and that trim guides near the paper edge may be clipped. The dialog also lists the
// panel's three summary items. It shows text only; its texts are in the language current when it
// is built.
#pragma once

#include "app/views/widgets/card.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/rect.h"

#include <QString>

#include <array>
#include <vector>

class QLabel;

namespace vaskel {

class NativePrintSafetyAccessory : public Card {
public:
    // One line of the summary: what is summarised and its value.
    struct SummaryItem {
        QString name;
        QString description;

        friend bool operator==(const SummaryItem&, const SummaryItem&) = default;
    };

    static constexpr int panelWidth = 440;
    static constexpr int labelWidth = 408;
    static constexpr int minimumHeight = 300;

    // The notes for a page of `paperSizePoints` printed from a PDF made with `workflow` (only its
    // mode is read). Its windowTitle() is "velko print vaskel · Pre-print review". The panel is
    // panelWidth wide and as high as the larger of minimumHeight and 80 plus the notes' text
    // heights at labelWidth, each rounded up to a whole pixel.
    NativePrintSafetyAccessory(Size paperSizePoints, const ColorWorkflow& workflow, QWidget* parent = nullptr);

    // The five notes, top to bottom.
    const std::array<QLabel*, 5>& notes() const { return notes_; }

    // The original PDF size, the cutting reminder and the colour mode's label.
    static std::vector<SummaryItem> summaryItems(Size paperSizePoints, const ColorWorkflow& workflow);
    // The page's width and height in inches, "60 × 200", each as formatInchesForMessage writes it.
    static QString inchSize(Size paperSizePoints);

private:
    std::array<QLabel*, 5> notes_{};
};

} // namespace vaskel
