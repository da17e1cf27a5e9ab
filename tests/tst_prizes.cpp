// The draw's model with a prize plan: which prize each draw is for, voids
// and their redraws, and a restart that goes on with all of it. Photos are
// handed over by the test, at a pace of zero, and painted as soon as they
// are shown: the test decides every step.

#include "HeldPhotos.h"
#include "TestFolder.h"
#include "draw/DrawModel.h"
#include "draw/PrizePlan.h"
#include "draw/RecordReader.h"
#include "draw/WinnerRecord.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(PrizePlan)

namespace {

// Third prizes first, as a party draws them.
PrizePlan PartyPlan() {
    return {{{QStringLiteral("三等奖"), 3, QStringLiteral("蓝牙音箱")},
             {QStringLiteral("二等奖"), 2, {}},
             {QStringLiteral("一等奖"), 1, QStringLiteral("电脑")}}};
}

// A voided winner's prize is marked so in the tables below.
const QString kVoided = QStringLiteral("×");

}  // namespace

class PrizesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pressesGiveWinnersAndPrizes_data();
    void pressesGiveWinnersAndPrizes();
    void prizeGoneFromThePlanKeepsItsWinners();
    void noVoidDuringADraw();

private:
    void MakeModel(int photos, const PrizePlan& plan);
    // Start, one photo shown and painted, Stop; waits for the winner, if
    // there were candidates, to be on disk.
    void Draw();
    void Void(int winner);
    // The model's winners as their prizes, each voided one marked.
    static QStringList Prizes(const DrawModel& drawModel);
    // The current prize as the band shows it, or nothing.
    static QString Current(const DrawModel& drawModel);

    TestFolder* folder = nullptr;
    HeldPhotos* held = nullptr;
    DrawModel* model = nullptr;
    QTemporaryDir state;
};

void PrizesTest::init() {
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    folder = new TestFolder;
    held = new HeldPhotos;
}

void PrizesTest::cleanup() {
    delete model;
    model = nullptr;
    delete held;
    delete folder;
}

void PrizesTest::MakeModel(int photos, const PrizePlan& plan) {
    for (int i = 0; i < photos; ++i)
        folder->SolidPhoto("p" + QByteArray::number(i) + ".JPG", QSize(8, 8), Qt::red);
    model = new DrawModel(folder->Path(), *held, {{}, [](long) { return std::chrono::nanoseconds(0); }});
    // The box paints each photo the moment it is shown.
    connect(model, &DrawModel::PhotoChosen, model, [this](auto, ShowTag tag) { model->Painted(tag); });
    model->UsePlan(plan);
    for (int i = 0; i < photos; ++i)
        model->AddCandidate({"p" + QString::number(i), "p" + QByteArray::number(i) + ".JPG"});
}

void PrizesTest::Draw() {
    QSignalSpy moved(model, &DrawModel::WinnersRecorded);
    const bool candidates = !model->Candidates().empty();
    const bool drawsFor = !model->AllPrizesDrawn();
    model->Start();
    QCOMPARE(model->Drawing(), drawsFor);
    if (candidates && drawsFor)
        QVERIFY(held->DeliverNext());
    model->Stop();
    held->DeliverAll();
    if (candidates && drawsFor)
        QTRY_COMPARE_WITH_TIMEOUT(moved.size(), 1, 5000);
    else
        QCOMPARE(moved.size(), 0);
}

void PrizesTest::Void(int winner) {
    QSignalSpy voided(model, &DrawModel::VoidRecorded);
    QVERIFY(model->MayVoid(winner));
    model->Void(winner);
    QVERIFY(!model->MayVoid(winner));
    QTRY_COMPARE_WITH_TIMEOUT(voided.size(), 1, 5000);
    QCOMPARE(voided.front().front().toInt(), winner);
}

QStringList PrizesTest::Prizes(const DrawModel& drawModel) {
    QStringList prizes;
    for (const DrawModel::Winner& winner : drawModel.Winners())
        prizes << winner.prize + (winner.voided ? kVoided : QString());
    return prizes;
}

QString PrizesTest::Current(const DrawModel& drawModel) {
    const std::optional<int> current = drawModel.CurrentPrize();
    if (!current)
        return {};
    const Prize& prize = drawModel.Plan().prizes[size_t(*current)];
    return QStringLiteral("%1 %2/%3").arg(prize.name).arg(drawModel.PlacesTaken(*current)).arg(prize.places);
}

void PrizesTest::pressesGiveWinnersAndPrizes_data() {
    QTest::addColumn<int>("photos");
    QTest::addColumn<PrizePlan>("plan");
    // "d": a draw, from Start to its Stop; "v2": a void of the third winner.
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("prizes");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("allDrawn");

    const QString third = QStringLiteral("三等奖"), second = QStringLiteral("二等奖"), first = QStringLiteral("一等奖");
    QTest::newRow("plain draws through the plan's end")
        << 8 << PartyPlan() << "d d d d d d d" << QStringList{third, third, third, second, second, first} << QString()
        << true;
    QTest::newRow("void of the current prize")
        << 8 << PartyPlan() << "d d v1 d" << QStringList{third, third + kVoided, third}
        << QStringLiteral("三等奖 2/3") << false;
    QTest::newRow("void of an earlier prize while a later one is drawn")
        << 8 << PartyPlan() << "d d d d v0 d d"
        << QStringList{third + kVoided, third, third, second, third, second} << QStringLiteral("一等奖 0/1") << false;
    QTest::newRow("void after the last place frees it again")
        << 8 << PartyPlan() << "d d d d d d v5"
        << QStringList{third, third, third, second, second, first + kVoided} << QStringLiteral("一等奖 0/1") << false;
    QTest::newRow("void after the last place, and its redraw")
        << 8 << PartyPlan() << "d d d d d d v3 d d"
        << QStringList{third, third, third, second + kVoided, second, first, second} << QString() << true;
    QTest::newRow("plan larger than the candidates")
        << 3 << PartyPlan() << "d d d d d" << QStringList{third, third, third} << QStringLiteral("二等奖 0/2")
        << false;
    QTest::newRow("plan larger than the candidates, a void")
        << 3 << PartyPlan() << "d d v0 d d" << QStringList{third + kVoided, third, third}
        << QStringLiteral("三等奖 2/3") << false;
    QTest::newRow("no plan") << 4 << PrizePlan() << "d d v0 d"
                             << QStringList{kVoided, QString(), QString()} << QString() << false;
}

