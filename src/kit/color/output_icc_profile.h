// The summary of an output ICC profile the operator chose for app-managed colour.
#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>

namespace vaskel {

struct OutputICCProfile {
    // The profile's description (even when empty); the file name when it has none.
    QString name;
    // "prtr", "mntr" or "spac".
    QString profileClass;
    // "CMYK" or "RGB".
    QString colorModel;
    int componentCount = 0;
    // SHA-256 of all bytes of the profile, 64 lower-case hexadecimal digits.
    QString sha256;

    bool isPrinterProfile() const { return profileClass == QLatin1String("prtr"); }
    // In the current language: a printer profile still has to match printer, media and quality;
    // any other class only verifies the conversion.
    QString usageNote() const;

    // Reads the whole file, one above largestStoredFile (the most the preset store imports) refused
    // unread with VaskelError naming it and the limit, other read errors passing through as
    // std::filesystem::filesystem_error, and inspects it with the file name as fallback name.
    static OutputICCProfile inspect(const std::filesystem::path& file);
    // Throws VaskelError with the gate's message for a profile not usable as output profile.
    static OutputICCProfile inspect(const QByteArray& data, const QString& fallbackName);
};

} // namespace vaskel
