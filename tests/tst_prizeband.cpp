// The window with a prize plan: the band that names the prize being drawn,
// the winner list's headings, and voiding a winner through the question.
// Photos are handed over by the test, at a pace of zero.

#include "HeldPhotos.h"
#include "TestFolder.h"
#include "desktop/FontSubstitutes.h"
#include "desktop/LayoutScale.h"
#include "draw/DrawModel.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"
#include "photo/PhotoView.h"
#include "widgets/FittingLabel.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"
#include "window/VoidQuestion.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(PrizePlan)

namespace {

// What a plan's first prize was described as at a rehearsal: 41 characters.
const QString kLongWhat = QStringLiteral("价值一万元的全家欧洲七日游含往返机票酒店住宿以及当地导游服务全程餐饮和旅游意外保险");

// How high the ink of a line's first characters stands in a picture of
// the band: the height of the prize's name, as the room sees it.
int NameHeight(const QImage& band) {
    int left = band.width();
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < left; ++x)
            if (band.pixelColor(x, y) == QColor(255, 0, 0))
                left = x;
    int top = band.height(), bottom = -1;
    for (int y = 0; y < band.height(); ++y)
        for (int x = left; x < std::min(band.width(), left + band.height() / 2); ++x)
            if (qRed(band.pixel(x, y)) > 128 && qGreen(band.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = y;
            }
    return bottom < 0 ? 0 : bottom - top + 1;
}

PrizePlan PartyPlan() {
    return {{{QStringLiteral("三等奖"), 3, QStringLiteral("蓝牙音箱")},
             {QStringLiteral("二等奖"), 2, {}},
             {QStringLiteral("一等奖"), 1, {}}}};
}

// What becomes of a question or menu that opens while a press is handled:
// each is answered by its keys, and noted, as soon as it is up.
class Answerer : public QObject {
public:
    explicit Answerer(QList<Qt::Key> keys) : keys(std::move(keys)) {
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, &Answerer::Look);
        timer.start();
    }

    QStringList questions;  // the text of each question, "buttons: …", "default: …"
    QStringList menus;      // the actions of each menu
    QList<int> pixelSizes;  // each question's and menu's text, as drawn

private:
    void Look() {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QStringList actions;
            for (const QAction* action : menu->actions())
                actions << action->text();
            menus << actions.join(u'|');
            pixelSizes << QFontInfo(menu->font()).pixelSize();
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QStringList buttons;
            for (const QAbstractButton* button : box->buttons())
                if (button->isVisible())
                    buttons << button->text();
            buttons.sort();
            questions << box->text() + u' ' + buttons.join(u'|') + QStringLiteral(" default ") +
                             (box->defaultButton() ? box->defaultButton()->text() : QString());
            pixelSizes << QFontInfo(box->font()).pixelSize();
            const Qt::Key key = keys.isEmpty() ? Qt::Key_Escape : keys.takeFirst();
            if (key == Qt::Key_Tab) {
                // To the other button, then Space on it.
                QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
                QTest::keyClick(box->focusWidget(), Qt::Key_Space);
            } else {
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
            }
        }
    }

    QList<Qt::Key> keys;
    QTimer timer;
};

}  // namespace

class PrizeBandTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bandNamesThePrize_data();
    void bandNamesThePrize();
    void withoutAPlanTheWindowIsUnchanged();
    void bandHoldsStillDuringADraw();
    void bandScalesWithFullScreen();
    void bandFitsEachPrizeOnItsOwn_data();
    void bandFitsEachPrizeOnItsOwn();
    void longDescriptionInTheWindow();
    void headingsBeforeEachPrize();
    void winnerWithoutAPrizeUnderAHeadingOfItsOwn();
    void voidQuestion_data();
    void voidQuestion();
    void voidFromTheMenu();
    void questionAndMenuAtTheLayoutsScale();
    void nothingToVoidDuringADraw();

