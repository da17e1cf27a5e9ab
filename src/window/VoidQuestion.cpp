/*
 * Builds and asks the question before a winner is voided, naming the prize when there is one. Keep
 * is both default and escape, so only a click on void returns true.
 */
#include "VoidQuestion.h"

#include "desktop/Application.h"
#include "widgets/ScaledPopup.h"

#include <QMessageBox>
#include <QPushButton>

QString VoidQuestion::Text(const QString& name, const QString& prize) {
    // With no prize, the text names only the win.
    if (prize.isEmpty())
        return QStringLiteral("作废 %1 的中奖，并重抽？").arg(name);
    return QStringLiteral("作废 %1 的%2，并重抽？").arg(name, prize);
}

bool VoidQuestion::Ask(QWidget* parent, const QString& name, const QString& prize, qreal scale) {
    QMessageBox box(QMessageBox::Question, Application::Title(), Text(name, prize), QMessageBox::NoButton, parent);
    QPushButton* voidButton = box.addButton(VoidButton(), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(KeepButton(), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    ScaledPopup::Apply(box, scale);
    box.exec();
    return box.clickedButton() == voidButton;
}
