// The draw's sounds as the room hears them: the real executable under a
// virtual X display, playing to a sound server of the test's own, whose
// null sink is recorded, each sample on the clock the program tells its
// moments on (the logging category photo-raffle.sound).

#include "NullSoundServer.h"
#include "RaffleProcess.h"
#include "SoundFixtures.h"
#include "SoundRecording.h"
#include "TestFolder.h"
#include "sound/SoundOutput.h"
#include "sound/SoundVoice.h"

#include <QColor>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

class RoomSoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void builtInSoundsFollowTheDraw();
    void partySounds_data();
    void partySounds();
    void mute_data();
    void mute();
    void withoutSound_data();
    void withoutSound();

private:
    std::unique_ptr<NullSoundServer> server;
};

namespace {

constexpr float kSilence = 1e-3f;
// Every 50 ms of the drum roll reaches it.
constexpr float kDrumRollLevel = 0.05f;
// The built-in fanfare's attack reaches it within a millisecond, the
// built-in drum roll never.
constexpr float kFanfareOnset = 0.45f;
constexpr QPoint kPhotoCentre(240 + 104, 128 + 96);
// The null sink mixes a block of 5 ms ahead of its clock: a moment in the
// recording may come up to that much early.
constexpr double kClockError = 0.005;

// When a Stop's or an M's drum roll has faded out: after what the server
// holds queued (more once the sound ran dry on a busy machine), the fade
// and the server's own block.
double FadedAfter(const std::vector<double>& dry) {
    const std::chrono::duration<double> queued = dry.empty() ? SoundOutput::kQueued : SoundOutput::kQueuedMost;
    return queued.count() + std::chrono::duration<double>(SoundVoice::kFadeOut).count() + 0.04;
}

// The moments the program told under its sound category, of lines saying
// what.
std::vector<double> Moments(const QByteArray& errors, const QString& what) {
    std::vector<double> moments;
    const QRegularExpression line("^photo-raffle.sound: " + what + " at ([0-9.]+)$",
                                  QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromUtf8(errors)); match.hasNext();)
        moments.push_back(match.next().captured(1).toDouble());
    return moments;
}

// What the program said to the operator on stderr: not the moments it
// told, nor what Qt and the sanitizers add.
QStringList Said(const QByteArray& errors) {
    QStringList said;
    for (const QString& line : QString::fromUtf8(errors).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("photo-raffle: ")))
            said << line;
    return said;
}

// The environment in which the program tells its moments.
QProcessEnvironment Telling(QProcessEnvironment environment) {
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("photo-raffle.sound.info=true"));
    return environment;
}

// A party of count people, a colour each.
void WriteParty(const TestFolder& folder, int count) {
    for (int i = 0; i < count; ++i)
        folder.SolidPhoto("p" + QByteArray::number(i) + ".JPG", QSize(60, 60),
                          QColor::fromHsv(i * 360 / count, 220, 230));
}

// Serves events until the program has told count moments of what; the
// last of them, or a negative number.
double WaitForMoment(RaffleProcess& raffle, const QString& what, size_t count = 1, int ms = 20000) {
    std::vector<double> moments;
    RaffleProcess::Until([&] { return (moments = Moments(raffle.Errors(), what)).size() >= count; }, ms);
    return moments.size() >= count ? moments[count - 1] : -1;
}

// The raffle started on the server, its moments told, once its sound is
// ready.
bool StartHeard(RaffleProcess& raffle, const NullSoundServer& server, const QStringList& arguments = {}) {
    raffle.SetEnvironment(Telling(server.Environment()));
    raffle.KeepErrors();
    return raffle.Start(arguments) && WaitForMoment(raffle, QStringLiteral("sound ready")) > 0;
}

// One draw: Start, the photos flipping for ms, then Stop; the moments the
// draw started and its winner showed.
struct Draw {
    double started = -1;
    double won = -1;
};
Draw DrawOnce(RaffleProcess& raffle, int number, int ms) {
    Draw draw;
    raffle.Key(QStringLiteral("space"));
    draw.started = WaitForMoment(raffle, QStringLiteral("draw started"), size_t(number));
    QTest::qWait(ms);
    raffle.Key(QStringLiteral("space"));
    draw.won = WaitForMoment(raffle, QStringLiteral("winner of draw %1 shown").arg(number));
    return draw;
}

