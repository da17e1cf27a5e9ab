#pragma once

#include <QString>

class QWidget;

// The question before a winner is voided, naming the winner and the prize:
// "作废 张三 的三等奖，并重抽？", answered by 作废 or 取消. 取消 is the
// default, so that Enter, like Esc, keeps the winner.
class VoidQuestion {
public:
    static QString Text(const QString& name, const QString& prize);
    static QString VoidButton() { return QStringLiteral("作废"); }
    static QString KeepButton() { return QStringLiteral("取消"); }

    // Asks, modal over parent, drawn at scale times its size (the window's
    // own scale in full screen); true only when 作废 was chosen.
    static bool Ask(QWidget* parent, const QString& name, const QString& prize, qreal scale);
};
