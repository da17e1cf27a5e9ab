#pragma once

#include "base/Failure.h"
#include "base/ScopedOverride.h"

#include <QString>

#include <exception>
#include <functional>

// The standard error box: every failure raised on the window thread ends up
// here, in a modal critical message box captioned with the program title.
class ErrorBox {
public:
    // The text the box shows for a failure's message: a full stop is added
    // unless the message is empty or already ends in a character whose code
    // is "." or lower (".", "!", ")", a space, ...).
    static QString BoxText(const QString& message);

    // Window thread (checked): shows the box now, modal; returns when the
    // operator has dismissed it. Only one box is ever open: while one is,
    // the message waits its turn and is shown once that box is dismissed,
    // and this returns at once.
    static void Show(const QString& message);

    // Any thread: shows the box from the window thread's event loop, once
    // the current event is done (a failure found while painting must not
    // open a box inside the paint).
    static void ShowLater(const QString& message);

    // Runs a handler at the window thread's edge: any failure it raises is
    // shown in the box and the program goes on.
    template <class Handler>
    static void Guard(Handler&& handler) noexcept {
        try {
            handler();
        } catch (...) {
            Show(Failure::Of(std::current_exception()).text);
        }
    }

    // Shows the boxes some other way (a test takes their caption and text)
    // for as long as the override lives; the modal dialog again after.
    using Presenter = std::function<void(const QString& caption, const QString& text)>;
    [[nodiscard]] static ScopedOverride<Presenter> PresentElsewhere(Presenter presenter);
};
