#pragma once

#include "draw/DrawModel.h"
#include "draw/RecordReader.h"

#include <QByteArray>
#include <QFont>
#include <QWidget>

#include <memory>
#include <vector>

class BevelPanel;
class DrawSounds;
class FittingLabel;
class FullScreenController;
class ListBox;
class PhotoLoader;
class PhotoSource;
class PhotoView;
class PngView;
class PointerHider;
class PushButton;
class QScreen;
class QShortcut;
class QtWindowPlatform;
class TextLabel;

// The program's one window: the candidate list on the left, the winner list
// on the right, and between them the greeting banner, the photo box, the
// Start/Stop button, the credits and the link; with a prize plan, the band
// under the banner names the prize being drawn. The lists are views of the
// draw's item models, the band and Start's enabled state follow its
// properties, and the photo box shows the photos it chooses; the window
// passes the operator's presses to it.
class RaffleWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 688;
    static constexpr int kClientHeight = 453;

    // Builds the window from its layout and fills the candidate list from
    // photoFolder (which ends in '/'); does not show it. photos stands in
    // for the photo loader when given, and outlives the window.
    explicit RaffleWindow(const QByteArray& photoFolder, DrawModel::Seams seams = {}, PhotoSource* photos = nullptr,
                          QWidget* parent = nullptr);
    ~RaffleWindow() override;

    PhotoView* photoBox = nullptr;
    PushButton* startStopButton = nullptr;
    BevelPanel* candidateColumn = nullptr;
    ListBox* candidateList = nullptr;
    TextLabel* candidateHeading = nullptr;
    BevelPanel* winnerColumn = nullptr;
    TextLabel* winnerHeading = nullptr;
    ListBox* winnerList = nullptr;
    TextLabel* greetingStart = nullptr;
    PngView* oxPicture = nullptr;
    TextLabel* greetingEnd = nullptr;
    TextLabel* credits = nullptr;
    TextLabel* makerLink = nullptr;
    FittingLabel* prizeBand = nullptr;
    // Under the button, once the record has gone elsewhere than the photo
    // folder: where it is.
    TextLabel* recordNotice = nullptr;
    void ListCandidates();
    // The names the candidate list shows for the photo files fileNames: each
    // file's name less its extension, and a number after names that would
    // look the same.
    static QStringList EntryNames(const std::vector<QByteArray>& fileNames);
    void StartOrStop();
    void OpenMakerLink();

    // The prizes drawn for, before any ContinueFrom: the band shows the
    // prize being drawn, and the winner list each winner's prize. Without
    // one (or with an empty one) the window is as it always was.
    void UsePlan(PrizePlan plan);

    // Between draws: asks whether to void the winner selected in the winner
    // list, and voids it on 作废. Delete and the list's menu come here.
    void VoidSelectedWinner();

    DrawModel& Model() { return *model; }
    // How many times its size the layout is drawn: 1 in the window, more in
    // full screen.
    qreal Scale() const { return scale; }

    // The draw's sounds follow the draw: the drum roll while the photos
    // flip, the fanfare when a winner shows; M mutes them. sounds outlives
    // the window.
    void UseSounds(DrawSounds& sounds);

    // Goes on with the raffle whose record at recordPath holds recorded:
    // its winners listed as winners, in its order, and no longer candidates.
    // Returns the winners whose photos are not in the folder, listed all the
    // same: a name a spreadsheet program damaged shows among them.
    std::vector<RecordedWinner> ContinueFrom(const std::vector<RecordedWinner>& recorded,
                                             const QByteArray& recordPath);

    // Before the first show: the window goes on screen, centred there,
    // instead of centred on the whole desktop.
    void StartOn(QScreen* screen);

    // Full screen: the window covers the screen it is on, and the whole
    // layout is drawn as large as fits, centred, the window colour around
    // it. F11 and a double click on the banner toggle it; Esc leaves it.
    void EnterFullScreen();
    void LeaveFullScreen();
    void ToggleFullScreen();
    // Shows the window, and full screen as soon as it is on screen.
    void ShowFullScreen();
    // The window's place on the desktop: where it first shows, full screen
    // and back.
    FullScreenController& FullScreen() { return *fullScreen; }

    // The first show goes by the window's placement, which shows the
    // window once it knows where.
    void setVisible(bool visible) override;

    static QString StartCaption();
    static QString StopCaption();
    static QString MakerAddress();
    static QString CreditsLine();
    // The band's text: the prize, its places taken out of its places, and
    // what it is when the plan says; the first two alone.
    static QString PrizeText(const Prize& prize, int taken);
    static QString PrizeAndPlaces(const Prize& prize, int taken);
    static QString AllPrizesDrawnText();
    static QString VoidAction();
    static QString RecordElsewhereText(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A control and its place in the layout, relative to its parent.
    struct Placement {
        QWidget* control;
        QRect bounds;
        QFont font;
    };

    void LoadLayout();
    template <class Control>
    Control* Place(Control* control);
    void FitLayout();
    void ApplyScale(qreal k, QPoint origin);
    void PrepareCaptions();
    void SetUpFullScreen();
    void ConnectModel();
    void SetUpVoiding();
    int WinnerAt(const QModelIndex& row) const;
    void BackToStart();
    void ShowPrize();

    QByteArray photoFolder;
    std::vector<Placement> placements;
    qreal scale = 1;
    QPoint layoutOrigin;
    std::unique_ptr<QtWindowPlatform> desktop;
    std::unique_ptr<FullScreenController> fullScreen;
    QShortcut* leaveShortcut = nullptr;
    PointerHider* pointerHider = nullptr;
    // The model goes first, then the loader it uses, then the widgets.
    std::unique_ptr<PhotoLoader> loader;
    std::unique_ptr<DrawModel> model;
};
