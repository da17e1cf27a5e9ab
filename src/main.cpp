// photo-raffle: draws the winners of a raffle by their photos.

#include "desktop/Application.h"
#include "desktop/ProgramFolder.h"
#include "window/RaffleWindow.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    // The title captions the error box, which ListCandidates may already need.
    Application::setApplicationDisplayName(Application::Title());
    // The window has no icon of its own and shows the application's.
    Application::setWindowIcon(Application::Icon());

    RaffleWindow form(ProgramFolder::FromArgv0(argc > 0 ? argv[0] : nullptr));
    form.show();
    const int status = app.exec();
    return status;
}