// Whether the drum roll sounds from `from` to `to`: every 50 ms of it
// loud, and never a millisecond of nothing, which the roll never holds
// and a stream that ran dry leaves. A machine too busy to fill the sound
// server's queue in time makes such a gap, and the program tells when the
// server says so ("ran dry"): a gap near that moment is counted in gaps,
// not held against the drum roll.
bool DrumRollThroughout(const SoundRecording& recording, double from, double to, const std::vector<double>& dry,
                        int* gaps, QByteArray* where) {
    const auto excused = [&](double at) {
        return std::any_of(dry.begin(), dry.end(), [at](double d) { return d >= at - 0.1 && d <= at + 0.25; });
    };
    const auto fail = [&](double at, const QByteArray& what) {
        *where = QByteArray::number(at - from, 'f', 3) + " s in: " + what;
        return false;
    };
    for (double at = from; at + 0.05 <= to; at += 0.05) {
        const float peak = recording.Peak(at, at + 0.05);
        if (peak < kDrumRollLevel && !excused(at))
            return fail(at, "peak " + QByteArray::number(peak));
    }
    const std::vector<float>& samples = recording.Samples();
    long silent = 0;
    for (long i = recording.SampleAt(from); i < recording.SampleAt(to); ++i) {
        silent = samples[size_t(i)] == 0 ? silent + 1 : 0;
        if (silent == SoundRecording::kRate / 1000) {
            if (!excused(recording.MomentOf(i)))
                return fail(recording.MomentOf(i), "a gap");
            ++*gaps;
        }
    }
    return true;
}

// The waveform of the recording from `from` to `to`, the moments marked,
// the seconds counted from the first.
QImage Waveform(const SoundRecording& recording, double from, double to,
                const std::vector<std::pair<double, QString>>& marks) {
    constexpr int kWidth = 1200, kHeight = 300, kMiddle = 150, kHalf = 130;
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QColor(210, 210, 210));
    painter.drawLine(0, kMiddle, kWidth, kMiddle);
    for (int second = 1; marks.front().first + second < to; ++second) {
        const int x = int((marks.front().first + second - from) / (to - from) * kWidth);
        painter.drawLine(x, kHeight - 12, x, kHeight);
        painter.drawText(x + 3, kHeight - 2, QStringLiteral("%1 s").arg(second));
    }
    painter.setPen(QColor(40, 60, 160));
    const std::vector<float>& samples = recording.Samples();
    for (int x = 0; x < kWidth; ++x) {
        const long first = recording.SampleAt(from + (to - from) * x / kWidth);
        const long last = std::max(first + 1, recording.SampleAt(from + (to - from) * (x + 1) / kWidth));
        float low = 0, high = 0;
        for (long i = first; i < last && i < long(samples.size()); ++i) {
            low = std::min(low, samples[size_t(i)]);
            high = std::max(high, samples[size_t(i)]);
        }
        painter.drawLine(x, kMiddle - int(high * kHalf), x, kMiddle - int(low * kHalf));
    }
    for (const auto& [moment, name] : marks) {
        const int x = int((moment - from) / (to - from) * kWidth);
        painter.setPen(QColor(200, 30, 30));
        painter.drawLine(x, 14, x, kHeight - 14);
        painter.drawText(x + 4, 12, name);
    }
    return picture;
}

}  // namespace

void RoomSoundTest::initTestCase() {
    server = std::make_unique<NullSoundServer>();
    QVERIFY(server->Running());
}

