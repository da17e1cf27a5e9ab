#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure with the exact text that the operator is to read. It travels
// unchanged from where it arises to the edge of its thread.
class Failure : public std::exception {
public:
    explicit Failure(QString text) : message(std::move(text)), utf8(message.toUtf8()) {}

    const QString& Message() const noexcept { return message; }
    const char* what() const noexcept override { return utf8.constData(); }

private:
    QString message;
    QByteArray utf8;
};
