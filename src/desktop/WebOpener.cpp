/*
 * Hands the address, parsed as a URL, to QDesktopServices.
 */
#include "WebOpener.h"

#include <QDesktopServices>
#include <QUrl>

void WebOpener::Open(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}
