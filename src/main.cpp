// photo-raffle: draws the winners of a raffle by their photos.

#include "desktop/Application.h"
#include "desktop/CommandLine.h"
#include "desktop/FolderChooser.h"
#include "desktop/PlatformChoice.h"
#include "desktop/ProgramFolder.h"
#include "desktop/Translations.h"
#include "draw/RecordArchive.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"
#include "window/RaffleWindow.h"
#include "window/ResumeQuestion.h"

#include <cstdio>
#include <optional>

namespace {

void SayOnStderr(const QByteArray& line) {
    fputs((CommandLine::ProgramName() + ": " + line + "\n").constData(), stderr);
}

// The screen of that name, or null after saying there is none.
QScreen* NamedScreen(const QString& name) {
    QScreen* screen = Application::ScreenNamed(name);
    if (!screen)
        SayOnStderr("no screen named '" + name.toUtf8() + "'; the screens are: " +
                    Application::ScreenNames().join(", ").toUtf8());
    return screen;
}

// What becomes of the raffle recorded at recordPath: the winners to go on
// with (none to start anew, after setting the record aside), or nothing
// when the question was closed unanswered.
std::optional<RecordReading> ResumeRecordedRaffle(const QByteArray& recordPath, CommandLine::Resume choice) {
    RecordReading recorded = recordPath.isEmpty() ? RecordReading{} : RecordReader::Read(recordPath);
    // A line the reader passed over is told here, never in a box in front
    // of the audience, and the raffle starts all the same.
    for (const QString& line : recorded.skipped)
        SayOnStderr(recordPath + ": " + line.toUtf8());
    if (recorded.winners.empty())
        return recorded;
    if (choice == CommandLine::Resume::Ask) {
        const std::optional<ResumeQuestion::Answer> answer = ResumeQuestion::Ask(int(recorded.winners.size()));
        if (!answer)
            return std::nullopt;
        choice = *answer == ResumeQuestion::Answer::Continue ? CommandLine::Resume::Continue
                                                             : CommandLine::Resume::StartAnew;
    }
    if (choice == CommandLine::Resume::StartAnew) {
        QString error;
        if (RecordArchive::SetAside(recordPath, &error).isEmpty())
            SayOnStderr(recordPath + ": not set aside: " + error.toUtf8());
        return RecordReading{};
    }
    return recorded;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the application object: help, version and mistakes in the
    // arguments need no display.
    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    if (commandLine.Exits()) {
        fwrite(commandLine.Output().constData(), 1, size_t(commandLine.Output().size()), stdout);
        fwrite(commandLine.Errors().constData(), 1, size_t(commandLine.Errors().size()), stderr);
        return commandLine.ExitStatus();
    }

    // Through XWayland in a Wayland session, unless the user chose.
    PlatformChoice platform(argc, argv);
    Application app(platform.Argc(), platform.Argv());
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

    QByteArray photoFolder = commandLine.Folder();
    if (commandLine.ChooseFolder()) {
        photoFolder = FolderChooser::Ask(photoFolder);
        if (photoFolder.isEmpty())
            return 0;  // cancelled: no raffle
    } else if (photoFolder.isEmpty()) {
        photoFolder = ProgramFolder::FromArgv0(argc > 0 ? argv[0] : nullptr);
    }

    // Before the window: a restart goes on with the raffle in the record.
    const QByteArray recordPath = WinnerRecord::Existing(photoFolder);
    const std::optional<RecordReading> recorded = ResumeRecordedRaffle(recordPath, commandLine.ResumeChoice());
    if (!recorded)
        return 0;  // closed: no raffle, and nothing changed

    RaffleWindow form(photoFolder);
    if (!recorded->winners.empty())
        form.ContinueFrom(recorded->winners, recordPath);
    form.StartOn(screen);
    if (commandLine.FullScreen())
        form.ShowFullScreen();
    else
        form.show();
    const int status = app.exec();
    return status;
}
