// photo-raffle: draws the winners of a raffle by their photos.

#include "Unit1/TForm1.h"
#include "platform/Application.h"
#include "platform/ProgramFolder.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    // The title captions the error box, which FormCreate may already need.
    Application::setApplicationDisplayName(Application::Title());
    // The window has no icon of its own and shows the application's.
    Application::setWindowIcon(Application::Icon());

    TForm1 form(ProgramFolder::FromArgv0(argc > 0 ? argv[0] : nullptr));
    form.show();
    const int status = app.exec();
    return status;
}
