#pragma once

#include <QByteArray>

// Asks the operator for the photo folder in the desktop's folder dialog,
// before the raffle window exists.
class FolderChooser {
public:
    // The chosen folder, absolute and ending in '/'; empty when the dialog
    // was cancelled. startFolder may be empty: the working folder.
    static QByteArray Ask(const QByteArray& startFolder);

    static QString Caption();
};
