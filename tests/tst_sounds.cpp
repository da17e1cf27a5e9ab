// The draw's sounds piece by piece: the built-in ones, decoding the party's
// own, a sound as it plays, which files a folder offers, the M key, and
// the sound thread against a sound server of the test's own.

#include "NullSoundServer.h"
#include "SoundFixtures.h"
#include "SoundRecording.h"
#include "TestFolder.h"
#include "sound/DrawSounds.h"
#include "sound/SoundDecoder.h"
#include "sound/SoundOutput.h"
#include "sound/SoundVoice.h"
#include "widgets/ErrorBox.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

// SoundsTest covers the built-in clips, SoundDecoder, SoundVoice rendering, DrawSounds, and
// SoundOutput playing to a NullSoundServer whose output SoundRecording captures. Error boxes are
// caught into boxes, as in the roster test.
class SoundsTest : public QObject {
    Q_OBJECT

private slots:
    void builtInSoundsArePleasant();
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
    void loopGoesRoundWithoutASeam();
    void fadesOutWithinItsTime();
    void soundThatDoesNotLoopEndsAtItsEnd();
    void partySound_data();
    void partySound();
    void mKeyMutesExceptInAList();
    void cuesReachTheServer();
    void serverGoneAndBack();

private:
    QStringList boxes;
    const ScopedOverride<ErrorBox::Presenter> presenter =
        ErrorBox::PresentElsewhere([this](const QString&, const QString& text) { boxes << text; });
};

