#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class SoundOutput;

// The sounds of the draw: a drum roll that loops while the photos flip,
// and a fanfare when the winner shows. The party's own sounds replace
// them: draw.wav, draw.ogg or draw.mp3 beside the photos for the drum
// roll, win.* for the fanfare (the name in any letter case; where there
// are several, .wav goes before .ogg, .ogg before .mp3). A file that cannot
// be played is said once on stderr, and the built-in sound plays instead;
// so is a missing sound server, and then the raffle runs silently.
//
// Every sound is decoded when the object is made, off the window thread,
// and plays from a thread of its own: none of this ever waits.
//
// Threads: belongs to the window thread.
class DrawSounds : public QObject {
    Q_OBJECT
public:
    // server: the sound server's address, as PULSE_SERVER takes it; empty
    // for the desktop's own.
    DrawSounds(const QByteArray& photoFolder, bool muted, const QByteArray& server = {},
               QObject* parent = nullptr);
    ~DrawSounds() override;

    // The drum roll, from its top.
    void DrawStarted();
    // The drum roll fades out.
    void DrawEnded();
    // The fanfare.
    void WinnerShown();

    bool Muted() const { return muted; }
    void SetMuted(bool muted);
    void ToggleMute() { SetMuted(!muted); }

    // The party's own sound called name ("draw", "win") in photoFolder, or
    // empty when it has none.
    static QByteArray PartySound(const QByteArray& photoFolder, const QByteArray& name);

signals:
    void MutedChanged(bool muted);
    // Cues are heard from now on.
    void Ready();
    // A sound playing was cut short for a moment: the machine was too busy
    // to go on with it in time.
    void RanDry();

private:
    bool muted;
    std::unique_ptr<SoundOutput> output;
};
