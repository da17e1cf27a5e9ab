#pragma once

#include "DrawModel.h"

#include <QStringList>

#include <vector>

// Where the winners a restart goes on with and the prize plan now beside
// the photos disagree, each said on one line as the operator reads it:
// which prize, and what the raffle does about it. A prize in the record
// that the plan no longer has (removed, or renamed); a prize with more
// winners than the plan now gives it places; prizes in the record and no
// plan at all. Only winners not voided count. Holds nothing: any thread.
class PlanChanges {
public:
    static QStringList Between(const std::vector<DrawModel::Winner>& winners, const PrizePlan& plan);
};
