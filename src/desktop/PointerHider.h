#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

#include <chrono>

class QTimer;

// While active, hides the mouse pointer over the program's windows once it
// has not moved for kIdle, and shows it again as soon as it moves: the
// audience watches a full-screen raffle, not the operator's pointer.
class PointerHider : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdle{3000};

    explicit PointerHider(QObject* parent = nullptr);
    ~PointerHider() override;

    void SetActive(bool active);

private:
    void Look();
    void SetHidden(bool hide);

    QTimer* poll = nullptr;
    QPoint last;
    QElapsedTimer still;
    bool hidden = false;
};
