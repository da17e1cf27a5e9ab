#include "ResumeQuestion.h"

#include "desktop/Application.h"

#include <QMessageBox>
#include <QPushButton>

std::optional<ResumeQuestion::Answer> ResumeQuestion::Ask(int winners) {
    QMessageBox box(QMessageBox::Question, Application::Title(),
                    QStringLiteral("继续上次的抽奖（已有 %1 人中奖）？").arg(winners));
    QPushButton* goOn = box.addButton(QStringLiteral("继续"), QMessageBox::AcceptRole);
    QPushButton* anew = box.addButton(QStringLiteral("重新开始"), QMessageBox::DestructiveRole);
    box.setDefaultButton(goOn);
    // Closing the box (its close button, Esc) is neither answer: a button
    // not shown stands for it, since a box without one cannot be closed.
    QPushButton* closed = box.addButton(QMessageBox::Cancel);
    closed->hide();
    box.setEscapeButton(closed);
    box.exec();
    if (box.clickedButton() == goOn)
        return Answer::Continue;
    if (box.clickedButton() == anew)
        return Answer::StartAnew;
    return std::nullopt;
}
