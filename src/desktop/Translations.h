#pragma once

class QCoreApplication;

// Qt's own texts, such as the buttons of its dialogs ("OK", "Cancel") and
// the labels of its folder dialog, in the desktop's language: the window's
// own texts are Chinese, and a box that says "Cancel" beside them looks
// broken. Debian keeps Qt's translations in qt6-translations-l10n; without
// them, or in a language they lack, Qt's English stays.
class Translations {
public:
    // On the window thread, before the first dialog; the translator lives
    // as long as the application.
    static void Install(QCoreApplication& application);
};
