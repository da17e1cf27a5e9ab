/*
 * Routes every event through a guard that passes whatever it throws to the stored failure handler,
 * and looks up screens, the window title and the icon.
 */
#include "Application.h"

#include <QScreen>

Application::Application(int& argc, char** argv, FailureHandler onFailure)
    : QApplication(argc, argv), onFailure(std::move(onFailure)) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        onFailure(Failure::Of(std::current_exception()));
        // The event counts as not handled once the handler has been told.
        return false;
    }
}

QScreen* Application::ScreenNamed(const QString& name) {
    // The first screen whose name matches, in screens() order; null when none does.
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
