/*
 * Counts, for each prize, the winners that stand (with a prize and not voided), in the order each
 * prize was first won, then compares those counts with the plan and words each disagreement as one
 * line. With no plan, a single line names every prize won. Otherwise a line is written for a prize
 * the plan lacks and for one with more winners than places. An empty list means the record and
 * plan agree.
 */
#include "PlanChanges.h"

#include "PrizePlan.h"

#include <algorithm>
#include <utility>

namespace {

QString Winners(int count) {
    return count == 1 ? QStringLiteral("1 winner") : QStringLiteral("%1 winners").arg(count);
}

// "三等奖", "三等奖 and 二等奖", "三等奖, 二等奖 and 一等奖".
QString Listed(const QStringList& names) {
    // No names give an empty string, and one name gives itself.
    if (names.size() < 2)
        return names.join(QString());
    // Three names join the first two with ", " and put " and " before the last.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.back();
}

}  // namespace

QStringList PlanChanges::Between(const std::vector<DrawModel::Winner>& winners, const PrizePlan& plan) {
    // Each prize won, in the order first won, with its winners that stand.
    std::vector<std::pair<QString, int>> won;
    // A linear search keeps first-won order; the same prize again adds one to its count.
    for (const DrawModel::Winner& winner : winners) {
        if (winner.prize.isEmpty() || winner.voided)
            continue;
        auto prize = std::find_if(won.begin(), won.end(), [&winner](const auto& w) { return w.first == winner.prize; });
        if (prize == won.end())
            won.emplace_back(winner.prize, 1);
        else
            ++prize->second;
    }
    // A record with no standing prize winners has nothing to disagree with, even when there is no
    // plan.
    if (won.empty())
        return {};
    if (plan.Empty()) {
        QStringList names;
        for (const auto& [name, count] : won)
            names << name;
        return {QStringLiteral("the record holds winners of %1, but there is no %2: they stay listed under their "
                               "prizes, and the raffle draws without prizes")
                    .arg(Listed(names), QString::fromLatin1(PrizePlan::kFileName))};
    }
    QStringList changes;
    for (const auto& [name, count] : won) {
        const auto planned = std::find_if(plan.prizes.begin(), plan.prizes.end(),
                                          [&prizeName = name](const Prize& prize) { return prize.name == prizeName; });
        // With 4 winners of 三等奖 and 3 places planned, the second line is written; 3 or fewer
        // winners say nothing.
        if (planned == plan.prizes.end())
            changes << QStringLiteral("%1 has %2 in the record but is not in %3: %4 listed under it, and no more "
                                      "are drawn for it")
                           .arg(name, Winners(count), QString::fromLatin1(PrizePlan::kFileName),
                                count == 1 ? QStringLiteral("the winner stays") : QStringLiteral("they stay"));
        else if (count > planned->places)
            changes << QStringLiteral("%1 has %2 in the record for %3 in %4: they stay winners, and no more are "
                                      "drawn for it")
                           .arg(name, Winners(count),
                                planned->places == 1 ? QStringLiteral("1 place")
                                                     : QStringLiteral("%1 places").arg(planned->places),
                                QString::fromLatin1(PrizePlan::kFileName));
    }
    return changes;
}
