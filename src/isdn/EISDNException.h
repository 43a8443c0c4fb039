#pragma once

#include <QString>
#include <exception>

// An error of the ISDN block model: the analysis of a block that does not hold what a basic-rate
// block must, or a byte asked for beyond the block's end. The message is the text shown to the
// operator.
class EISDNException : public std::exception {
public:
    explicit EISDNException(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
