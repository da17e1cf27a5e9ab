#pragma once

#include <QString>
#include <QStringList>

// The question asked at start, before the window opens, when the record of
// the raffle gone on with and the prize plan disagree (PlanChanges): each
// disagreement on a line of its own, answered by 继续 (the default, Enter:
// go on with the plan as it now stands) or 关闭 (close the raffle, with
// nothing changed), which closing the box answers too.
class PlanChangeQuestion {
public:
    static QString Text(const QStringList& changes);
    static QString GoOnButton() { return QStringLiteral("继续"); }
    static QString CloseButton() { return QStringLiteral("关闭"); }

    // Asks, modal; true only when 继续 was chosen.
    static bool Ask(const QStringList& changes);
};
