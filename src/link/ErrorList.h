#pragma once

#include <QObject>
#include <QStringList>

// The error list: alarm lines collected during the run, shown by the window "Ошибки" and appended
// to DATA/errors.log when the program closes. Owned by the server link.
class ErrorList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void add(const QString &line)
    {
        lines_.append(line);
        Q_EMIT lineAdded(line);
    }
    const QStringList &lines() const { return lines_; }

Q_SIGNALS:
    void lineAdded(const QString &line);

private:
    QStringList lines_;
};