// And a restart on the record afterwards, with the same plan, goes on with
// the same state: winners, their prizes, voids and the current prize.
void PrizesTest::pressesGiveWinnersAndPrizes() {
    QFETCH(int, photos);
    QFETCH(PrizePlan, plan);
    QFETCH(QString, presses);
    QFETCH(QStringList, prizes);
    QFETCH(QString, current);
    QFETCH(bool, allDrawn);

    MakeModel(photos, plan);
    for (const QString& press : presses.split(u' ')) {
        if (press == QLatin1String("d"))
            Draw();
        else
            Void(press.mid(1).toInt());
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(Prizes(*model), prizes);
    QCOMPARE(Current(*model), current);
    QCOMPARE(model->AllPrizesDrawn(), allDrawn);
    // No one wins twice, and a winner, voided or not, is no candidate.
    QSet<QByteArray> won;
    for (const DrawModel::Winner& winner : model->Winners()) {
        QVERIFY(!won.contains(winner.entry.fileName));
        won.insert(winner.entry.fileName);
    }
    for (const DrawModel::Entry& candidate : model->Candidates())
        QVERIFY(!won.contains(candidate.fileName));
    QCOMPARE(int(model->Candidates().size() + model->Winners().size()), photos);

    const std::vector<DrawModel::Winner> before = model->Winners();
    const std::vector<DrawModel::Entry> candidatesBefore = model->Candidates();
    delete model;
    model = nullptr;
    DrawModel restarted(folder->Path(), *held, {});
    restarted.UsePlan(plan);
    for (const DrawModel::Entry& entry : candidatesBefore)
        restarted.AddCandidate(entry);
    for (const DrawModel::Winner& winner : before)
        restarted.AddCandidate(winner.entry);
    const RecordReading reading = RecordReader::ReadTogether(WinnerRecord::Existing(folder->Path()));
    QSignalSpy voided(&restarted, &DrawModel::VoidRecorded);
    const DrawModel::Continuation continuation =
        restarted.ContinueFrom(reading.winners, WinnerRecord::GoesOnIn(folder->Path(), reading.winners));
    QVERIFY(continuation.photosGone.empty());
    QCOMPARE(Prizes(restarted), prizes);
    QCOMPARE(Current(restarted), current);
    QCOMPARE(restarted.AllPrizesDrawn(), allDrawn);
    QCOMPARE(restarted.Candidates(), candidatesBefore);
    QCOMPARE(voided.size(), int(prizes.filter(kVoided).size()));
}

void PrizesTest::prizeGoneFromThePlanKeepsItsWinners() {
    MakeModel(6, PartyPlan());
    for (int draw = 0; draw < 4; ++draw)
        Draw();
    Void(3);
    delete model;
    model = nullptr;
    // The plan changed: the second prize is now called otherwise.
    PrizePlan changed = PartyPlan();
    changed.prizes[1].name = QStringLiteral("优秀奖");
    DrawModel restarted(folder->Path(), *held, {});
    restarted.UsePlan(changed);
    for (int i = 0; i < 6; ++i)
        restarted.AddCandidate({"p" + QString::number(i), "p" + QByteArray::number(i) + ".JPG"});
    const RecordReading reading = RecordReader::ReadTogether(WinnerRecord::Existing(folder->Path()));
    (void)restarted.ContinueFrom(reading.winners, WinnerRecord::GoesOnIn(folder->Path(), reading.winners));
    const QString third = QStringLiteral("三等奖");
    QCOMPARE(Prizes(restarted), QStringList({third, third, third, QStringLiteral("二等奖") + kVoided}));
    QCOMPARE(Current(restarted), QStringLiteral("优秀奖 0/2"));
    QCOMPARE(int(restarted.Candidates().size()), 2);
}

void PrizesTest::noVoidDuringADraw() {
    MakeModel(4, PartyPlan());
    Draw();
    model->Start();
    QVERIFY(!model->MayVoid(0));
    QSignalSpy voided(model, &DrawModel::VoidRecorded);
    model->Void(0);
    QVERIFY(!model->Winners()[0].voided);
    QCOMPARE(Current(*model), QStringLiteral("三等奖 1/3"));
    model->Stop();
    held->DeliverAll();
    QTRY_COMPARE_WITH_TIMEOUT(int(model->Winners().size()), 1, 5000);
    QCOMPARE(voided.size(), 0);
}

QTEST_MAIN(PrizesTest)
#include "tst_prizes.moc"
