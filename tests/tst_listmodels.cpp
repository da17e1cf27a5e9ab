// The raffle's lists as item models: after each event of the draw's model
// (candidates added, a win or a void recorded, a restart's winners, a
// plan), the rows and roles of the candidate and the winner list, and the
// signals the event gave, of the item models and of the model's
// properties. Photos are handed over by the test, at a pace of zero, and
// the draws' random source is the test's, so that the test names each
// winner; Qt's model tester watches both item models throughout.

#include "HeldPhotos.h"
#include "TestFolder.h"
#include "draw/CandidateListModel.h"
#include "draw/DrawModel.h"
#include "draw/RecordReader.h"
#include "draw/WinnerListModel.h"
#include "draw/WinnerRecord.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The counter reading that has the random source draw index first of
// count, as the draw's first photo.
uint64_t ReadingFor(int32_t index, int32_t count) {
    for (uint64_t reading = 0;; ++reading) {
        DrawRandom probe([reading]() -> std::optional<uint64_t> { return reading; });
        probe.ReseedFromCounter();
        if (probe.Below(count) == index)
            return reading;
    }
}

QString Range(int first, int last) {
    return first == last ? QString::number(first) : QStringLiteral("%1..%2").arg(first).arg(last);
}

}  // namespace

class ListModelsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eventsGiveRowsRolesAndSignals_data();
    void eventsGiveRowsRolesAndSignals();

private:
    // One event: "add NAME...", "plan PRIZE:PLACES...", "win NAME" (a
    // draw NAME wins, until the record holds it), "stop NAME" (the same
    // draw, not waiting for the record), "recorded" (waits for the
    // record), "void NAME", "restart DRAW:NAME:PRIZE..." (a record's lines
    // gone on with; "-" for no prize, 作废 voids the win of that draw).
    void Run(const QString& event);
    void Draw(const QString& name);
    void Restart(const QStringList& lines);
    // The roles of every row agree with the model's winners and with the
    // rows' text.
    void CheckRoles() const;
    QStringList CandidateRows() const;
    // Headings in brackets, voided winners after "~".
    QStringList WinnerRows() const;
    void Hear(QAbstractItemModel* items, const QString& name);

    QTemporaryDir state;
    TestFolder* folder = nullptr;
    HeldPhotos* held = nullptr;
    DrawModel* model = nullptr;
    uint64_t reading = 0;  // the random source's next counter reading
    QStringList heard;     // the signals of both item models and of the model
};