private:
    void MakeForm(int photos, const PrizePlan& plan);
    void Press() { form->startStopButton->click(); }
    // Hands over the next photo and waits until the box has painted it.
    void ShowNext();
    // Start, one photo shown and painted, Stop; waits for the winner to be listed.
    void Draw();
    void SelectWinner(int row);
    // A right click on the winner list's row.
    void RightClick(int row);
    QStringList Winners() const;
    // The winner the winner list's row stands for, or -1; and the row of
    // the winner-th winner, or -1.
    int WinnerAt(int row) const;
    int RowOfWinner(int winner) const;

    TestFolder* folder = nullptr;
    HeldPhotos* held = nullptr;
    RaffleWindow* form = nullptr;
    QTemporaryDir state;
};

void PrizeBandTest::init() {
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    folder = new TestFolder;
    held = new HeldPhotos;
}

void PrizeBandTest::cleanup() {
    delete form;
    form = nullptr;
    delete held;
    delete folder;
}

void PrizeBandTest::MakeForm(int photos, const PrizePlan& plan) {
    for (int i = 0; i < photos; ++i)
        folder->SolidPhoto("p" + QByteArray::number(i) + ".JPG", QSize(16, 16), Qt::blue);
    form = new RaffleWindow(folder->Path(), {{}, [](long) { return std::chrono::nanoseconds(0); }}, held);
    form->UsePlan(plan);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
}

void PrizeBandTest::Draw() {
    const int before = int(form->Model().Winners().size());
    Press();
    ShowNext();
    Press();
    held->DeliverAll();
    QTRY_VERIFY_WITH_TIMEOUT(RowOfWinner(before) >= 0, 5000);
}

void PrizeBandTest::ShowNext() {
    ShowTag painted;
    const QMetaObject::Connection watch =
        connect(form->photoBox, &PhotoView::Painted, this, [&painted](ShowTag tag) { painted = tag; });
    QVERIFY(held->DeliverNext());
    // Painted: the winner is what the room saw.
    QTRY_VERIFY_WITH_TIMEOUT(painted.index >= 0, 5000);
    disconnect(watch);
}

void PrizeBandTest::SelectWinner(int row) {
    // Active again once a question is gone: the Delete key is the focused list's.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->winnerList->setFocus();
    form->winnerList->SelectRow(row);
}

void PrizeBandTest::RightClick(int row) {
    const QPoint at = form->winnerList->visualRect(form->winnerList->model()->index(row, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, form->winnerList->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form->winnerList->viewport(), &click);
}

// The winner list's rows, headings in brackets, voided winners struck "~".
int PrizeBandTest::WinnerAt(int row) const {
    const QVariant winner = form->winnerList->model()->index(row, 0).data(WinnerListModel::WinnerRole);
    return winner.isValid() ? winner.toInt() : -1;
}

int PrizeBandTest::RowOfWinner(int winner) const {
    for (int row = 0; row < form->winnerList->Count(); ++row)
        if (WinnerAt(row) == winner)
            return row;
    return -1;
}

QStringList PrizeBandTest::Winners() const {
    QStringList rows;
    const ListBox* list = form->winnerList;
    for (int row = 0; row < list->Count(); ++row) {
        if (list->IsHeading(row))
            rows << u'[' + list->TextAt(row) + u']';
        else
            rows << (list->IsStruckThrough(row) ? QStringLiteral("~") : QString()) + list->TextAt(row);
    }
    return rows;
}

void PrizeBandTest::bandNamesThePrize_data() {
    QTest::addColumn<int>("photos");
    QTest::addColumn<int>("draws");
    QTest::addColumn<QString>("band");
    QTest::addColumn<bool>("startEnabled");
    QTest::newRow("before the first draw") << 8 << 0 << QStringLiteral("三等奖 0/3 蓝牙音箱") << true;
    QTest::newRow("after a draw") << 8 << 1 << QStringLiteral("三等奖 1/3 蓝牙音箱") << true;
    QTest::newRow("a prize without what it is") << 8 << 4 << QStringLiteral("二等奖 1/2") << true;
    QTest::newRow("every place taken") << 8 << 6 << QStringLiteral("全部奖项已抽完") << false;
}

void PrizeBandTest::bandNamesThePrize() {
    QFETCH(int, photos);
    QFETCH(int, draws);
    QFETCH(QString, band);
    QFETCH(bool, startEnabled);
    MakeForm(photos, PartyPlan());
    for (int draw = 0; draw < draws && !QTest::currentTestFailed(); ++draw)
        Draw();
    QVERIFY(form->prizeBand->isVisible());
    QCOMPARE(form->prizeBand->Text(), band);
    QCOMPARE(form->startStopButton->isEnabled(), startEnabled);
    // Red, in the band's middle third, where the text is.
    const QImage shown = form->prizeBand->grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = shown.width() / 3; x < 2 * shown.width() / 3; ++x)
            red += shown.pixelColor(x, y) == QColor(255, 0, 0);
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
}

