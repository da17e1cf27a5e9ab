// The window with a prize plan: the band that names the prize being drawn,
// the winner list's headings, and voiding a winner through the question.
// Photos are handed over by the test, at a pace of zero.

#include "HeldPhotos.h"
#include "TestFolder.h"
#include "draw/DrawModel.h"
#include "photo/PhotoView.h"
#include "widgets/FittingLabel.h"
#include "widgets/ListBox.h"
#include "widgets/PushButton.h"
#include "window/RaffleWindow.h"
#include "window/VoidQuestion.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(PrizePlan)

namespace {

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

private:
    void Look() {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QStringList actions;
            for (const QAction* action : menu->actions())
                actions << action->text();
            menus << actions.join(u'|');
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
    void headingsBeforeEachPrize();
    void voidQuestion_data();
    void voidQuestion();
    void voidFromTheMenu();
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
    QTRY_COMPARE_WITH_TIMEOUT(form->winnerList->RowOfKey(before) >= 0, true, 5000);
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
    form->winnerList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void PrizeBandTest::RightClick(int row) {
    const QPoint at = form->winnerList->visualItemRect(form->winnerList->item(row)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, form->winnerList->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form->winnerList->viewport(), &click);
}

// The winner list's rows, headings in brackets, voided winners struck "~".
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
    QCOMPARE(form->winnerList->KeyAt(3), 4);  // the fifth winner, the redraw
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
