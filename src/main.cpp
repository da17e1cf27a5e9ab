// photo-raffle: draws the winners of a raffle by their photos.

#include "desktop/Application.h"
#include "desktop/CommandLine.h"
#include "desktop/FolderChooser.h"
#include "desktop/ProgramFolder.h"
#include "desktop/Translations.h"
#include "window/RaffleWindow.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Before the application object: help, version and mistakes in the
    // arguments need no display.
    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    if (commandLine.Exits()) {
        fwrite(commandLine.Output().constData(), 1, size_t(commandLine.Output().size()), stdout);
        fwrite(commandLine.Errors().constData(), 1, size_t(commandLine.Errors().size()), stderr);
        return commandLine.ExitStatus();
    }

    Application app(argc, argv);
    // The screen named is looked for once the display is open.
    QScreen* screen = nullptr;
    if (!commandLine.Screen().isEmpty()) {
        screen = Application::ScreenNamed(commandLine.Screen());
        if (!screen) {
            const QByteArray message = CommandLine::ProgramName() + ": no screen named '" +
                                       commandLine.Screen().toUtf8() + "'; the screens are: " +
                                       Application::ScreenNames().join(", ").toUtf8() + "\n";
            fputs(message.constData(), stderr);
            return CommandLine::kUsageError;
        }
    }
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

    RaffleWindow form(photoFolder);
    form.StartOn(screen);
    if (commandLine.FullScreen())
        form.EnterFullScreen();
    else
        form.show();
    const int status = app.exec();
    return status;
}
