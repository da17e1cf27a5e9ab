/*
 * Binds M in a window to toggling the draw's sounds.
 */
#include "MuteKey.h"

#include "sound/DrawSounds.h"

#include <QShortcut>
#include <QWidget>

MuteKey::MuteKey(QWidget* window, DrawSounds& sounds) : QObject(window) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_M), window);
    // Held down, M toggles once, not repeatedly.
    key->setAutoRepeat(false);
    connect(key, &QShortcut::activated, &sounds, &DrawSounds::ToggleMute);
}
