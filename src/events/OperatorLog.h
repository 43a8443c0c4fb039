#pragma once

#include <QObject>
#include <QString>

class EventLog;

// The operator log: one line per change the operator makes to exchange data or access, in
// LOG/OpLog<stamp>.opl with the stamp of the day the program started. WriteOpLog never fails
// toward its caller; a file that cannot be written is reported as one error event, and again after
// a later success.
class OperatorLog : public QObject {
    Q_OBJECT
public:
    OperatorLog(const QString &path, EventLog *events, QObject *parent = nullptr);

    const QString &path() const { return path_; }
    void WriteOpLog(const QString &text);

    static QByteArray line(const QDateTime &t, const QString &text);

Q_SIGNALS:
    void lineWritten(const QString &text);

private:
    QString path_;
    EventLog *events_;
    bool failing_ = false;
};
