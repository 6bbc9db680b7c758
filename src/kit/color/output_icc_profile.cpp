/*
 * Summarises an output ICC profile for the operator. The file is read up to a size limit, and the
 * bytes go through the colour processor's gate as an output profile. The summary then takes the
 * profile's description (or the file name), its class, colour model and component count, and a
 * SHA-256 of the bytes. usageNote() gives advice in the current language according to the class.
 */
#include "kit/color/output_icc_profile.h"

#include "kit/color/color_processor.h"
#include "kit/record_coding.h"
#include "localization/vaskel_language.h"

#include <QCryptographicHash>
#include <QFile>

namespace vaskel {

QString OutputICCProfile::usageNote() const
{
    if (isPrinterProfile()) {
        return localizedText("打印机 ICC；仍须核对佳能机型、油画布介质和打印质量是否匹配。",
                             "Printer ICC profile. Confirm it matches the Canon model, canvas media and print quality.");
    }
    return localizedText("此 ICC 不是打印机输出类配置，只适合转换验证，不能代替匹配油画布的打印机 ICC。",
                         "This is not a printer output profile. Use it only to verify conversion, not as a substitute for a printer ICC matched to the canvas.");
}

OutputICCProfile OutputICCProfile::inspect(const std::filesystem::path& file)
{
    const QByteArray data = readStoredFile(
        file, localizedText("“%1”大于 %2 MiB，超过 ICC 配置文件的上限，可能不是 ICC 配置文件。",
                            "“%1” is larger than %2 MiB, the limit for an ICC profile; it is probably not an ICC "
                            "profile."));
    // The file name is converted from its native encoding with QFile::decodeName.
    return inspect(data, QFile::decodeName(QByteArray::fromStdString(file.filename().native())));
}

OutputICCProfile OutputICCProfile::inspect(const QByteArray& data, const QString& fallbackName)
{
    // Passing true asks the gate to judge the bytes as an output profile. A refusal leaves
    // inspect() before any summary is built.
    const ParsedICC parsed = ColorProcessor::parseICC(data, true);
    return {
        .name = parsed.description.value_or(fallbackName),
        .profileClass = parsed.profileClass,
        .colorModel = parsed.colorModel == IccColorModel::cmyk ? QStringLiteral("CMYK") : QStringLiteral("RGB"),
        .componentCount = parsed.componentCount,
        .sha256 = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()),
    };
}

} // namespace vaskel
