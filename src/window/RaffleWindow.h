#pragma once

#include "draw/DrawModel.h"

#include <QByteArray>
#include <QWidget>

#include <memory>

class BevelPanel;
class ListBox;
class PhotoLoader;
class PhotoSource;
class PhotoView;
class PngView;
class PushButton;
class TextLabel;

// The program's one window: the candidate list on the left, the winner list
// on the right, and between them the greeting banner, the photo box, the
// Start/Stop button, the credits and the link. The lists and the photo box
// show the draw's model; the window passes the operator's presses to it.
class RaffleWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 688;
    static constexpr int kClientHeight = 453;

    // Builds the window from its layout and fills the candidate list from
    // programFolder (which ends in '/'); does not show it. photos stands in
    // for the photo loader when given, and outlives the window.
    explicit RaffleWindow(const QByteArray& programFolder, DrawModel::Seams seams = {}, PhotoSource* photos = nullptr,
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
    void ListCandidates();
    void StartOrStop();
    void OpenMakerLink();

    DrawModel& Model() { return *model; }

    static QString StartCaption();
    static QString StopCaption();
    static QString MakerAddress();
    static QString CreditsLine();

    // Where the window's outer frame goes on a desktop of the given size.
    static QPoint CentredPosition(const QSize& desktop, const QSize& outer);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadLayout();
    void PlaceOnDesktop();
    bool PlaceByWindowManagerFrame(QPoint origin);
    void ConnectModel();

    QByteArray programFolder;
    bool placed = false;
    // The model goes first, then the loader it uses, then the widgets.
    std::unique_ptr<PhotoLoader> loader;
    std::unique_ptr<DrawModel> model;
};
