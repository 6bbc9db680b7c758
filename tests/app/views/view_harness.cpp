/*
 * Helpers shared by the widget tests, built on one running QApplication. Screenshots get a
 * language suffix, so the two language runs of a test write separate files. fitHeight and
 * ShownView call settle after resizing or showing, so layout and posted updates have run before a
 * test inspects or grabs a widget.
 */
#include "view_harness.h"

#include "app/views/widgets/line_limited_label.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace vaskel::testing {

std::filesystem::path saveScreenshot(QWidget& widget, const QString& name)
{
    const std::filesystem::path folder = VASKEL_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    // The file name is the given name, a dash and the current language tag: "card" under English
    // becomes card-en.png.
    const std::filesystem::path path = folder / (name.toStdString() + "-" + languageTag(VaskelLanguage::current()) + ".png");
    // Polishing applies the style first, so the grab matches what would be shown even for a widget
    // that was never made visible.
    widget.ensurePolished();
    // A failed save throws instead of returning the path of a file that was not written.
    if (!widget.grab().save(QString::fromStdString(path.string()), "PNG")) {
        throw std::runtime_error("could not save the screenshot " + path.string());
    }
    return path;
}

void fitHeight(QWidget& widget)
{
    // The width is kept. The height comes from heightForWidth when the widget has one, such as
    // wrapped text, and otherwise from the size hint.
    widget.resize(widget.width(), widget.hasHeightForWidth() ? widget.heightForWidth(widget.width()) : widget.sizeHint().height());
    settle();
}

bool showActive(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
    // Returns false after Qt's default timeout if the window is never activated.
    return QTest::qWaitForWindowActive(&window);
}

void settle()
{
    // Twice: a zero-timeout timer that a posted event starts fires on the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

QRect placeIn(const QWidget& widget, const QWidget& ancestor)
{
    return {widget.mapTo(&ancestor, QPoint(0, 0)), widget.size()};
}

std::string languageTag(VaskelLanguage language)
{
    // Every language other than English maps to "zh".
    return language == VaskelLanguage::english ? "en" : "zh";
}

namespace {

// Shared by both labelTexts overloads; Label only needs a text() member.
template <typename Label>
QStringList textsOf(std::span<Label* const> labels)
{
    QStringList texts;
    for (const Label* label : labels) {
        texts << label->text();
    }
    return texts;
}

} // namespace

QStringList labelTexts(std::span<QLabel* const> labels)
{
    return textsOf(labels);
}

QStringList labelTexts(std::span<LineLimitedLabel* const> labels)
{
    return textsOf(labels);
}

} // namespace vaskel::testing