namespace {

// Opens a Qt resource and decodes its bytes. It returns a default-constructed SoundClip if opening
// or decoding fails.
SoundClip BuiltIn(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Result<SoundClip> clip = SoundDecoder::DecodeBytes(file.readAll());
    return clip.Ok() ? std::move(clip).Value() : SoundClip{};
}

// Returns the largest absolute sample in [from, to). `to` is clamped to the sample count, and an
// empty range gives 0.
float PeakOf(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX) {
    float peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// Gives steady_clock time in seconds. Cue times are taken with it and passed to the recording's
// WaitUntil, SampleAt and Peak.
double MonotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A mono clip holding 0, 1, 2, ... scaled down: each sample tells where it came from.
std::shared_ptr<const SoundClip> CountingClip(long frames) {
    // With 1000 frames, frame 0 holds 0.001 and frame 999 holds 1.0, so each value maps back to a
    // single frame index.
    auto clip = std::make_shared<SoundClip>();
    clip->rate = 48000;
    clip->channels = 1;
    for (long i = 0; i < frames; ++i)
        clip->samples.push_back(float(i + 1) / float(frames));
    return clip;
}

// The peak below which a stretch of recording counts as silent.
constexpr float kSilence = 1e-3f;
// The level the fanfare's first milliseconds reach and the drum roll never
// does: the tests tell the two apart by it.
constexpr float kFanfareOnset = 0.45f;

}  // namespace

void SoundsTest::builtInSoundsArePleasant() {
    const SoundClip drum = BuiltIn(QStringLiteral(":/sounds/drum-roll.wav"));
    const SoundClip fanfare = BuiltIn(QStringLiteral(":/sounds/fanfare.wav"));
    QCOMPARE(drum.rate, 48000);
    QCOMPARE(fanfare.rate, 48000);
    // The drum roll must last at least half a second at 48000 frames per second.
    QVERIFY(drum.Frames() >= 48000 / 2);

    // The loop's seam: from its last sample back to its first is no larger
    // a step than any within it (16-bit rounding aside).
    float largestStep = 0;
    // The largest step between neighbouring samples anywhere in the roll.
    for (size_t i = 1; i < drum.samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(drum.samples[i] - drum.samples[i - 1]));
    const float seam = std::abs(drum.samples.front() - drum.samples.back());
    QVERIFY2(seam <= largestStep / 4,
             qPrintable(QStringLiteral("seam %1, largest step %2").arg(seam).arg(largestStep)));
    // A steady roll: every 50 ms holds a stroke.
    for (size_t at = 0; at + 2400 <= drum.samples.size(); at += 600)
        QVERIFY2(PeakOf(drum.samples, at, at + 2400) > 0.1f, qPrintable(QString::number(at)));
    QVERIFY(PeakOf(drum.samples) < 0.3f);

    // No clipping, an attack at once, and silence at the end.
    QVERIFY(PeakOf(fanfare.samples) < 0.95f);
    // 96 samples is 2 ms at 48 kHz.
    QVERIFY(PeakOf(fanfare.samples, 0, 96) >= kFanfareOnset);  // within 2 ms
    const size_t frames = fanfare.samples.size();
    // The last 480 samples (10 ms at 48 kHz) must be below kSilence.
    QVERIFY(PeakOf(fanfare.samples, frames - 480) < kSilence);
    // The roll must stay under the fanfare's onset level, so the recording checks can tell the two
    // sounds apart.
    QVERIFY(PeakOf(drum.samples) < kFanfareOnset);
}

// Each row gives the tone to write (format, rate, channels, length) and what decoding must give
// back. Six channels come back as one. A 0.01 s click comes back padded to at least 0.1 s.
void SoundsTest::decodes_data() {
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("channelsDecoded");
    QTest::addColumn<double>("secondsDecoded");  // at least; up to 0.1 s more for an MP3's padding

    QTest::newRow("WAV, 44.1 kHz stereo") << QByteArray("win.wav") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100
                                          << 2 << 0.5 << 2 << 0.5;
    QTest::newRow("Ogg Vorbis") << QByteArray("draw.ogg") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 48000 << 1
                                << 1.0 << 1 << 1.0;
    QTest::newRow("MP3") << QByteArray("draw.mp3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 44100 << 2
                         << 1.0 << 2 << 1.0;
    QTest::newRow("six channels, mixed down to one") << QByteArray("win.wav") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT)
                                                     << 48000 << 6 << 0.5 << 1 << 0.5;
    QTest::newRow("a click, padded to 0.1 s") << QByteArray("win.wav") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                              << 48000 << 1 << 0.01 << 1 << 0.1;
}

void SoundsTest::decodes() {
    QFETCH(QByteArray, fileName);
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, seconds);
    QFETCH(int, channelsDecoded);
    QFETCH(double, secondsDecoded);
    TestFolder folder;
    // Writes a 1000 Hz tone in the row's format, length, rate and channel count.
    QVERIFY(WriteTone(folder.Path() + fileName, format, 1000, seconds, rate, channels));
    const Result<SoundClip> decoded = SoundDecoder::DecodeFile(folder.Path() + fileName);
    QVERIFY2(decoded.Ok(), decoded.Ok() ? "" : qPrintable(decoded.Error().text));
    const SoundClip& clip = decoded.Value();
    QCOMPARE(clip.rate, rate);
    QCOMPARE(clip.channels, channelsDecoded);
    // Frame count must fall between secondsDecoded and 0.1 s more. For the MP3 row that is 44100
    // to 44100 * 1.1 frames.
    QVERIFY(clip.Frames() >= long(secondsDecoded * rate));
    QVERIFY(clip.Frames() <= long((secondsDecoded + 0.1) * rate));
    // The click row is too short to measure a frequency, so only its length is checked.
    if (seconds >= 0.1) {
        // The tone, over its middle (an encoder's padding at either end aside).
        std::vector<float> first;
        // Takes frames from a quarter to half of the clip, first channel only, because samples are
        // interleaved at f * channels.
        for (long f = clip.Frames() / 4; f < clip.Frames() / 2; ++f)
            first.push_back(clip.samples[size_t(f * clip.channels)]);
        // Rounds to the nearest 10 Hz: 1003 Hz gives 100.3, rounded to 100, times 10 gives 1000.
        QCOMPARE(qRound(ToneFrequency(first.data(), long(first.size()), rate) / 10) * 10, 1000);
    }
}

void SoundsTest::refuses_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("why");

    // An empty `why` means any non-empty error text is accepted.
    QTest::newRow("not a sound") << QByteArray("junk") << QString();
    QTest::newRow("empty file") << QByteArray("empty") << QString();
    QTest::newRow("silence of no length") << QByteArray("no frames") << QStringLiteral("no sound in it");
    QTest::newRow("a folder") << QByteArray("folder") << QStringLiteral("not a regular file");
    // The FIFO has no writer, so a decoder that opened it for reading and waited would hang the
    // test.
    QTest::newRow("a FIFO, never waited on") << QByteArray("fifo") << QStringLiteral("not a regular file");
    // Creates no file at all. The expected text is the system's message for a missing file.
    QTest::newRow("gone") << QByteArray("gone") << QStringLiteral("No such file or directory");
}

