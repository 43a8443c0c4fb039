/*
 * Runs smtp_server.py under /usr/bin/python3 with a message directory, learns the listening port
 * from the script's first output line and reads the stored messages back as JSON objects. The
 * constructor blocks until that line arrives or a 30 s wait for output fails; port() is then 0.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

// The SMTP server of tests/support/smtp_server.py as a process: every message it takes is a JSON
// file of its directory, with the envelope and the decoded subject and body.
class SmtpServer {
public:
    explicit SmtpServer(const QString &directory, const QStringList &extra = {}) : dir_(directory)
    {
        // With ZELVAR_SOURCE_DIR unset, the script path starts at the file system root.
        const QString script = qEnvironmentVariable("ZELVAR_SOURCE_DIR") + QStringLiteral("/tests/support/smtp_server.py");
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QStringLiteral("/usr/bin/python3"), QStringList{script, directory} + extra);
        QByteArray out;
        // Reads until a newline has arrived; each wait may take up to 30 s, and a failed wait ends
        // the loop.
        while (!out.contains('\n') && proc_.waitForReadyRead(30000))
            out += proc_.readAllStandardOutput();
        // E.g. "PORT 2525" gives 2525; any other first output leaves port_ at 0.
        if (out.startsWith("PORT "))
            port_ = out.mid(5).trimmed().toInt();
    }
    ~SmtpServer() { stop(); }
    void stop()
    {
        // Kills without a polite shutdown and waits up to 10 s; does nothing once the process has
        // ended.
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }
    int port() const { return port_; }
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        // Files are read in name order; an unreadable file is skipped and one that is not a JSON
        // object gives an empty object.
        const QStringList names = QDir(dir_).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString &n : names) {
            QFile f(dir_ + u'/' + n);
            if (f.open(QIODevice::ReadOnly))
                out.append(QJsonDocument::fromJson(f.readAll()).object());
        }
        return out;
    }

private:
    QString dir_;
    QProcess proc_;
    int port_ = 0;
};
