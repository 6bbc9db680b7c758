/*
 * Builds the settings for one roll PDF and checks them again after the dialog. makePrintInfo fills
 * only the queue, orientation and physical size and leaves every other field at its default.
 * verify rejects any drift in queue, size, scale or orientation. Both take their values from the
 * same geometry, so fresh settings pass verify on the same non-empty queue.
 */
#include "printcore/native_print_settings.h"

#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"

#include <cmath>

namespace vaskel {

NativePrintSettings NativePrintFactory::makePrintInfo(const NativePrintGeometry& geometry,
                                                      const std::optional<QString>& queueName)
{
    NativePrintSettings settings;
    // A missing queue becomes an empty name, which verify always refuses.
    settings.queueName = queueName.value_or(QString());
    settings.orientation = geometry.paperOrientation();
    settings.paperSizePoints = geometry.physicalSizePoints();
    return settings;
}

void NativePrintFactory::verify(const NativePrintSettings& settings, const NativePrintGeometry& geometry,
                                const QString& queueName)
{
    // The explicit empty test stops an empty settings queue from passing against an empty
    // requested name.
    if (settings.queueName.isEmpty() || settings.queueName != queueName) {
        throw VaskelError::invalid(localizedText("原生打印会话未保留指定队列，已停止打印。",
                                                 "The native print session did not retain the specified queue. "
                                                 "Printing was stopped."));
    }
    const Size& physical = geometry.physicalSizePoints();
    // Written as !(difference <= 0.000001) rather than > so that a NaN scale also fails.
    const double scaleDifference = std::fabs(settings.scalingFactor - 1);
    if (!withinPointTolerance(settings.paperSizePoints.width, physical.width)
        || !withinPointTolerance(settings.paperSizePoints.height, physical.height) || !(scaleDifference <= 0.000001)
        || settings.orientation != geometry.paperOrientation()) {
        throw VaskelError::invalid(localizedText("打印系统未保留实际页面尺寸与 100% 比例，已停止打印以避免作品缩小。",
                                                 "The print system did not retain the physical page size and 100% "
                                                 "scale. Printing was stopped to avoid shrinking the artwork."));
    }
}

} // namespace vaskel
