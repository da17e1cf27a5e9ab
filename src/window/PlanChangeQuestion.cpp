/*
 * Builds and asks the start-up warning: each disagreement on its own line as a bullet, then what
 * each of the two buttons does. Ask reports going on only when that button was clicked.
 */
#include "PlanChangeQuestion.h"

#include "desktop/Application.h"

#include <QMessageBox>
#include <QPushButton>

QString PlanChangeQuestion::Text(const QStringList& changes) {
    QString text = QStringLiteral("The record of this raffle and its prizes.csv disagree:\n");
    for (const QString& change : changes)
        text += QStringLiteral("\n• ") + change + u'.';
    return text + QStringLiteral("\n\n%1: go on with prizes.csv as it now stands. %2: close the raffle, with nothing "
                                 "changed.")
                      .arg(GoOnButton(), CloseButton());
}

bool PlanChangeQuestion::Ask(const QStringList& changes) {
    QMessageBox box(QMessageBox::Warning, Application::Title(), Text(changes));
    QPushButton* goOn = box.addButton(GoOnButton(), QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(CloseButton(), QMessageBox::RejectRole);
    box.setDefaultButton(goOn);
    box.setEscapeButton(close);
    box.exec();
    // Esc or closing the box clicks the close button, so every answer but going on returns false.
    return box.clickedButton() == goOn;
}
