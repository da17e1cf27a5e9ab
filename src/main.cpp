// photo-raffle: draws the winners of a raffle by their photos.

#include "desktop/Application.h"
#include "desktop/CommandLine.h"
#include "desktop/FolderChooser.h"
#include "desktop/PlatformChoice.h"
#include "desktop/ProgramFolder.h"
#include "desktop/Translations.h"
#include "draw/PlanChanges.h"
#include "draw/PrizePlan.h"
#include "draw/RecordArchive.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"
#include "sound/DrawSounds.h"
#include "widgets/ErrorBox.h"
#include "window/PlanChangeQuestion.h"
#include "window/RaffleWindow.h"
#include "window/ResumeQuestion.h"

#include <QLoggingCategory>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// text on one line of stderr: a file name may hold line breaks and other
// control characters, each shown as '?'.
QByteArray OneLine(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return text.toUtf8();
}

// The screen of that name, or null after saying there is none.
QScreen* NamedScreen(const QString& name) {
    QScreen* screen = Application::ScreenNamed(name);
    if (!screen)
        SayOnStderr("no screen named '" + name.toUtf8() + "'; the screens are: " +
                    Application::ScreenNames().join(", ").toUtf8());
    return screen;
}

// Whether a box can be shown to anyone: not where the raffle runs without
// a display, on Qt's offscreen or minimal platform.
bool DisplayForBoxes() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// What becomes of the raffle recorded at recordPaths (the folder's record
// and its fallback, read as one): the winners to go on with (none to start
// anew, after setting the records aside), or nothing when the question was
// closed unanswered.
std::optional<RecordReading> ResumeRecordedRaffle(const std::vector<QByteArray>& recordPaths,
                                                  CommandLine::Resume choice) {
    RecordReading recorded = RecordReader::ReadTogether(recordPaths);
    // A line the reader passed over is told here, never in a box in front
    // of the audience, and the raffle starts all the same.
    for (const QString& line : recorded.skipped)
        SayOnStderr(OneLine(line));
    if (recorded.winners.empty())
        return recorded;
    if (choice == CommandLine::Resume::Ask) {
        const std::optional<ResumeQuestion::Answer> answer = ResumeQuestion::Ask(recorded.Standing());
        if (!answer)
            return std::nullopt;
        choice = *answer == ResumeQuestion::Answer::Continue ? CommandLine::Resume::Continue
                                                             : CommandLine::Resume::StartAnew;
    }
    if (choice == CommandLine::Resume::StartAnew) {
        for (const QByteArray& recordPath : recordPaths)
            if (const Result<QByteArray> setAside = RecordArchive::SetAside(recordPath); !setAside.Ok())
                SayOnStderr(recordPath + ": not set aside: " + setAside.Error().text.toUtf8());
        return RecordReading{};
    }
    return recorded;
}

// Off unless asked for (QT_LOGGING_RULES="photo-raffle.sound.info=true"):
// on stderr, when each draw starts and ends, when its winner shows, and
// when the sound is ready, muted or back, or ran dry, in seconds on the
// monotonic clock. Against a recording of the sound, the moments the room
// hears it after.
Q_LOGGING_CATEGORY(soundLog, "photo-raffle.sound", QtWarningMsg)

double MonotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void LogSoundMoments(const DrawModel& model, const DrawSounds& sounds) {
    QObject::connect(&model, &DrawModel::FlippingStarted,
                     [] { qCInfo(soundLog, "draw started at %.6f", MonotonicNow()); });
    QObject::connect(&model, &DrawModel::FlippingEnded, [] { qCInfo(soundLog, "draw ended at %.6f", MonotonicNow()); });
    QObject::connect(&model, &DrawModel::WinnerDecided, [&model](int winner) {
        qCInfo(soundLog, "winner of draw %d shown at %.6f", model.Winners()[size_t(winner)].draw, MonotonicNow());
    });
    QObject::connect(&sounds, &DrawSounds::Ready, [] { qCInfo(soundLog, "sound ready at %.6f", MonotonicNow()); });
    QObject::connect(&sounds, &DrawSounds::RanDry, [] { qCInfo(soundLog, "sound ran dry at %.6f", MonotonicNow()); });
    QObject::connect(&sounds, &DrawSounds::MutedChanged, [](bool muted) {
        qCInfo(soundLog, "sound %s at %.6f", muted ? "muted" : "on", MonotonicNow());
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Before the application object: help, version and mistakes in the
    // arguments need no display.
    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    if (commandLine.Exits()) {
        fwrite(commandLine.Output().constData(), 1, size_t(commandLine.Output().size()), stdout);
        // As they are: they repeat the arguments byte for byte.
        WriteToStderr(commandLine.Errors());
        return commandLine.ExitStatus();
    }

    // Started on a folder, the plan in it is refused before the application
    // object, like a folder that is not one: no display is needed to say so,
    // and nothing is written.
    QByteArray photoFolder = commandLine.Folder();
    if (!commandLine.ChooseFolder() && photoFolder.isEmpty())
        photoFolder = ProgramFolder::FromArgv0(argc > 0 ? argv[0] : nullptr);
    Result<PrizePlan> readPlan = commandLine.ChooseFolder() ? PrizePlan() : PrizePlan::Read(photoFolder);
    if (!readPlan.Ok()) {
        SayOnStderr(OneLine(readPlan.Error().text));
        return CommandLine::kUsageError;
    }

    // Through XWayland in a Wayland session, unless the user chose. What
    // escapes an event may come in the middle of a paint: the box shows
    // once the event is done.
    PlatformChoice platform(argc, argv);
    Application app(platform.Argc(), platform.Argv(),
                    [](const Failure& failure) { ErrorBox::ShowLater(failure.text); });
    // The screen named is looked for once the display is open.
    QScreen* screen = nullptr;
    if (!commandLine.Screen().isEmpty() && !(screen = NamedScreen(commandLine.Screen())))
        return CommandLine::kUsageError;
    // Before the folder dialog, whose buttons are Qt's.
    Translations::Install(app);
    // The title captions the error box, which ListCandidates may already need.
    Application::setApplicationDisplayName(Application::Title());
    // The window has no icon of its own and shows the application's.
    Application::setWindowIcon(Application::Icon());
    // Ties the window to the installed desktop entry (and its icon).
    Application::setDesktopFileName(QStringLiteral("com.example.PhotoRaffle"));

    if (commandLine.ChooseFolder()) {
        photoFolder = FolderChooser::Ask(photoFolder);
        if (photoFolder.isEmpty())
            return 0;  // cancelled: no raffle
        // Chosen in a dialog, the raffle may have no terminal to say it on.
        readPlan = PrizePlan::Read(photoFolder);
        if (!readPlan.Ok()) {
            ErrorBox::Show(readPlan.Error().text);
            return CommandLine::kUsageError;
        }
    }

    // Before the window: a restart goes on with the raffle in the record.
    const std::optional<RecordReading> recorded =
        ResumeRecordedRaffle(WinnerRecord::Existing(photoFolder), commandLine.ResumeChoice());
    if (!recorded)
        return 0;  // closed: no raffle, and nothing changed

    // The window takes the plan: the prizes it draws, in their order.
    PrizePlan plan = std::move(readPlan).Value();
    // Decoding its sounds and reaching the sound server while the window
    // is made: ready long before the first Start.
    DrawSounds sounds(photoFolder, commandLine.Muted());
    RaffleWindow form(photoFolder);
    form.UsePlan(std::move(plan));
    // Each moment logged before the sound is cued.
    LogSoundMoments(form.Model(), sounds);
    form.UseSounds(sounds);
    // The record goes on only where it holds winners: one set aside is no
    // longer where it was.
    const QByteArray recordPath = WinnerRecord::GoesOnIn(photoFolder, recorded->winners);
    if (!recorded->winners.empty())
        for (const RecordedWinner& winner : form.ContinueFrom(recorded->winners, recordPath))
            SayOnStderr(winner.recordPath + ": line " + QByteArray::number(winner.line) + ": no photo " +
                        OneLine(winner.fileName) + " in the folder; listed as a winner all the same");
    // A plan changed since the record was begun is said before the window
    // opens, where the operator looks, and the operator goes on with it as
    // it now stands or closes with nothing changed.
    const QStringList changes = PlanChanges::Between(form.Model().Winners(), form.Model().Plan());
    for (const QString& change : changes)
        SayOnStderr(recordPath + ": " + OneLine(change));
    if (!changes.isEmpty() && DisplayForBoxes() && !PlanChangeQuestion::Ask(changes))
        return 0;
    form.StartOn(screen);
    if (commandLine.FullScreen())
        form.ShowFullScreen();
    else
        form.show();
    const int status = app.exec();
    return status;
}