// Twenty draws with the built-in sounds: silence until the first Start,
// the drum roll from each Start to its Stop, the fanfare's attack soon
// after each winner shows, and silence once the last has died away.
void RoomSoundTest::builtInSoundsFollowTheDraw() {
    constexpr int kDraws = 20;
    TestFolder folder;
    WriteParty(folder, kDraws + 4);
    SoundRecording recording(server->Address(), NullSoundServer::kMonitor);
    QVERIFY(recording.WaitForStart());
    RaffleProcess raffle(folder.Path());
    QVERIFY(StartHeard(raffle, *server));

    std::vector<Draw> draws;
    QRandomGenerator random(35);
    for (int number = 1; number <= kDraws; ++number) {
        draws.push_back(DrawOnce(raffle, number, 500 + int(random.bounded(600))));
        QVERIFY(draws.back().won > 0);
        // The fanfare to its end before the next Start.
        QTest::qWait(2700);
    }
    const double end = draws.back().won + 2.7;
    QVERIFY(recording.WaitUntil(end));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    recording.Stop();
    QVERIFY2(Said(raffle.Errors()).isEmpty(), qPrintable(Said(raffle.Errors()).join(u'\n')));

    if (const QByteArray kept = qgetenv("RAFFLE_SOUND_RECORDING"); !kept.isEmpty())
        recording.Save(kept);
    QVERIFY2(recording.Peak(recording.MomentOf(0), draws.front().started - kClockError) < kSilence,
             qPrintable(QStringLiteral("sound %1 s before the Start")
                            .arg(draws.front().started - recording.FirstReaching(kSilence, recording.MomentOf(0),
                                                                                 draws.front().started))));
    std::vector<double> rollOnsets, fanfareOnsets;
    const std::vector<double> dry = Moments(raffle.Errors(), QStringLiteral("sound ran dry"));
    int gaps = 0;
    for (const Draw& draw : draws) {
        QByteArray where;
        QVERIFY2(DrumRollThroughout(recording, draw.started + 0.05, draw.won, dry, &gaps, &where),
                 "draw " + QByteArray::number(&draw - draws.data() + 1) + ", " + where);
        rollOnsets.push_back(recording.FirstReaching(kDrumRollLevel, draw.started - 0.1, draw.won) - draw.started);
        const double attack = recording.FirstReaching(kFanfareOnset, draw.won - 0.1, draw.won + 1);
        QVERIFY2(attack > 0, "no fanfare");
        fanfareOnsets.push_back(attack - draw.won);
    }
    QVERIFY2(recording.Peak(draws.back().won + 2.5, end) < kSilence, "sound after the last fanfare");

    const auto figures = [](std::vector<double> delays) {
        std::sort(delays.begin(), delays.end());
        return std::pair(delays[delays.size() / 2] * 1000, delays.back() * 1000);
    };
    const auto [fanfareMedian, fanfareLongest] = figures(fanfareOnsets);
    const auto [rollMedian, rollLongest] = figures(rollOnsets);
    qInfo("fanfare after the winner showed, over %d Stops: median %.1f ms, longest %.1f ms", kDraws, fanfareMedian,
          fanfareLongest);
    qInfo("drum roll after the Start, over %d Starts: median %.1f ms, longest %.1f ms; %d gaps where the "
          "machine was too busy (%zu times ran dry)",
          kDraws, rollMedian, rollLongest, gaps, dry.size());
    for (const double onset : fanfareOnsets)
        QVERIFY2(onset > -kClockError, "a fanfare before its winner showed");
    QVERIFY2(fanfareMedian <= 30, qPrintable(QString::number(fanfareMedian)));

    // The picture of the first draw, when asked for.
    if (const QByteArray picture = qgetenv("RAFFLE_SOUND_PICTURE"); !picture.isEmpty()) {
        const Draw& first = draws.front();
        QVERIFY(Waveform(recording, first.started - 0.4, first.won + 2.6,
                         {{first.started, QStringLiteral("Start: the drum roll")},
                          {first.won, QStringLiteral("Stop: the winner shows, the fanfare")}})
                    .save(QFile::decodeName(picture)));
    }
}