void ListModelsTest::init() {
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    folder = new TestFolder;
    held = new HeldPhotos;
    DrawRandom random([this]() -> std::optional<uint64_t> { return reading++; });
    model = new DrawModel(folder->Path(), *held, {random, [](long) { return std::chrono::nanoseconds(0); }});
    connect(model, &DrawModel::PhotoChosen, model, [this](auto, ShowTag tag) { model->Painted(tag); });
    for (QAbstractItemModel* items :
         std::initializer_list<QAbstractItemModel*>{&model->CandidateItems(), &model->WinnerItems()})
        new QAbstractItemModelTester(items, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    heard.clear();
    Hear(&model->CandidateItems(), QStringLiteral("candidates"));
    Hear(&model->WinnerItems(), QStringLiteral("winners"));
    connect(model, &DrawModel::WinnersRecorded, this,
            [this](int first, int count) { heard << QStringLiteral("model WinnersRecorded %1 %2").arg(first).arg(count); });
    connect(model, &DrawModel::VoidRecorded, this,
            [this](int winner) { heard << QStringLiteral("model VoidRecorded %1").arg(winner); });
    connect(model, &DrawModel::CurrentPrizeChanged, this, [this] { heard << QStringLiteral("model CurrentPrizeChanged"); });
    connect(model, &DrawModel::StartPossibleChanged, this, [this](bool possible) {
        heard << QStringLiteral("model StartPossibleChanged %1").arg(possible ? "true" : "false");
    });
}

void ListModelsTest::cleanup() {
    delete model;
    model = nullptr;
    delete held;
    delete folder;
}

void ListModelsTest::Hear(QAbstractItemModel* items, const QString& name) {
    connect(items, &QAbstractItemModel::rowsInserted, this,
            [this, name](const QModelIndex&, int first, int last) { heard << name + " +" + Range(first, last); });
    connect(items, &QAbstractItemModel::rowsRemoved, this,
            [this, name](const QModelIndex&, int first, int last) { heard << name + " -" + Range(first, last); });
    connect(items, &QAbstractItemModel::dataChanged, this,
            [this, name](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                QVERIFY(roles == QList<int>{WinnerListModel::VoidedRole});
                heard << name + " ~" + Range(from.row(), to.row());
            });
    connect(items, &QAbstractItemModel::modelReset, this, [this, name] { heard << name + " reset"; });
    connect(items, &QAbstractItemModel::layoutChanged, this, [this, name] { heard << name + " layout"; });
}

void ListModelsTest::Run(const QString& event) {
    QStringList words = event.split(u' ');
    const QString what = words.takeFirst();
    if (what == QLatin1String("add")) {
        for (const QString& name : words) {
            folder->SolidPhoto(name.toUtf8() + ".JPG", QSize(16, 16), Qt::blue);
            model->AddCandidate({name, name.toUtf8() + ".JPG"});
        }
    } else if (what == QLatin1String("plan")) {
        PrizePlan plan;
        for (const QString& prize : words)
            plan.prizes.push_back({prize.section(u':', 0, 0), prize.section(u':', 1).toInt(), {}});
        model->UsePlan(plan);
    } else if (what == QLatin1String("win") || what == QLatin1String("stop")) {
        QSignalSpy listed(model, &DrawModel::WinnersRecorded);
        Draw(words.front());
        if (what == QLatin1String("win"))
            QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 5000);
    } else if (what == QLatin1String("recorded")) {
        QSignalSpy listed(model, &DrawModel::WinnersRecorded);
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 5000);
    } else if (what == QLatin1String("void")) {
        QSignalSpy voided(model, &DrawModel::VoidRecorded);
        const auto& winners = model->Winners();
        const auto won = std::find_if(winners.begin(), winners.end(),
                                      [&](const DrawModel::Winner& winner) { return winner.entry.name == words.front(); });
        QVERIFY(won != winners.end());
        model->Void(int(won - winners.begin()));
        QTRY_COMPARE_WITH_TIMEOUT(voided.size(), 1, 5000);
    } else if (what == QLatin1String("restart")) {
        Restart(words);
    } else {
        QFAIL(qPrintable(event));
    }
}

void ListModelsTest::Draw(const QString& name) {
    const std::vector<DrawModel::Entry>& candidates = model->Candidates();
    const auto it = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const DrawModel::Entry& entry) { return entry.name == name; });
    QVERIFY(it != candidates.end());
    reading = ReadingFor(int32_t(it - candidates.begin()), int32_t(candidates.size()));
    model->Start();
    QVERIFY(held->DeliverNext());
    model->Stop();
    held->DeliverAll();
    QCOMPARE(model->Winners().back().entry.name, name);
}

void ListModelsTest::Restart(const QStringList& lines) {
    QByteArray record = QByteArray(WinnerRecord::kHeader) + "\r\n";
    for (const QString& line : lines) {
        const QStringList fields = line.split(u':');
        const bool voids = fields[2] == QStringLiteral("作废");
        const QString prize = voids || fields[2] == QLatin1String("-") ? QString() : fields[2];
        record += QStringLiteral("2026-12-13T20:15:00+08:00,%1,%2,%2.JPG,%3,%4\r\n")
                      .arg(fields[0], fields[1], prize, voids ? fields[2] : QString())
                      .toUtf8();
    }
    (void)model->ContinueFrom(RecordReader::Parse(record).winners, {});
}

QStringList ListModelsTest::CandidateRows() const {
    QStringList rows;
    const CandidateListModel& items = model->CandidateItems();
    for (int row = 0; row < items.rowCount(); ++row)
        rows << items.index(row).data().toString();
    return rows;
}