void PrizeBandTest::withoutAPlanTheWindowIsUnchanged() {
    folder->SolidPhoto("p0.JPG", QSize(16, 16), Qt::blue);
    RaffleWindow without(folder->Path(), {}, held);
    RaffleWindow empty(folder->Path(), {}, held);
    empty.UsePlan({});
    QVERIFY(!empty.prizeBand->isVisibleTo(&empty));
    QCOMPARE(empty.grab().toImage(), without.grab().toImage());
    QVERIFY(empty.startStopButton->isEnabled());
}

void PrizeBandTest::bandHoldsStillDuringADraw() {
    MakeForm(8, PartyPlan());
    Draw();
    Press();
    ShowNext();
    QCOMPARE(form->prizeBand->Text(), QStringLiteral("三等奖 1/3 蓝牙音箱"));
    Press();
    held->DeliverAll();
    QTRY_COMPARE_WITH_TIMEOUT(form->prizeBand->Text(), QStringLiteral("三等奖 2/3 蓝牙音箱"), 5000);
}

void PrizeBandTest::bandScalesWithFullScreen() {
    MakeForm(2, PartyPlan());
    const int windowSize = form->prizeBand->TextPixelSize();
    const QSize windowBand = form->prizeBand->size();
    QVERIFY(windowSize >= 10);
    form->EnterFullScreen();
    QTRY_VERIFY(form->isFullScreen() && form->prizeBand->width() > windowBand.width());
    // The text drawn at the band's size, not a picture of it enlarged: its
    // size in pixels grows with the band's, to a pixel.
    const qreal k = qreal(form->prizeBand->height()) / windowBand.height();
    QVERIFY2(qAbs(form->prizeBand->TextPixelSize() - windowSize * k) <= 1.5,
             qPrintable(QStringLiteral("%1 at %2").arg(form->prizeBand->TextPixelSize()).arg(k)));
    // Centred over the photo box, as in the window.
    const int bandMiddle = form->prizeBand->geometry().center().x();
    const int boxMiddle = form->photoBox->geometry().center().x();
    QVERIFY(qAbs(bandMiddle - boxMiddle) <= 2);
    form->LeaveFullScreen();
    QTRY_COMPARE(form->prizeBand->TextPixelSize(), windowSize);
}

void PrizeBandTest::bandFitsEachPrizeOnItsOwn_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("length");  // of the prize's description
    const qreal fourK =
        LayoutScale::ToFit(QSize(3840, 2160), QSize(RaffleWindow::kClientWidth, RaffleWindow::kClientHeight));
    for (const auto& [where, scale] : {std::pair{"window", 1.0}, std::pair{"3840 x 2160", fourK}})
        for (const int length : {0, 2, 4, 6, 8, 12, 20, 41})
            QTest::addRow("%s, %d characters", where, length) << scale << length;
}

