/*
 * Finds the party's own drum roll and fanfare in the photo folder, with the built-in sounds behind
 * them, and hands both to a SoundOutput. The output's failures are written to stderr, and its
 * readiness and shortfalls are passed on as signals. Muting is kept here as well as in the output,
 * and MutedChanged is emitted only on a real change.
 */
#include "DrawSounds.h"

#include "SoundOutput.h"
#include "base/Failure.h"
#include "base/ThreadCheck.h"

#include <dirent.h>

#include <array>

namespace {

// Indices into the tracks handed to SoundOutput; Play and Halt take them.
enum Track { kDrumRoll, kFanfare };

constexpr std::array<const char*, 3> kExtensions = {".wav", ".ogg", ".mp3"};

}  // namespace

QByteArray DrawSounds::PartySound(const QByteArray& photoFolder, const QByteArray& name) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(photoFolder.constData()), closedir);
    if (!dir)
        return {};
    QByteArray found;
    // foundRank starts past the last extension, and the inner loop tries only better ranks. So a
    // .wav read after a .mp3 still replaces it, and once a .wav is found, no other extension is
    // tried.
    size_t foundRank = kExtensions.size();
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray fileName(entry->d_name);
        const QByteArray lower = fileName.toLower();
        for (size_t rank = 0; rank < foundRank; ++rank) {
            if (lower == name + kExtensions[rank]) {
                found = fileName;
                foundRank = rank;
                break;
            }
        }
    }
    // The name is appended to photoFolder with no separator between them, so the folder must end
    // in one.
    return found.isEmpty() ? QByteArray() : photoFolder + found;
}

DrawSounds::DrawSounds(const QByteArray& photoFolder, bool muted, const QByteArray& server, QObject* parent)
    : QObject(parent), muted(muted) {
    std::vector<SoundOutput::Track> tracks(2);
    // The third field says whether the track loops; only the drum roll does.
    tracks[kDrumRoll] = {PartySound(photoFolder, "draw"), QStringLiteral(":/sounds/drum-roll.wav"), true};
    tracks[kFanfare] = {PartySound(photoFolder, "win"), QStringLiteral(":/sounds/fanfare.wav"), false};
    output = std::make_unique<SoundOutput>(tracks, server);
    output->SetMuted(muted);
    connect(output.get(), &SoundOutput::FileUnplayable, this, [](const QByteArray& file, const QString& why) {
        SayOnStderr(file + ": cannot be played (" + why.toUtf8() + "); the built-in sound plays instead");
    });
    connect(output.get(), &SoundOutput::SoundLost, this, [](const QString& why) {
        SayOnStderr("no sound (" + why.toUtf8() + "); the raffle goes on silently");
    });
    connect(output.get(), &SoundOutput::SoundReady, this, &DrawSounds::Ready);
    connect(output.get(), &SoundOutput::RanDry, this, &DrawSounds::RanDry);
}

DrawSounds::~DrawSounds() {
    CheckOnOwnThread(this, "DrawSounds");
}

void DrawSounds::DrawStarted() {
    output->Play(kDrumRoll);
}

void DrawSounds::DrawEnded() {
    output->Halt(kDrumRoll);
}

void DrawSounds::WinnerShown() {
    output->Play(kFanfare);
}

void DrawSounds::SetMuted(bool quiet) {
    if (quiet == muted)
        return;
    muted = quiet;
    output->SetMuted(muted);
    emit MutedChanged(muted);
}
