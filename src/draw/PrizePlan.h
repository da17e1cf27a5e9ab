#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One prize of the evening: its name, how many win it, and what it is.
struct Prize {
    QString name;
    int places = 0;
    QString what;
};

// The prizes in the order they are drawn, from prizes.csv in the photo
// folder. Holds no state beyond its prizes: any thread.
class PrizePlan {
public:
    static constexpr char kFileName[] = "prizes.csv";

    std::vector<Prize> prizes;

    bool Empty() const { return prizes.empty(); }

    static Result<PrizePlan> Parse(const QByteArray& bytes);
    // The plan in photoFolder (which ends in '/'); an empty plan when there
    // is none.
    static Result<PrizePlan> Read(const QByteArray& photoFolder);
};