void SoundsTest::refuses() {
    QFETCH(QByteArray, kind);
    QFETCH(QString, why);
    TestFolder folder;
    // Every kind uses the same .mp3 name, so the extension does not decide the outcome.
    const QByteArray name = "draw.mp3";
    if (kind == "junk")
        folder.File(name, QByteArray(5000, 'x'));
    else if (kind == "empty")
        folder.File(name);
    else if (kind == "no frames")
        QVERIFY(WriteTone(folder.Path() + name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0));
    else if (kind == "folder")
        folder.Folder(name);
    else if (kind == "fifo")
        folder.Fifo(name);
    const Result<SoundClip> decoded = SoundDecoder::DecodeFile(folder.Path() + name);
    QVERIFY(!decoded.Ok());
    // Every refusal must carry some text, even when the exact wording is not checked.
    QVERIFY(!decoded.Error().text.isEmpty());
    if (!why.isEmpty())
        QCOMPARE(decoded.Error().text, why);
}

void SoundsTest::loopGoesRoundWithoutASeam() {
    constexpr long kFrames = 1000;
    SoundVoice voice(true);
    voice.SetClip(CountingClip(kFrames));
    voice.Start();
    // Asked for in blocks that end anywhere, the way a server asks.
    std::vector<float> out;
    // 333 + 1 + 777 + 1000 + 389 = 2500 frames, which is two and a half rounds of the 1000-frame
    // clip. Block ends fall both on and across the loop point.
    for (const long block : {333L, 1L, 777L, 1000L, 389L}) {
        std::vector<float> part(static_cast<size_t>(block));
        QCOMPARE(voice.Render(part.data(), block), block);
        out.insert(out.end(), part.begin(), part.end());
    }
    // Past its fade in, frame after frame of the clip, round and round.
    const long fadeIn = 48000 * SoundVoice::kFadeIn.count() / 1000;
    for (long i = fadeIn + 1; i < long(out.size()); ++i)
        QCOMPARE(out[size_t(i)], float(i % kFrames + 1) / float(kFrames));
    // The fade in rises from silence.
    QVERIFY(out[0] < 0.01f);
}

void SoundsTest::fadesOutWithinItsTime() {
    SoundVoice voice(true);
    auto flat = std::make_shared<SoundClip>();
    flat->rate = 48000;
    flat->channels = 2;
    // A flat stereo clip at 0.5 with 4800 frames, so the fade's own shape shows in the output.
    flat->samples.assign(2 * 4800, 0.5f);
    voice.SetClip(flat);
    voice.Start();
    std::vector<float> out(2 * 48000);
    // Renders 480 frames first, so the fade out starts from a voice that is already playing.
    voice.Render(out.data(), 480);
    voice.FadeOut();
    QVERIFY(voice.FadingOut());
    // Asked for 48000 frames, the voice returns only as many as the fade lasts. This must be
    // within one frame of kFadeOut at 48 kHz.
    const long fade = voice.Render(out.data(), 48000);
    QVERIFY(!voice.Playing());
    QVERIFY(fade <= 48000 * SoundVoice::kFadeOut.count() / 1000 + 1);
    QVERIFY(fade >= 48000 * SoundVoice::kFadeOut.count() / 1000 - 1);
    // Falling all the way, both channels alike, with no step larger than
    // the fade's own.
    for (long i = 1; i < fade; ++i) {
        // Left samples never rise, and each right sample equals the left one beside it.
        QVERIFY(out[size_t(2 * i)] <= out[size_t(2 * i - 2)]);
        QCOMPARE(out[size_t(2 * i + 1)], out[size_t(2 * i)]);
    }
    QVERIFY(out[size_t(2 * fade - 2)] < 0.001f);
    // Once faded out, the voice renders nothing.
    QCOMPARE(voice.Render(out.data(), 100), 0L);
    // Resumed, it fades in again from where it was.
    voice.Resume();
    QCOMPARE(voice.Render(out.data(), 100), 100L);
    QVERIFY(out[0] < 0.01f);
}

void SoundsTest::soundThatDoesNotLoopEndsAtItsEnd() {
    SoundVoice voice(false);
    voice.SetClip(CountingClip(500));
    std::vector<float> out(2000);
    // Before Start, the voice renders no frames.
    QCOMPARE(voice.Render(out.data(), 2000), 0L);  // not started
    voice.Start();
    QCOMPARE(voice.Render(out.data(), 300), 300L);
    QCOMPARE(out[0], 1.0f / 500);  // at full gain at once: the file's own attack
    // Only 500 - 300 = 200 frames are left, and the last one holds 1.0, the clip's final frame.
    QCOMPARE(voice.Render(out.data(), 2000), 200L);
    QCOMPARE(out[199], 1.0f);
    QVERIFY(!voice.Playing());
    voice.Start();  // again from the top
    QCOMPARE(voice.Render(out.data(), 2000), 500L);
}

