/*
 * Opens addresses and reveals files through the desktop opener service. When the service reports
 * failure, it shows an explanatory message and stores the address or path in a separate status
 * field, so the user can copy it.
 */
#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"

#include <QFile>

namespace vaskel {

void VaskelModel::openURL(const QUrl& url)
{
    if (!services_.urlOpener->openURL(url)) {
        reportUnopened(localizedText("桌面没有可打开此地址的浏览器或程序，请复制地址：",
                                     "The desktop has no browser or program to open this address. Copy it:"),
                       url.toString());
    }
}

void VaskelModel::revealFile(const std::filesystem::path& file)
{
    if (!services_.urlOpener->revealFile(file)) {
        reportUnopened(localizedText("桌面没有可显示此文件的文件管理器，文件位于：",
                                     "The desktop has no file manager to show this file. It is at:"),
                       QFile::decodeName(QByteArray::fromStdString(file.native())));
    }
}

// The sentence and the address are kept apart, so the address can be shown or copied on its own.
void VaskelModel::reportUnopened(const QString& sentence, const QString& address)
{
    setMessage(sentence);
    assign(messageAddress_, address, Facet::status);
}

} // namespace vaskel