QStringList ListModelsTest::WinnerRows() const {
    QStringList rows;
    const WinnerListModel& items = model->WinnerItems();
    for (int row = 0; row < items.rowCount(); ++row) {
        const QModelIndex index = items.index(row);
        const QString text = index.data().toString();
        if (index.data(WinnerListModel::HeadingRole).toBool())
            rows << u'[' + text + u']';
        else
            rows << (index.data(WinnerListModel::VoidedRole).toBool() ? u'~' + text : text);
    }
    return rows;
}

void ListModelsTest::CheckRoles() const {
    const CandidateListModel& candidates = model->CandidateItems();
    for (int row = 0; row < candidates.rowCount(); ++row) {
        const QModelIndex index = candidates.index(row);
        QCOMPARE(index.data(CandidateListModel::FileNameRole).toByteArray(), index.data().toString().toUtf8() + ".JPG");
    }
    const WinnerListModel& winners = model->WinnerItems();
    std::optional<QString> heading;  // the prize of the heading above the row
    for (int row = 0; row < winners.rowCount(); ++row) {
        const QModelIndex index = winners.index(row);
        const QString prize = index.data(WinnerListModel::PrizeRole).toString();
        if (index.data(WinnerListModel::HeadingRole).toBool()) {
            QCOMPARE(winners.flags(index), Qt::NoItemFlags);
            QCOMPARE(index.data().toString(), prize.isEmpty() ? WinnerListModel::NoPrizeHeading() : prize);
            QVERIFY(!index.data(WinnerListModel::FileNameRole).isValid());
            QVERIFY(!index.data(WinnerListModel::WinnerRole).isValid());
            heading = prize;
            continue;
        }
        QVERIFY(winners.flags(index) & Qt::ItemIsSelectable);
        const int w = index.data(WinnerListModel::WinnerRole).toInt();
        QVERIFY(w >= 0 && w < int(model->Winners().size()));
        const DrawModel::Winner& winner = model->Winners()[size_t(w)];
        QCOMPARE(index.data().toString(), winner.entry.name);
        QCOMPARE(index.data(WinnerListModel::FileNameRole).toByteArray(), winner.entry.fileName);
        QCOMPARE(prize, winner.prize);
        if (heading)
            QCOMPARE(*heading, prize);
    }
}