void PrizeBandTest::bandFitsEachPrizeOnItsOwn() {
    QFETCH(qreal, scale);
    QFETCH(int, length);
    QFont greeting = FontSubstitutes::Kai(35);
    greeting.setBold(true);
    // The band as the window has it, at the scale, showing a first prize
    // described in length characters, beside a prize of a long name and
    // the end of the plan.
    const auto band = [&](int described) {
        auto label = std::make_unique<FittingLabel>(nullptr, greeting,
                                                    LayoutScale::Scaled(QRect(189, 91, 311, 35), scale));
        label->SetTextColor(QColor(255, 0, 0));
        label->SetLines({{QStringLiteral("特等奖 1/1"), kLongWhat.left(described)},
                         {QStringLiteral("参与奖（每人一份纪念品） 30/30"), QStringLiteral("纪念品")},
                         {RaffleWindow::AllPrizesDrawnText(), {}}});
        label->Show(0, QStringLiteral("特等奖 0/1"));
        return label;
    };
    const auto described = band(length);
    const auto shortly = band(int(FittingLabel::kShortDetailEms));
    const int height = NameHeight(described->grab().toImage());
    const int shortHeight = NameHeight(shortly->grab().toImage());
    qInfo("name %d px high (its font %d px), the description's font %d px on %lld line(s), the band %d px high",
          height, described->TextPixelSize(), described->DetailPixelSize(), qlonglong(described->DetailShown().size()),
          described->height());
    // The name never smaller than with a short description, nor than half the band.
    QVERIFY2(height >= shortHeight, qPrintable(QStringLiteral("%1 against %2").arg(height).arg(shortHeight)));
    QVERIFY2(2 * height >= described->height(), qPrintable(QString::number(height)));
    const QString whole = QStringLiteral("特等奖 0/1 ") + kLongWhat.left(length);
    QCOMPARE(described->Text(), whole.trimmed());
    const QString detail = described->DetailShown().join(QString());
    if (length <= FittingLabel::kShortDetailEms) {
        // On the name's line, at its size.
        QCOMPARE(detail, kLongWhat.left(length));
        QCOMPARE(described->toolTip(), QString());
    } else {
        // Smaller, wrapped, cut short: never under half the name's size,
        // never more than two lines, its start shown and the whole line in
        // the tooltip.
        QVERIFY(2 * (described->DetailPixelSize() + 1) >= described->TextPixelSize());
        QVERIFY(described->DetailShown().size() <= 2);
        QVERIFY2(kLongWhat.startsWith(detail.endsWith(u'…') ? detail.chopped(1) : detail), qPrintable(detail));
        QCOMPARE(described->toolTip(), whole);
    }
    // Each line fitted on its own: the end of the plan as large as a
    // prize's line with a short description, whatever the long name.
    described->Show(2, RaffleWindow::AllPrizesDrawnText());
    QVERIFY(described->TextPixelSize() >= shortly->TextPixelSize());
    QCOMPARE(described->toolTip(), QString());
}

// The rehearsal's plan in the window: the description's start under the
// band's red, the name as high as with a short description.
void PrizeBandTest::longDescriptionInTheWindow() {
    MakeForm(4, PrizePlan{{{QStringLiteral("特等奖"), 1, kLongWhat}, {QStringLiteral("一等奖"), 1, {}}}});
    QCOMPARE(form->prizeBand->Text(), QStringLiteral("特等奖 0/1 ") + kLongWhat);
    QCOMPARE(form->prizeBand->toolTip(), form->prizeBand->Text());
    QCOMPARE(form->prizeBand->DetailShown().size(), 2);
    QVERIFY(form->prizeBand->DetailShown().back().endsWith(u'…'));
    const int nameSize = form->prizeBand->TextPixelSize();
    QVERIFY2(NameHeight(form->prizeBand->grab().toImage()) * 2 >= form->prizeBand->height(),
             qPrintable(QString::number(NameHeight(form->prizeBand->grab().toImage()))));
    // Drawn: the second prize at its own size, as large as the first's name.
    Draw();
    QCOMPARE(form->prizeBand->Text(), QStringLiteral("一等奖 0/1"));
    QVERIFY(form->prizeBand->TextPixelSize() >= nameSize);
    QCOMPARE(form->prizeBand->toolTip(), QString());
}

