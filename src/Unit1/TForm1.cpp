#include "TForm1.h"

#include "DrawSignals.h"
#include "TMyFirstThread.h"
#include "display/PhotoBox.h"
#include "platform/ErrorBox.h"
#include "platform/FolderListing.h"
#include "platform/FontSubstitutes.h"
#include "platform/PngPictureBox.h"
#include "platform/TButton.h"
#include "platform/TLabel.h"
#include "platform/TPanel.h"
#include "platform/TRzListBox.h"
#include "platform/Application.h"
#include "platform/WebOpener.h"

#include <QGuiApplication>
#include <QScreen>

TForm1* Form1 = nullptr;

TForm1::TForm1(const QByteArray& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      programFolder_(programFolder) {
    Form1 = this;
    LoadLayout();
    ErrorBox::Guard([this] { FormCreate(this); });
}

TForm1::~TForm1() {
    // A draw still running is abandoned: no winner. Each worker is woken
    // wherever it waits (for us, for its predecessor, in its pause) and
    // joined before the controls it uses go away.
    for (auto& worker : workers_)
        worker->Abort();
    workers_.clear();
}

QString TForm1::StartCaption() {
    return QStringLiteral("开始");
}

QString TForm1::StopCaption() {
    return QStringLiteral("停止");
}

QString TForm1::MakerAddress() {
    return QStringLiteral("https://example.com/");
}

QString TForm1::CreditsLine() {
    return QStringLiteral("photo-raffle 1.0  版权所有");
}

void TForm1::LoadLayout() {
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

    Image1 = new PhotoBox(this, QRect(240, 128, 209, 193));
    Label3 = new TLabel(this, QStringLiteral("祝大家"), greeting, QRect(200, 48, 108, 37));
    Label3->SetTextColor(red);
    Image2 = new PngPictureBox(this, QStringLiteral(":/banner.png"), QRect(315, 40, 57, 49));
    Label4 = new TLabel(this, QStringLiteral("年大吉"), greeting, QRect(384, 48, 108, 37));
    Label4->SetTextColor(red);
    Label5 = new TLabel(this, CreditsLine(), windowFont, QRect(200, 427, 162, 12));
    Label9 = new TLabel(this, MakerAddress(), link, QRect(370, 426, 126, 12));
    Label9->SetTextColor(QColor(0, 0, 255));
    Label9->setCursor(Qt::PointingHandCursor);
    Button1 = new TButton(this, StartCaption(), QRect(304, 344, 75, 25));

    Panel1 = new TPanel(this, QStringLiteral("Panel1"), QRect(0, 0, 185, kClientHeight));
    const QRect inner = Panel1->InnerRect();
    Label1 = new TLabel(Panel1, QStringLiteral("参与人员"), windowFont, QRect(inner.left(), inner.top(), inner.width(), 18));
    Label1->SetCentered(true);
    RzListBox1 = new TRzListBox(Panel1, QRect(inner.left(), inner.top() + 18, inner.width(), inner.height() - 18));

    Panel2 = new TPanel(this, QStringLiteral("Panel1"), QRect(kClientWidth - 185, 0, 185, kClientHeight));
    Label2 = new TLabel(Panel2, QStringLiteral("中奖人员"), windowFont, QRect(inner.left(), inner.top(), inner.width(), 18));
    Label2->SetCentered(true);
    RzListBox2 = new TRzListBox(Panel2, QRect(inner.left(), inner.top() + 18, inner.width(), inner.height() - 18));

    for (TLabel* label : {Label3, Label4, Label5, Label9})
        label->SizeToText();

    // Tab order: the button first (it has the focus when the window opens),
    // then the two lists; the panels and labels never take the focus.
    setTabOrder(Button1, RzListBox1);
    setTabOrder(RzListBox1, RzListBox2);
    Button1->setFocus();

    connect(Button1, &TButton::clicked, this, [this] { ErrorBox::Guard([this] { Button1Click(Button1); }); });
    connect(Label9, &TLabel::Clicked, this, [this] { ErrorBox::Guard([this] { Label9Click(Label9); }); });
}

void TForm1::FormCreate(QObject*) {
    FolderListing::ForEachPhoto(programFolder_, [this](const QByteArray& fileName) {
        RzListBox1->Append(FolderListing::EntryText(fileName), fileName);
    });
}

void TForm1::Button1Click(QObject*) {
    if (Button1->text() == StartCaption()) {
        StopFlag = false;
        ReapFinishedWorkers();
        std::shared_ptr<DrawSignals> previous = workers_.empty() ? nullptr : workers_.back()->Signals();
        workers_.push_back(std::make_unique<TMyFirstThread>(std::move(previous)));
        Button1->setText(StopCaption());
    } else {
        Button1->setText(StartCaption());
        StopFlag = true;
        if (!workers_.empty())
            workers_.back()->RequestStop();
    }
}

void TForm1::Label9Click(QObject*) {
    WebOpener::Open(MakerAddress());
}

void TForm1::ReapFinishedWorkers() {
    // Only ended workers are joined, so this never waits on a running one.
    // The newest stays: the next worker waits for it to end.
    for (size_t i = 0; i + 1 < workers_.size();) {
        if (workers_[i]->Finished())
            workers_.erase(workers_.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

QPoint TForm1::CentredPosition(const QSize& desktop, const QSize& outer) {
    // Integer division truncates toward zero; a window larger than the
    // desktop is put at 0 rather than off its top or left edge.
    return QPoint(qMax(0, (desktop.width() - outer.width()) / 2), qMax(0, (desktop.height() - outer.height()) / 2));
}

void TForm1::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        PlaceOnDesktop();
    }
    QWidget::showEvent(event);
}

void TForm1::PlaceOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Measured from the primary screen's origin over the whole virtual desktop.
    move(screen->geometry().topLeft() + CentredPosition(screen->virtualSize(), frameGeometry().size()));
}
