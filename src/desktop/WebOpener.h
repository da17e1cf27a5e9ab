#pragma once

#include <QString>

// Opens a web address with the desktop's opener. The outcome is not looked
// at: no browser, or a failing opener, leaves everything as it was.
class WebOpener {
public:
    static void Open(const QString& address);
};
