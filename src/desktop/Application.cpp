#include "Application.h"

#include "widgets/ErrorBox.h"

#include <QScreen>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // May be in the middle of a paint: show the box afterwards.
        ErrorBox::ShowLater(ErrorBox::MessageOf(std::current_exception()));
        return false;
    }
}

QScreen* Application::ScreenNamed(const QString& name) {
    for (QScreen* screen : screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

QStringList Application::ScreenNames() {
    QStringList names;
    for (const QScreen* screen : screens())
        names << screen->name();
    return names;
}

QString Application::Title() {
    return QStringLiteral("墨枢照片自动抽奖");
}

QIcon Application::Icon() {
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}
