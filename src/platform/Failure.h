#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure with the exact text that the operator is to read. It travels
// unchanged from where it arises to the edge of its thread.
class Failure : public std::exception {
public:
    explicit Failure(QString message)
        : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