void RoomSoundTest::partySounds_data() {
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<int>("format");  // 0: bytes that are no sound
    QTest::addColumn<double>("frequency");

    QTest::newRow("own win.wav, 44.1 kHz stereo") << QByteArray("win.wav") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                                  << 1000.0;
    QTest::newRow("own Draw.OGG") << QByteArray("Draw.OGG") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 440.0;
    QTest::newRow("own draw.mp3") << QByteArray("draw.mp3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 660.0;
    QTest::newRow("silent win.wav: the drum roll fades out at Stop")
        << QByteArray("win.wav") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 0.0;
    QTest::newRow("broken draw.mp3: the built-in drum roll") << QByteArray("draw.mp3") << 0 << 0.0;
}

void RoomSoundTest::partySounds() {
    QFETCH(QByteArray, fileName);
    QFETCH(int, format);
    QFETCH(double, frequency);
    constexpr int kPeople = 6;
    constexpr double kToneSeconds = 0.4;
    TestFolder folder;
    WriteParty(folder, kPeople);
    const bool drawSound = fileName.toLower().startsWith("draw");
    // A loop long enough that an encoder's silence at its ends counts
    // for little.
    if (format)
        QVERIFY(WriteTone(folder.Path() + fileName, format, frequency, drawSound ? 2.0 : kToneSeconds, 44100, 2));
    else
        folder.File(fileName, QByteArray(4000, '\x5a'));

    SoundRecording recording(server->Address(), NullSoundServer::kMonitor);
    QVERIFY(recording.WaitForStart());
    RaffleProcess raffle(folder.Path());
    QVERIFY(StartHeard(raffle, *server));
    // The sound file is no participant.
    QVERIFY(RaffleProcess::Until([&] { return RaffleProcess::RowsWithText(raffle.GrabWindow(), 1) == kPeople; }));
    const Draw draw = DrawOnce(raffle, 1, 1000);
    QVERIFY(draw.won > 0);
    const double ended = WaitForMoment(raffle, QStringLiteral("draw ended"));
    QVERIFY(recording.WaitUntil(draw.won + 3));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    recording.Stop();

    const QStringList said = Said(raffle.Errors());
    const std::vector<double> dry = Moments(raffle.Errors(), QStringLiteral("sound ran dry"));
    const auto toneOver = [&](double from, double to) {
        const long first = recording.SampleAt(from);
        return ToneFrequency(recording.Samples().data() + first, recording.SampleAt(to) - first,
                             SoundRecording::kRate);
    };
    if (!format) {
        // Said once, and the built-in drum roll plays instead.
        QVERIFY2(said.size() == 1, qPrintable(said.join(u'\n')));
        QVERIFY2(said.front().startsWith("photo-raffle: " + QFile::decodeName(folder.Path() + fileName) +
                                         ": cannot be played"),
                 qPrintable(said.front()));
        QByteArray where;
        int gaps = 0;
        QVERIFY2(DrumRollThroughout(recording, draw.started + 0.05, draw.won, dry, &gaps, &where), where);
        return;
    }
    QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
    if (drawSound) {
        // The party's loop, round and round from Start to Stop.
        const double heard = toneOver(draw.started + 0.1, draw.won - 0.05);
        QVERIFY2(std::abs(heard - frequency) < frequency * 0.02, qPrintable(QString::number(heard)));
        QVERIFY(recording.Peak(draw.won - 0.2, draw.won) > 0.3f);
    } else if (frequency > 0) {
        // The party's win.wav and nothing longer: not the built-in fanfare.
        const double heard = toneOver(draw.won + FadedAfter(dry), draw.won + kToneSeconds - 0.05);
        QVERIFY2(std::abs(heard - frequency) < frequency * 0.02, qPrintable(QString::number(heard)));
        QVERIFY(recording.Peak(draw.won + kToneSeconds + 0.1, draw.won + 3) < kSilence);
    } else {
        // Silence from shortly after the Stop: the drum roll faded out.
        QVERIFY(recording.Peak(ended - 0.1, ended) > kDrumRollLevel);
        QVERIFY(recording.Peak(ended + FadedAfter(dry), draw.won + 3) < kSilence);
        double lastHeard = ended;
        for (long i = recording.SampleAt(ended); i < recording.SampleAt(ended + FadedAfter(dry)); ++i)
            if (std::abs(recording.Samples()[size_t(i)]) >= kSilence)
                lastHeard = recording.MomentOf(i);
        qInfo("the drum roll silent %.1f ms after the Stop", (lastHeard - ended) * 1000);
    }
}

void RoomSoundTest::mute_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mBeforeStart");  // times M is pressed
    QTest::addColumn<bool>("mDuringTheDraw");
    QTest::addColumn<bool>("heard");        // from Start to the end, or from M on

    QTest::newRow("--mute") << QStringList{"--mute"} << 0 << false << false;
    QTest::newRow("M") << QStringList{} << 1 << false << false;
    QTest::newRow("M during the drum roll") << QStringList{} << 0 << true << false;
    QTest::newRow("M twice: heard again") << QStringList{} << 2 << false << true;
    QTest::newRow("--mute, then M: heard") << QStringList{"--mute"} << 1 << false << true;
}

