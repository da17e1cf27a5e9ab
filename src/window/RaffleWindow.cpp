#include "RaffleWindow.h"

#include "MuteKey.h"
#include "VoidQuestion.h"
#include "desktop/Application.h"
#include "desktop/FolderListing.h"
#include "desktop/FontSubstitutes.h"
#include "desktop/FullScreenController.h"
#include "desktop/LayoutScale.h"
#include "desktop/PointerHider.h"
#include "desktop/QtWindowPlatform.h"
#include "desktop/WebOpener.h"
#include "photo/PhotoLoader.h"
#include "photo/PhotoView.h"
#include "sound/DrawSounds.h"
#include "widgets/BevelPanel.h"
#include "widgets/ErrorBox.h"
#include "widgets/FittingLabel.h"
#include "widgets/ListBox.h"
#include "widgets/PngView.h"
#include "widgets/PushButton.h"
#include "widgets/ScaledPopup.h"
#include "widgets/TextLabel.h"

#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#include <optional>

RaffleWindow::RaffleWindow(const QByteArray& photoFolder, DrawModel::Seams seams, PhotoSource* photos,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      photoFolder(photoFolder) {
    LoadLayout();
    SetUpFullScreen();
    if (!photos) {
        loader = std::make_unique<PhotoLoader>(PhotoView::PaletteDisplay(), seams.startThread);
        photos = loader.get();
    }
    model = std::make_unique<DrawModel>(photoFolder, *photos, std::move(seams));
    ConnectModel();
    SetUpVoiding();
    ErrorBox::Guard([this] { ListCandidates(); });
}

RaffleWindow::~RaffleWindow() = default;

void RaffleWindow::ConnectModel() {
    connect(model.get(), &DrawModel::PhotoChosen, photoBox, &PhotoView::Show);
    connect(photoBox, &PhotoView::Painted, model.get(), &DrawModel::Painted);
    candidateList->ShowModel(&model->CandidateItems(), {});
    winnerList->ShowModel(&model->WinnerItems(), {WinnerListModel::HeadingRole, WinnerListModel::VoidedRole});
    connect(model.get(), &DrawModel::CurrentPrizeChanged, this, &RaffleWindow::ShowPrize);
    connect(model.get(), &DrawModel::StartPossibleChanged, startStopButton, &QWidget::setEnabled);
    connect(model.get(), &DrawModel::FailureToReport, this, &ErrorBox::ShowLater);
    // Not a box: it may come in the middle of a draw, before the room.
    connect(model.get(), &DrawModel::RecordElsewhere, this, [this](const QString& path) {
        recordNotice->SetText(RecordElsewhereText(path));
        recordNotice->setToolTip(path);
        recordNotice->show();
    });
    if (loader) {
        const auto fit = [this](QSize deviceSize) {
            loader->FitTo(QSize(photoBox->Width(), photoBox->Height()), deviceSize, DrawModel::StretchesOverBox);
        };
        fit(photoBox->DeviceSize());
        connect(photoBox, &PhotoView::DeviceSizeChanged, this, fit);
    }
}

QString RaffleWindow::StartCaption() {
    return QStringLiteral("开始");
}

QString RaffleWindow::StopCaption() {
    return QStringLiteral("停止");
}

QString RaffleWindow::MakerAddress() {
    return QStringLiteral("https://example.com/");
}

QString RaffleWindow::CreditsLine() {
    return QStringLiteral("photo-raffle 1.0  版权所有");
}

QString RaffleWindow::PrizeText(const Prize& prize, int taken) {
    QString text = PrizeAndPlaces(prize, taken);
    if (!prize.what.isEmpty())
        text += u' ' + prize.what;
    return text;
}

QString RaffleWindow::PrizeAndPlaces(const Prize& prize, int taken) {
    return QStringLiteral("%1 %2/%3").arg(prize.name).arg(taken).arg(prize.places);
}

QString RaffleWindow::RecordElsewhereText(const QString& path) {
    return QStringLiteral("中奖记录改存在 %1").arg(path);
}

QString RaffleWindow::AllPrizesDrawnText() {
    return QStringLiteral("全部奖项已抽完");
}

QString RaffleWindow::VoidAction() {
    return QStringLiteral("作废并重抽");
}

void RaffleWindow::UseSounds(DrawSounds& sounds) {
    connect(model.get(), &DrawModel::FlippingStarted, &sounds, &DrawSounds::DrawStarted);
    connect(model.get(), &DrawModel::FlippingEnded, &sounds, &DrawSounds::DrawEnded);
    connect(model.get(), &DrawModel::WinnerDecided, &sounds, &DrawSounds::WinnerShown);
    new MuteKey(this, sounds);
}

void RaffleWindow::LoadLayout() {
    setWindowTitle(Application::Title());
    setFixedSize(kClientWidth, kClientHeight);
    setFont(FontSubstitutes::Songti(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    const QFont windowFont = font();
    QFont greeting = FontSubstitutes::Kai(35);
    greeting.setBold(true);
    QFont link = FontSubstitutes::Songti(12);
    link.setUnderline(true);
    const QColor red(255, 0, 0);

    photoBox = Place(new PhotoView(this, QRect(240, 128, 209, 193)));
    greetingStart = Place(new TextLabel(this, QStringLiteral("祝大家"), greeting, QRect(200, 48, 108, 37)));
    greetingStart->SetTextColor(red);
    oxPicture = Place(new PngView(this, QStringLiteral(":/banner.png"), QRect(315, 40, 57, 49),
                                  QStringLiteral(":/banner-large.png")));
    greetingEnd = Place(new TextLabel(this, QStringLiteral("年大吉"), greeting, QRect(384, 48, 108, 37)));
    greetingEnd->SetTextColor(red);
    credits = Place(new TextLabel(this, CreditsLine(), windowFont, QRect(200, 427, 162, 12)));
    makerLink = Place(new TextLabel(this, MakerAddress(), link, QRect(370, 426, 126, 12)));
    makerLink->SetTextColor(QColor(0, 0, 255));
    makerLink->setCursor(Qt::PointingHandCursor);
    startStopButton = Place(new PushButton(this, StartCaption(), QRect(304, 344, 75, 25)));
    // Between the banner and the photo box, centred over the box; shown
    // only with a prize plan.
    prizeBand = Place(new FittingLabel(this, greeting, QRect(189, 91, 311, 35)));
    prizeBand->SetTextColor(red);
    prizeBand->hide();
    recordNotice = Place(new TextLabel(this, QString(), windowFont, QRect(189, 374, 310, 14)));
    recordNotice->SetTextColor(red);
    recordNotice->SetCentered(true);
    recordNotice->SetElidedInTheMiddle(true);
    recordNotice->hide();

    // Both columns carry the form designer's default caption of its first
    // panel ("Panel" and its number); their children always cover it.
    const QString columnCaption = QStringLiteral("Panel%1").arg(1);
    candidateColumn = Place(new BevelPanel(this, columnCaption, QRect(0, 0, 185, kClientHeight)));
    const QRect inner = candidateColumn->InnerRect();
    const QRect heading(inner.left(), inner.top(), inner.width(), 18);
    const QRect list(inner.left(), inner.top() + 18, inner.width(), inner.height() - 18);
    candidateHeading = Place(new TextLabel(candidateColumn, QStringLiteral("参与人员"), windowFont, heading));
    candidateHeading->SetCentered(true);
    candidateList = Place(new ListBox(candidateColumn, list));

    winnerColumn = Place(new BevelPanel(this, columnCaption, QRect(kClientWidth - 185, 0, 185, kClientHeight)));
    winnerHeading = Place(new TextLabel(winnerColumn, QStringLiteral("中奖人员"), windowFont, heading));
    winnerHeading->SetCentered(true);
    winnerList = Place(new ListBox(winnerColumn, list));

    for (TextLabel* label : {greetingStart, greetingEnd, credits, makerLink})
        label->SizeToText();

    // Tab order: the button first (it has the focus when the window opens),
    // then the two lists; the panels and labels never take the focus.
    setTabOrder(startStopButton, candidateList);
    setTabOrder(candidateList, winnerList);
    startStopButton->setFocus();

    connect(startStopButton, &PushButton::clicked, this, [this] { ErrorBox::Guard([this] { StartOrStop(); }); });
    PrepareCaptions();
    connect(makerLink, &TextLabel::Clicked, this, [this] { ErrorBox::Guard([this] { OpenMakerLink(); }); });
}

template <class Control>
Control* RaffleWindow::Place(Control* control) {
    placements.push_back({control, control->geometry(), control->font()});
    return control;
}

// Every control at k times its place and size in the layout, its text at k
// times its size, the layout's origin at origin in the window.
void RaffleWindow::ApplyScale(qreal k, QPoint origin) {
    if (k == scale && origin == layoutOrigin)
        return;
    scale = k;
    layoutOrigin = origin;
    for (const Placement& placement : placements) {
        QFont font = placement.font;
        if (font.pixelSize() > 0)
            font.setPixelSize(qRound(font.pixelSize() * k));
        placement.control->setFont(font);
        QRect bounds = LayoutScale::Scaled(placement.bounds, k);
        if (placement.control->parentWidget() == this)
            bounds.translate(origin);
        placement.control->setGeometry(bounds);
    }
    // Self-sizing labels keep their left and top edges and take the size of
    // their text in the font they now have.
    for (TextLabel* label : {greetingStart, greetingEnd, credits, makerLink})
        label->SizeToText();
    for (BevelPanel* column : {candidateColumn, winnerColumn})
        column->SetScale(k);
    for (ListBox* list : {candidateList, winnerList})
        list->SetScale(k);
    photoBox->SetScale(k);
    PrepareCaptions();
}

// The button's captions drawn once aside, so that their glyphs are ready in
// the font engine's cache before the first Start: at full-screen size,
// drawing a Chinese glyph for the first time takes milliseconds, which the
// window thread would otherwise spend in the middle of a draw.
void RaffleWindow::PrepareCaptions() {
    QImage aside(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&aside);
    painter.setFont(startStopButton->font());
    painter.drawText(0, 0, StartCaption() + StopCaption());
    // The winner list's headings, which first show right after a Stop; the
    // band prepares its own text.
    QString headings;
    for (const Prize& prize : model ? model->Plan().prizes : std::vector<Prize>())
        headings += prize.name;
    if (headings.isEmpty())
        return;
    painter.setFont(ListBox::HeadingFont(winnerList->font(), headings));
    painter.drawText(0, 0, headings);
}

void RaffleWindow::ListCandidates() {
    std::vector<QByteArray> fileNames;
    FolderListing::ForEachPhoto(photoFolder, [&](const QByteArray& fileName) { fileNames.push_back(fileName); });
    const QStringList names = EntryNames(fileNames);
    std::vector<QByteArray> paths;
    for (size_t i = 0; i < fileNames.size(); ++i) {
        model->AddCandidate({names[qsizetype(i)], fileNames[i]});
        paths.push_back(photoFolder + fileNames[i]);
    }
    if (loader)
        loader->PrepareAhead(std::move(paths));
}

// Two files are two people, even where their names read as the same text
// (bytes that are valid in no encoding read as the same replacement
// character): each such name gets a number after it, in the order of the
// files' names as bytes, the same at every start.
QStringList RaffleWindow::EntryNames(const std::vector<QByteArray>& fileNames) {
    QStringList names;
    QHash<QString, std::vector<size_t>> alike;
    for (size_t i = 0; i < fileNames.size(); ++i) {
        names << FolderListing::EntryText(fileNames[i]);
        alike[names.back()].push_back(i);
    }
    for (std::vector<size_t>& files : alike) {
        if (files.size() < 2)
            continue;
        std::sort(files.begin(), files.end(), [&](size_t a, size_t b) { return fileNames[a] < fileNames[b]; });
        for (size_t k = 0; k < files.size(); ++k)
            names[qsizetype(files[k])] += QStringLiteral(" #%1").arg(k + 1);
    }
    return names;
}

void RaffleWindow::UsePlan(PrizePlan plan) {
    // Each prize's line fitted with every place taken, its widest; then the
    // end of the plan.
    QList<FittingLabel::Line> lines;
    for (const Prize& prize : plan.prizes)
        lines.push_back({PrizeAndPlaces(prize, prize.places), prize.what});
    lines.push_back({AllPrizesDrawnText(), {}});
    const bool shown = !plan.Empty();
    prizeBand->setVisible(shown);
    if (shown)
        prizeBand->SetLines(lines);
    model->UsePlan(std::move(plan));
    PrepareCaptions();
    // The band's lines are new: it shows none of them yet.
    ShowPrize();
}

// The prize being drawn changes between draws only: what the room sees of
// it stays put while the photos flip.
void RaffleWindow::ShowPrize() {
    if (model->Plan().Empty())
        return;
    const std::optional<int> current = model->CurrentPrize();
    if (current)
        prizeBand->Show(*current, PrizeAndPlaces(model->Plan().prizes[size_t(*current)], model->PlacesTaken(*current)));
    else
        prizeBand->Show(int(model->Plan().prizes.size()), AllPrizesDrawnText());
}

std::vector<RecordedWinner> RaffleWindow::ContinueFrom(const std::vector<RecordedWinner>& recorded,
                                                       const QByteArray& recordPath) {
    const DrawModel::Continuation continuation = model->ContinueFrom(recorded, recordPath);
    std::vector<RecordedWinner> photosGone;
    for (const size_t i : continuation.photosGone)
        photosGone.push_back(recorded[i]);
    return photosGone;
}

void RaffleWindow::StartOrStop() {
    if (!model->Drawing()) {
        if (!model->StartPossible())
            return;
        model->Start();
        startStopButton->setText(StopCaption());
    } else {
        startStopButton->setText(StartCaption());
        model->Stop();
    }
}

void RaffleWindow::SetUpVoiding() {
    auto* voidKey = new QShortcut(QKeySequence(Qt::Key_Delete), winnerList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(voidKey, &QShortcut::activated, this, [this] { ErrorBox::Guard([this] { VoidSelectedWinner(); }); });
    winnerList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(winnerList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex row = winnerList->indexAt(pos);
        if (model->Drawing() || !model->MayVoid(WinnerAt(row)))
            return;
        winnerList->SelectRow(row.row());
        QMenu menu(this);
        const QAction* voidAction = menu.addAction(VoidAction());
        ScaledPopup::Apply(menu, scale);
        if (menu.exec(winnerList->viewport()->mapToGlobal(pos)) == voidAction)
            ErrorBox::Guard([this] { VoidSelectedWinner(); });
        else
            BackToStart();
    });
}

// The room sees no winner selected, and the next press of Enter or Space
// starts the next draw, whatever was chosen.
void RaffleWindow::BackToStart() {
    winnerList->clearSelection();
    winnerList->setCurrentIndex(QModelIndex());
    if (startStopButton->isEnabled())
        startStopButton->setFocus();
}

// The winner the winner list's row stands for; -1 for a heading or no row.
int RaffleWindow::WinnerAt(const QModelIndex& row) const {
    const QVariant winner = row.data(WinnerListModel::WinnerRole);
    return winner.isValid() ? winner.toInt() : -1;
}

void RaffleWindow::VoidSelectedWinner() {
    if (model->Drawing())
        return;
    const int winner = WinnerAt(winnerList->model()->index(winnerList->SelectedIndex(), 0));
    if (!model->MayVoid(winner))
        return;
    const DrawModel::Winner& chosen = model->Winners()[size_t(winner)];
    // A Start pressed while the question was open could not reach the
    // window: the draw is still not running. The place is free at once,
    // and Start possible again where every place was taken.
    if (VoidQuestion::Ask(this, chosen.entry.name, chosen.prize, scale))
        model->Void(winner);
    BackToStart();
}

void RaffleWindow::OpenMakerLink() {
    WebOpener::Open(MakerAddress());
}

void RaffleWindow::StartOn(QScreen* screen) {
    if (screen)
        fullScreen->StartOn(screen->name());
}

void RaffleWindow::setVisible(bool visible) {
    const FullScreenController::State state = fullScreen->Now();
    if (visible && (state == FullScreenController::State::Unplaced ||
                    state == FullScreenController::State::AwaitingFrame)) {
        fullScreen->Show();
        return;
    }
    QWidget::setVisible(visible);
}

void RaffleWindow::ShowFullScreen() {
    fullScreen->ShowFullScreen();
}

void RaffleWindow::ToggleFullScreen() {
    fullScreen->Toggle();
}

void RaffleWindow::EnterFullScreen() {
    fullScreen->Enter();
}

void RaffleWindow::LeaveFullScreen() {
    fullScreen->Leave();
}

void RaffleWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitLayout();
}

void RaffleWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FitLayout();
}

// In full screen the layout is as large as fits, centred, with the window
// colour around it; otherwise the window is the layout.
void RaffleWindow::FitLayout() {
    const QSize layout(kClientWidth, kClientHeight);
    const qreal k = isFullScreen() ? LayoutScale::ToFit(size(), layout) : 1.0;
    const QSize scaled = LayoutScale::Scaled(QRect(QPoint(0, 0), layout), k).size();
    ApplyScale(k, isFullScreen() ? QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2) : QPoint());
}

bool RaffleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == greetingStart || watched == oxPicture || watched == greetingEnd)) {
        ToggleFullScreen();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RaffleWindow::SetUpFullScreen() {
    auto* toggle = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(toggle, &QShortcut::activated, this, &RaffleWindow::ToggleFullScreen);
    // Only in full screen: in the window Esc stays the lists' own.
    leaveShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveShortcut->setEnabled(false);
    connect(leaveShortcut, &QShortcut::activated, this, &RaffleWindow::LeaveFullScreen);
    for (QWidget* banner : std::initializer_list<QWidget*>{greetingStart, oxPicture, greetingEnd})
        banner->installEventFilter(this);
    pointerHider = new PointerHider(this);
    desktop = std::make_unique<QtWindowPlatform>(*this);
    fullScreen = std::make_unique<FullScreenController>(*desktop);
    connect(fullScreen.get(), &FullScreenController::FullScreenAskedChanged, this, [this](bool asked) {
        leaveShortcut->setEnabled(asked);
        pointerHider->SetActive(asked);
    });
    connect(fullScreen.get(), &FullScreenController::Refused, this,
            [](const QString& what) { SayOnStderr(what.toUtf8()); });
}
