#pragma once

#include <QString>
#include <exception>
#include <string>

// The one error of the XML layer and of the rack file readers: a message text and nothing else.
// The parser, NodeByPath and LoadRackFile raise it; their callers catch it and show or record the
// message, so that it never reaches the event loop.
class XmlError : public std::exception {
public:
    explicit XmlError(QString message) : message_(std::move(message)), what_(message_.toStdString()) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};