void PrizeBandTest::headingsBeforeEachPrize() {
    // Headings start with the winners' letter: typing finds the winners.
    const PrizePlan plan{{{QStringLiteral("Prize C"), 2, {}}, {QStringLiteral("Prize B"), 2, {}}}};
    MakeForm(6, plan);
    for (int draw = 0; draw < 4 && !QTest::currentTestFailed(); ++draw)
        Draw();
    const QStringList rows = Winners();
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0], QStringLiteral("[Prize C]"));
    QCOMPARE(rows[3], QStringLiteral("[Prize B]"));
    // Never selected, by click or by keys.
    SelectWinner(0);
    QCOMPARE(form->winnerList->SelectedIndex(), -1);
    QTest::keyClick(form->winnerList, Qt::Key_P);
    QCOMPARE(form->winnerList->SelectedIndex(), 1);
    SelectWinner(2);
    QTest::keyClick(form->winnerList, Qt::Key_Down);
    QCOMPARE(form->winnerList->SelectedIndex(), 4);
    // A void of the first prize, and its redraw under its own heading.
    SelectWinner(1);
    {
        Answerer answers({Qt::Key_Tab});
        QTest::keyClick(form->winnerList, Qt::Key_Delete);
        QCOMPARE(answers.questions.size(), 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(form->winnerList->IsStruckThrough(1), 5000);
    QCOMPARE(form->prizeBand->Text(), QStringLiteral("Prize C 1/2"));
    Draw();
    const QStringList after = Winners();
    QCOMPARE(after.size(), 7);
    QCOMPARE(after.indexOf(QStringLiteral("[Prize B]")), 4);
    QVERIFY(after[1].startsWith(u'~'));
    QVERIFY(!after[3].startsWith(u'~'));
    QCOMPARE(WinnerAt(3), 4);  // the fifth winner, the redraw
}

// Gone on with a record of prizes, its plan gone: the next winner has no
// prize, and is listed so, not where the room takes them for a prize's.
void PrizeBandTest::winnerWithoutAPrizeUnderAHeadingOfItsOwn() {
    MakeForm(4, PrizePlan());
    const QByteArray record = QByteArray(WinnerRecord::kHeader) +
                              "\r\n2026-12-13T20:15:00+08:00,1,p0,p0.JPG,三等奖,\r\n"
                              "2026-12-13T20:16:00+08:00,2,p1,p1.JPG,二等奖,\r\n";
    form->ContinueFrom(RecordReader::Parse(record).winners, {});
    QCOMPARE(Winners(), QStringList({"[三等奖]", "p0", "[二等奖]", "p1"}));
    QVERIFY(!form->prizeBand->isVisible());
    Draw();
    QCOMPARE(form->Model().Winners()[2].prize, QString());
    const QStringList rows = Winners();
    QCOMPARE(rows.mid(0, 5), QStringList({"[三等奖]", "p0", "[二等奖]", "p1", "[无奖项]"}));
    QCOMPARE(rows.size(), 6);
    QCOMPARE(WinnerAt(5), 2);
}

void PrizeBandTest::voidQuestion_data() {
    QTest::addColumn<PrizePlan>("plan");
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<bool>("voided");
    QTest::addColumn<QString>("prizeText");
    QTest::newRow("Enter keeps") << PartyPlan() << QList<Qt::Key>{Qt::Key_Return} << false << QStringLiteral("三等奖");
    QTest::newRow("Esc keeps") << PartyPlan() << QList<Qt::Key>{Qt::Key_Escape} << false << QStringLiteral("三等奖");
    QTest::newRow("作废 voids") << PartyPlan() << QList<Qt::Key>{Qt::Key_Tab} << true << QStringLiteral("三等奖");
    QTest::newRow("without a plan") << PrizePlan() << QList<Qt::Key>{Qt::Key_Tab} << true << QString();
}

void PrizeBandTest::voidQuestion() {
    QFETCH(PrizePlan, plan);
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(bool, voided);
    QFETCH(QString, prizeText);
    MakeForm(4, plan);
    Draw();
    const int row = plan.Empty() ? 0 : 1;
    const QString name = form->winnerList->TextAt(row);
    SelectWinner(row);
    {
        Answerer answers(keys);
        QTest::keyClick(form->winnerList, Qt::Key_Delete);
        QCOMPARE(answers.questions,
                 QStringList{VoidQuestion::Text(name, prizeText) + QStringLiteral(" 作废|取消 default 取消")});
    }
    // Either way, the next Space or Enter is Start's, and no row stays
    // highlighted in front of the room.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTRY_VERIFY(form->startStopButton->hasFocus());
    QVERIFY(form->winnerList->SelectedIndex() < 0);
    if (voided) {
        QTRY_VERIFY_WITH_TIMEOUT(form->winnerList->IsStruckThrough(row), 5000);
        QVERIFY(form->Model().Winners()[0].voided);
    } else {
        QVERIFY(!form->Model().Winners()[0].voided);
        QVERIFY(!form->winnerList->IsStruckThrough(row));
    }
    if (!plan.Empty())
        QCOMPARE(form->prizeBand->Text(), voided ? QStringLiteral("三等奖 0/3 蓝牙音箱") : QStringLiteral("三等奖 1/3 蓝牙音箱"));
    // Once voided, there is nothing more to ask.
    SelectWinner(row);
    Answerer again({Qt::Key_Tab});
    QTest::keyClick(form->winnerList, Qt::Key_Delete);
    QCOMPARE(again.questions.size(), voided ? 0 : 1);
}

void PrizeBandTest::voidFromTheMenu() {
    MakeForm(4, PartyPlan());
    Draw();
    Answerer answers({Qt::Key_Tab});
    RightClick(1);
    QCOMPARE(answers.menus, QStringList{QStringLiteral("作废并重抽")});
    QCOMPARE(answers.questions.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(form->winnerList->IsStruckThrough(1), 5000);
    // No menu on a heading.
    RightClick(0);
    QCOMPARE(answers.menus.size(), 1);
}

// In full screen the menu and the question are drawn at the layout's
// scale, as the lists are; in the window at the desktop's size.
void PrizeBandTest::questionAndMenuAtTheLayoutsScale() {
    MakeForm(4, PartyPlan());
    Draw();
    QList<int> inTheWindow;
    {
        Answerer answers({Qt::Key_Escape});
        RightClick(1);
        inTheWindow = answers.pixelSizes;
    }
    QCOMPARE(inTheWindow.size(), 2);
    form->EnterFullScreen();
    QTRY_VERIFY(form->isFullScreen() && form->Scale() > 1.1);
    Answerer answers({Qt::Key_Escape});
    RightClick(1);
    QCOMPARE(answers.menus.size(), 1);
    QCOMPARE(answers.questions.size(), 1);
    for (qsizetype i = 0; i < inTheWindow.size(); ++i)
        QCOMPARE(answers.pixelSizes[i], qRound(inTheWindow[i] * form->Scale()));
    QVERIFY(!form->Model().Winners()[0].voided);
    form->LeaveFullScreen();
}

void PrizeBandTest::nothingToVoidDuringADraw() {
    MakeForm(4, PartyPlan());
    Draw();
    Press();
    QVERIFY(held->DeliverNext());
    SelectWinner(1);
    Answerer answers({Qt::Key_Tab});
    QTest::keyClick(form->winnerList, Qt::Key_Delete);
    RightClick(1);
    QCOMPARE(answers.questions, QStringList());
    QCOMPARE(answers.menus, QStringList());
    QVERIFY(!form->Model().Winners()[0].voided);
    Press();
    held->DeliverAll();
}

QTEST_MAIN(PrizeBandTest)
#include "tst_prizeband.moc"