void ListModelsTest::eventsGiveRowsRolesAndSignals_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("winners");
    QTest::addColumn<QStringList>("said");  // the signals of the event, in order

    const QStringList people = {"add Anna Bob Carl Dora"};
    const QString third = QStringLiteral("三等奖"), second = QStringLiteral("二等奖");
    const QString plan = QStringLiteral("plan 三等奖:2 二等奖:1");

    QTest::newRow("a candidate added") << QStringList{"add Anna Bob"} << "add Carl" << QStringList{"Anna", "Bob", "Carl"}
                                       << QStringList() << QStringList{"candidates +2"};
    QTest::newRow("a plan") << people << plan << QStringList{"Anna", "Bob", "Carl", "Dora"} << QStringList()
                            << QStringList{"model CurrentPrizeChanged"};
    QTest::newRow("an empty plan") << people << "plan" << QStringList{"Anna", "Bob", "Carl", "Dora"} << QStringList()
                                   << QStringList();
    QTest::newRow("a win without prizes: no heading")
        << people << "win Bob" << QStringList{"Anna", "Carl", "Dora"} << QStringList{"Bob"}
        << QStringList{"winners +0", "candidates -1", "model WinnersRecorded 0 1"};
    // The place is taken at the Stop; the lists move once the record holds it.
    QTest::newRow("a win decided, not yet recorded")
        << QStringList{plan} + people << "stop Bob" << QStringList{"Anna", "Bob", "Carl", "Dora"} << QStringList()
        << QStringList{"model CurrentPrizeChanged"};
    QTest::newRow("the win recorded: a heading and the winner at once")
        << QStringList{plan} + people + QStringList{"stop Bob"} << "recorded" << QStringList{"Anna", "Carl", "Dora"}
        << QStringList{"[" + third + "]", "Bob"} << QStringList{"winners +0..1", "candidates -1", "model WinnersRecorded 0 1"};
    QTest::newRow("a second win under its prize's heading")
        << QStringList{plan} + people + QStringList{"win Bob"} << "win Dora" << QStringList{"Anna", "Carl"}
        << QStringList{"[" + third + "]", "Bob", "Dora"}
        << QStringList{"model CurrentPrizeChanged", "winners +2", "candidates -2", "model WinnersRecorded 1 1"};
    QTest::newRow("the last place: Start no longer possible")
        << QStringList{plan} + people + QStringList{"win Bob", "win Dora"} << "win Anna" << QStringList{"Carl"}
        << QStringList{"[" + third + "]", "Bob", "Dora", "[" + second + "]", "Anna"}
        << QStringList{"model CurrentPrizeChanged", "model StartPossibleChanged false", "winners +3..4", "candidates -0",
                       "model WinnersRecorded 2 1"};
    // The place is free at once; the list strikes the winner through once
    // the record holds the void.
    QTest::newRow("a void recorded")
        << QStringList{plan} + people + QStringList{"win Bob", "win Dora", "win Anna"} << "void Bob" << QStringList{"Carl"}
        << QStringList{"[" + third + "]", "~Bob", "Dora", "[" + second + "]", "Anna"}
        << QStringList{"model CurrentPrizeChanged", "model StartPossibleChanged true", "winners ~1", "model VoidRecorded 0"};
    QTest::newRow("a redraw at the end of its prize's winners")
        << QStringList{plan} + people + QStringList{"win Bob", "win Dora", "win Anna", "void Bob"} << "win Carl"
        << QStringList() << QStringList{"[" + third + "]", "~Bob", "Dora", "Carl", "[" + second + "]", "Anna"}
        << QStringList{"model CurrentPrizeChanged", "model StartPossibleChanged false", "winners +3", "candidates -0",
                       "model WinnersRecorded 3 1"};
    // Each run of winners under one heading goes in at once; so do the
    // candidates that leave side by side. Gone's photo is not in the
    // folder: a winner all the same, and no candidate to take out.
    QTest::newRow("a restart's winners")
        << QStringList{"plan 三等奖:3 二等奖:1"} + people + QStringList{"add Eve"}
        << "restart 1:Anna:三等奖 2:Bob:二等奖 3:Carl:三等奖 3:Carl:作废 4:Gone:三等奖" << QStringList{"Dora", "Eve"}
        << QStringList{"[" + third + "]", "Anna", "~Carl", "Gone", "[" + second + "]", "Bob"}
        << QStringList{"winners +0..1", "winners +2..3", "winners +2..3", "candidates -0..2", "model WinnersRecorded 0 4",
                       "model VoidRecorded 2", "model CurrentPrizeChanged"};
    // A heading stands for its prize: the record's prize called 无奖项 and
    // the winners without a prize are two.
    QTest::newRow("a winner without a prize, beside a prize called like its heading")
        << people + QStringList{"restart 1:Anna:无奖项"} << "win Bob" << QStringList{"Carl", "Dora"}
        << QStringList{"[无奖项]", "Anna", "[无奖项]", "Bob"}
        << QStringList{"winners +2..3", "candidates -0", "model WinnersRecorded 1 1"};
}

void ListModelsTest::eventsGiveRowsRolesAndSignals() {
    QFETCH(QStringList, before);
    QFETCH(QString, event);
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, winners);
    QFETCH(QStringList, said);
    for (const QString& earlier : before) {
        Run(earlier);
        CheckRoles();
        if (QTest::currentTestFailed())
            return;
    }
    heard.clear();
    Run(event);
    CheckRoles();
    QCOMPARE(CandidateRows(), candidates);
    QCOMPARE(WinnerRows(), winners);
    QCOMPARE(heard, said);
}

QTEST_MAIN(ListModelsTest)
#include "tst_listmodels.moc"