void RoomSoundTest::mute() {
    QFETCH(QStringList, arguments);
    QFETCH(int, mBeforeStart);
    QFETCH(bool, mDuringTheDraw);
    QFETCH(bool, heard);
    TestFolder folder;
    WriteParty(folder, 6);
    SoundRecording recording(server->Address(), NullSoundServer::kMonitor);
    QVERIFY(recording.WaitForStart());
    RaffleProcess raffle(folder.Path());
    QVERIFY(StartHeard(raffle, *server, arguments));
    for (int m = 1; m <= mBeforeStart; ++m) {
        raffle.Key(QStringLiteral("m"));
        QVERIFY(WaitForMoment(raffle, QStringLiteral("sound (?:muted|on)"), size_t(m)) > 0);
    }
    raffle.Key(QStringLiteral("space"));
    const double started = WaitForMoment(raffle, QStringLiteral("draw started"));
    double muted = -1;
    if (mDuringTheDraw) {
        QTest::qWait(500);
        raffle.Key(QStringLiteral("m"));
        muted = WaitForMoment(raffle, QStringLiteral("sound muted"));
        QVERIFY(muted > 0);
    }
    QTest::qWait(600);
    raffle.Key(QStringLiteral("space"));
    const double won = WaitForMoment(raffle, QStringLiteral("winner of draw 1 shown"));
    QVERIFY(won > 0);
    QVERIFY(recording.WaitUntil(won + 1));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    recording.Stop();

    const std::vector<double> dry = Moments(raffle.Errors(), QStringLiteral("sound ran dry"));
    QByteArray where;
    int gaps = 0;
    if (mDuringTheDraw) {
        QVERIFY2(DrumRollThroughout(recording, started + 0.05, muted, dry, &gaps, &where), where);
        QVERIFY(recording.Peak(muted + FadedAfter(dry), won + 1) < kSilence);
    } else if (heard) {
        QVERIFY2(DrumRollThroughout(recording, started + 0.05, won, dry, &gaps, &where), where);
        QVERIFY(recording.FirstReaching(kFanfareOnset, won - 0.1, won + 1) > 0);
    } else {
        QVERIFY(recording.Peak(recording.MomentOf(0), won + 1) < kSilence);
    }
}

void RoomSoundTest::withoutSound_data() {
    QTest::addColumn<bool>("serverAtStart");

    QTest::newRow("no sound server") << false;
    QTest::newRow("the sound server gone during a draw") << true;
}

// Silent, said once, and the draw flips and ends as ever.
void RoomSoundTest::withoutSound() {
    QFETCH(bool, serverAtStart);
    constexpr int kPeople = 6;
    TestFolder folder;
    WriteParty(folder, kPeople);
    NullSoundServer own;
    QVERIFY(own.Running());
    RaffleProcess raffle(folder.Path());
    QProcessEnvironment environment = own.Environment();
    if (!serverAtStart)
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + folder.Path() + "no-server");
    raffle.SetEnvironment(Telling(environment));
    raffle.KeepErrors();
    QVERIFY(raffle.Start());
    if (serverAtStart)
        QVERIFY(WaitForMoment(raffle, QStringLiteral("sound ready")) > 0);
    raffle.Key(QStringLiteral("space"));
    QVERIFY(WaitForMoment(raffle, QStringLiteral("draw started")) > 0);
    if (serverAtStart)
        own.Kill();
    // The faces go on flipping: every one of them shows.
    const QPoint photoCentre = raffle.Geometry().topLeft() + kPhotoCentre;
    QSet<QRgb> faces;
    RaffleProcess::Watch(photoCentre, [&](QRgb colour) {
        if (QColor(colour).saturation() > 150)
            faces.insert(colour & 0xf0f0f0);
        return faces.size() < kPeople;
    });
    QCOMPARE(faces.size(), kPeople);
    raffle.Key(QStringLiteral("space"));
    QVERIFY(WaitForMoment(raffle, QStringLiteral("winner of draw 1 shown")) > 0);
    QVERIFY(RaffleProcess::Until([&] { return RaffleProcess::RowsWithText(raffle.GrabWindow(), 503 + 1) == 1; }));
    QVERIFY(RaffleProcess::Until([&] { return !Said(raffle.Errors()).isEmpty(); }));
    raffle.Close();
    QCOMPARE(raffle.WaitForExit(), 0);
    const QStringList said = Said(raffle.Errors());
    QVERIFY2(said.size() == 1, qPrintable(said.join(u'\n')));
    QVERIFY2(said.front().startsWith(QLatin1String("photo-raffle: no sound (")), qPrintable(said.front()));
}

// A GUI application: the waveform's picture is lettered.
QTEST_MAIN(RoomSoundTest)
#include "tst_roomsound.moc"