void SoundsTest::partySound_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("chosen");

    // `name` is the sound's base name. An empty `chosen` means no file is expected.
    QTest::newRow("none") << QByteArrayList{"a.JPG", "prizes.csv"} << QByteArray("draw") << QByteArray();
    QTest::newRow("draw.mp3") << QByteArrayList{"a.JPG", "draw.mp3", "win.ogg"} << QByteArray("draw")
                              << QByteArray("draw.mp3");
    QTest::newRow("any letter case") << QByteArrayList{"Win.OGG"} << QByteArray("win") << QByteArray("Win.OGG");
    QTest::newRow(".wav before .ogg before .mp3") << QByteArrayList{"win.mp3", "win.wav", "win.ogg"}
                                                  << QByteArray("win") << QByteArray("win.wav");
    QTest::newRow("other names and kinds") << QByteArrayList{"drawing.wav", "draw.flac", "draw.wav.bak", "draw.JPG"}
                                           << QByteArray("draw") << QByteArray();
}

void SoundsTest::partySound() {
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, chosen);
    TestFolder folder;
    for (const QByteArray& file : files)
        folder.File(file, "x");
    // Expects the folder path followed by the chosen file name, or an empty QByteArray when none
    // is expected.
    QCOMPARE(DrawSounds::PartySound(folder.Path(), name), chosen.isEmpty() ? QByteArray() : folder.Path() + chosen);
}

void SoundsTest::mKeyMutesExceptInAList() {
    TestFolder folder;
    for (const char* name : {"Anna.JPG", "Mia.JPG", "Zoe.JPG"})
        folder.SolidPhoto(name, QSize(20, 20), Qt::red);
    // No server there: silent, and said once.
    DrawSounds sounds(folder.Path(), false, "unix:" + folder.Path() + "no-server");
    RaffleWindow window(folder.Path());
    window.UseSounds(sounds);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The spy is created after setup, so only the key presses below are counted.
    QSignalSpy changes(&sounds, &DrawSounds::MutedChanged);

    // With the button focused, M toggles mute. Each toggle must emit MutedChanged once.
    window.startStopButton->setFocus();
    QTest::keyClick(&window, Qt::Key_M);
    QVERIFY(sounds.Muted());
    QTest::keyClick(&window, Qt::Key_M);
    QVERIFY(!sounds.Muted());
    QCOMPARE(changes.count(), 2);

    // In the list, M finds Mia.
    window.candidateList->setFocus();
    // Sent to the list itself, M selects "Mia", the name starting with that letter, and leaves
    // mute and the signal count unchanged.
    QTest::keyClick(window.candidateList, Qt::Key_M, Qt::NoModifier);
    QCOMPARE(window.candidateList->TextAt(window.candidateList->SelectedIndex()), QStringLiteral("Mia"));
    QVERIFY(!sounds.Muted());
    QCOMPARE(changes.count(), 2);
}

