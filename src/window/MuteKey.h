#pragma once

#include <QObject>

class DrawSounds;
class QWidget;

// M mutes the draw's sounds, and M again brings them back, anywhere in the
// window it is installed in; each window of the raffle installs one. A
// list with the focus keeps its letters to find names by, M among them.
//
// Threads: the window thread's, like the window.
class MuteKey : public QObject {
    Q_OBJECT
public:
    // Lives as the window's child; sounds outlives the window.
    MuteKey(QWidget* window, DrawSounds& sounds);
};