void SoundsTest::cuesReachTheServer() {
    NullSoundServer server;
    QVERIFY(server.Running());
    TestFolder folder;
    // The looping track is a 0.5 s, 440 Hz tone at 44100 Hz, so its pitch can be picked out of the
    // recording.
    QVERIFY(WriteTone(folder.Path() + "draw.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 440, 0.5, 44100));
    // The once track holds no sound data. Track 1 therefore falls back to the built-in fanfare,
    // and FileUnplayable must fire once with this path.
    folder.File("win.mp3", QByteArray(3000, 'x'));
    // Recording starts before the output exists, so every cue is captured.
    SoundRecording recording(server.Address(), NullSoundServer::kMonitor);
    QVERIFY(recording.WaitForStart());
    // Each track gives the party file, the built-in resource, and whether it loops. Track 0 loops;
    // track 1 plays once.
    const std::vector<SoundOutput::Track> tracks = {
        {folder.Path() + "draw.wav", QStringLiteral(":/sounds/drum-roll.wav"), true},
        {folder.Path() + "win.mp3", QStringLiteral(":/sounds/fanfare.wav"), false}};
    auto output = std::make_unique<SoundOutput>(tracks, server.Address());
    QSignalSpy ready(output.get(), &SoundOutput::SoundReady);
    QSignalSpy unplayable(output.get(), &SoundOutput::FileUnplayable);
    QSignalSpy lost(output.get(), &SoundOutput::SoundLost);
    // No cue is sent until the output reports SoundReady, waiting up to 20 s.
    QVERIFY(ready.wait(20000));

    // Each cue, and what is heard from shortly after it to 0.55 s after it.
    enum class Heard { Tone, Fanfare, Silence };
    struct Cue {
        const char* what;
        std::function<void()> act;
        Heard heard;
        double at = 0;
    };
    std::vector<Cue> cues = {
        {"loop", [&] { output->Play(0); }, Heard::Tone},
        {"halt", [&] { output->Halt(0); }, Heard::Silence},
        {"mute", [&] { output->SetMuted(true); }, Heard::Silence},
        {"loop while muted", [&] { output->Play(0); }, Heard::Silence},
        {"unmute: the loop comes back", [&] { output->SetMuted(false); }, Heard::Tone},
        {"halt", [&] { output->Halt(0); }, Heard::Silence},
        {"once", [&] { output->Play(1); }, Heard::Fanfare},
        {"mute while it sounds", [&] { output->SetMuted(true); }, Heard::Silence},
        {"once while muted", [&] { output->Play(1); }, Heard::Silence},
    };
    // Cues are fired 0.6 s apart, so each one's window up to 0.55 s does not overlap the next cue.
    for (Cue& cue : cues) {
        cue.at = MonotonicNow();
        cue.act();
        QVERIFY(recording.WaitUntil(cue.at + 0.6));
    }
    // The output is destroyed before recording stops, and the signal counts are read after that.
    output.reset();
    recording.Stop();

    QCOMPARE(unplayable.count(), 1);
    QCOMPARE(unplayable.at(0).at(0).toByteArray(), folder.Path() + "win.mp3");
    QCOMPARE(lost.count(), 0);
    for (const Cue& cue : cues) {
        // A sound fades out after what its stream holds queued.
        const double silentAfter =
            std::chrono::duration<double>(SoundOutput::kQueuedMost + SoundVoice::kFadeOut).count();
        // Silence is judged from silentAfter plus 20 ms, once the queued sound and the fade are
        // over. Sound is judged from 0.1 s. For example, "unmute" must sound the tone again, so
        // the muted loop kept its place.
        const double from = cue.at + (cue.heard == Heard::Silence ? silentAfter + 0.02 : 0.1), to = cue.at + 0.55;
        const long first = recording.SampleAt(from);
        // The pitch is measured over the same window used for the peak, at the recording's rate.
        const double frequency = ToneFrequency(recording.Samples().data() + first, recording.SampleAt(to) - first,
                                               SoundRecording::kRate);
        const float peak = recording.Peak(from, to);
        const QByteArray said = QByteArray(cue.what) + ": peak " + QByteArray::number(peak) + ", " +
                                QByteArray::number(frequency) + " Hz";
        switch (cue.heard) {
        case Heard::Tone:
            QVERIFY2(std::abs(frequency - 440) < 10 && peak > 0.3f, said);
            break;
        case Heard::Fanfare:
            QVERIFY2(peak >= kFanfareOnset, said);  // the built-in one
            break;
        case Heard::Silence:
            QVERIFY2(peak < kSilence, said);
            break;
        }
    }
}

void SoundsTest::serverGoneAndBack() {
    NullSoundServer server;
    QVERIFY(server.Running());
    // A single looping track with no party file, so the built-in drum roll plays.
    SoundOutput output({{{}, QStringLiteral(":/sounds/drum-roll.wav"), true}}, server.Address());
    QSignalSpy ready(&output, &SoundOutput::SoundReady);
    QSignalSpy lost(&output, &SoundOutput::SoundLost);
    QVERIFY(ready.wait(20000));
    output.Play(0);
    // The server is killed while the loop plays, so there is a sound in progress to lose.
    server.Kill();
    QVERIFY(lost.wait(10000));
    // Gone for a few tries to connect again: said once.
    QTest::qWait(int(SoundOutput::kRetry.count()) * 2500);
    QVERIFY(server.Restart());
    QVERIFY(ready.wait(20000));
    // SoundLost must have fired once, even though several reconnect tries failed.
    QCOMPARE(lost.count(), 1);
    // And heard again: the drum roll still held goes on.
    SoundRecording recording(server.Address(), NullSoundServer::kMonitor);
    QVERIFY(recording.WaitForStart());
    const double now = MonotonicNow();
    QVERIFY(recording.WaitUntil(now + 0.5));
    recording.Stop();
    // The window 0.1–0.5 s after the recording starts must peak above 0.1. No new Play was sent,
    // so the loop resumed on its own.
    QVERIFY(recording.Peak(now + 0.1, now + 0.5) > 0.1f);
}

QTEST_MAIN(SoundsTest)
#include "tst_sounds.moc"
