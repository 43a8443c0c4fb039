#include "SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringEncoder>
#include <QTcpSocket>

namespace {

// Bounds process start, the wait for "ready" and the control connection each; the answer timeout
// bounds both the write of a command and the wait for its reply.
constexpr int kStartTimeoutMs = 30000;
constexpr int kAnswerTimeoutMs = 20000;

// Turns a module ini value into modules.ini text: numbers lose any fraction (2.7 gives "2"),
// booleans become 1 or 0, and arrays, objects and null give an empty value.
QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

// Keys in the order written; a later value for a key replaces the earlier one in place.
struct OrderedKeys {
    QList<QPair<QString, QString>> items;
    // Keys match without regard to case, so a caller's "timeout" replaces "Timeout" in place and
    // keeps the first spelling and position.
    void set(const QString &key, const QString &value)
    {
        for (auto &item : items) {
            if (item.first.compare(key, Qt::CaseInsensitive) == 0) {
                item.second = value;
                return;
            }
        }
        items.append({key, value});
    }
    // QMap iterates in sorted key order, so new keys from a map are appended alphabetically after
    // the ones already set.
    void set(const QMap<QString, QString> &more)
    {
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            set(it.key(), it.value());
    }
};

// An ini file as the program reads it: Windows-1251 text, CR LF line ends.
struct IniText {
    QString text;
    // A blank line separates sections; the first section starts the text without one.
    void section(const QString &name) { text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + QLatin1Char('[') + name + QStringLiteral("]\r\n"); }
    void key(const QString &name, const QString &value) { text += name + QLatin1Char('=') + value + QStringLiteral("\r\n"); }
    void keys(const OrderedKeys &k)
    {
        for (const auto &[name, value] : k.items)
            key(name, value);
    }
};

// Truncates any existing file and encodes the text as Windows-1251. Only a failed open makes it
// return false, with the reason in error.
bool writeFile(const QString &path, const QString &text, bool ownerOnly, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    QStringEncoder encoder("windows-1251");
    f.write(encoder.encode(text));
    f.close();
    // Owner-only permissions are requested for zelvar.ini and servers.ini, the latter holding the
    // passwords.
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// A number as the description may give it: a JSON number, or a text in decimal or with 0x.
int jsonInt(const QJsonValue &v, int fallback)
{
    // JSON numbers are truncated toward zero. Text "0x1F" gives 31 and "12" gives 12; empty or
    // non-numeric text, or any value that is neither a string nor a number, gives fallback.
    if (v.isDouble())
        return int(v.toDouble());
    const QString t = v.toString().trimmed();
    bool ok = false;
    const int n = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16) : t.toInt(&ok, 10);
    return ok ? n : fallback;
}

} // namespace

SimProcess::SimProcess(const QJsonObject &exchange) : exchange_(exchange) {}

SimProcess::~SimProcess()
{
    stop();
}

QJsonObject SimProcess::defaultExchange()
{
    const QJsonObject mtx{
        {QStringLiteral("number"), 1},
        {QStringLiteral("kind"), QStringLiteral("mtx")},
        {QStringLiteral("main"), QStringLiteral("run")},
        {QStringLiteral("reserve"), QStringLiteral("run")},
        {QStringLiteral("name"), QStringLiteral("МТХ тест")},
        {QStringLiteral("memory"), QJsonArray{QJsonObject{{QStringLiteral("address"), QStringLiteral("0x576D")},
                                                          {QStringLiteral("hex"), QStringLiteral("006D")}}}},
    };
    // The ini values mix a string and numbers; writeStation passes each through jsonText, so all
    // become plain text in modules.ini.
    const QJsonObject lbr8{
        {QStringLiteral("number"), 3},
        {QStringLiteral("kind"), QStringLiteral("lbr8")},
        {QStringLiteral("main"), QStringLiteral("monitor")},
        {QStringLiteral("name"), QStringLiteral("ЛБР тест")},
        {QStringLiteral("ini"), QJsonObject{{QStringLiteral("BaseAddr"), QStringLiteral("1000")},
                                            {QStringLiteral("HndCount"), 2},
                                            {QStringLiteral("NumValency"), 5}}},
    };
    const QJsonObject server{
        {QStringLiteral("name"), QStringLiteral("Тестовый сервер")},
        {QStringLiteral("sysPort"), 0},
        {QStringLiteral("password"), QStringLiteral("test-pass")},
        {QStringLiteral("termId"), 1},
        {QStringLiteral("modules"), QJsonArray{mtx, lbr8}},
    };
    return QJsonObject{{QStringLiteral("salt"), QStringLiteral("ZELVAR01")},
                       {QStringLiteral("servers"), QJsonArray{server}}};
}

QString SimProcess::programPath()
{
    // ZELVAR_BIN_DIR, when set, replaces the default bin directory next to the test executable's
    // directory.
    QString dir = qEnvironmentVariable("ZELVAR_BIN_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return QDir(dir).absoluteFilePath(QStringLiteral("zelvar-sim"));
}

bool SimProcess::start(const QStringList &extraArguments)
{
    // Ends any earlier run and clears its ports, so nothing from it carries into this one.
    stop();
    error_.clear();
    sysPorts_.clear();
    controlPort_ = 0;
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory");
        return false;
    }
    const QString file = dir_.filePath(QStringLiteral("exchange.json"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = QStringLiteral("cannot write %1").arg(file);
        return false;
    }
    // The description is written afresh from exchange_ on every start.
    f.write(QJsonDocument(exchange_).toJson());
    f.close();

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel); // its complaints land in the test log
    process_->setReadChannel(QProcess::StandardOutput);
    process_->start(programPath(), QStringList{QStringLiteral("--exchange"), file, QStringLiteral("--exit-on-stdin-eof")}
                                       + extraArguments);
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(programPath(), process_->errorString());
        process_.reset();
        return false;
    }
    // Output lines are read until "ready", the process ending, or 30 s passing; lines of any other
    // form are ignored.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        while (process_->canReadLine()) {
            const QString line = QString::fromUtf8(process_->readLine()).trimmed();
            const QStringList w = line.split(QLatin1Char(' '));
            // E.g. "server 0 sys-port 40123" appends 40123. The index in the second word is not
            // checked, so ports are stored in announcement order.
            if (w.size() == 4 && w[0] == QLatin1String("server") && w[2] == QLatin1String("sys-port")) {
                sysPorts_.append(quint16(w[3].toUInt()));
            } else if (w.size() == 2 && w[0] == QLatin1String("control-port")) {
                controlPort_ = quint16(w[1].toUInt());
            } else if (line == QLatin1String("ready")) {
                // "ready" counts only if one port per described server and a nonzero control port
                // were announced.
                if (sysPorts_.size() != serverCount() || controlPort_ == 0) {
                    error_ = QStringLiteral("zelvar-sim announced %1 servers and control port %2")
                                 .arg(sysPorts_.size())
                                 .arg(controlPort_);
                    stop();
                    return false;
                }
                // From here start's result is that of the control connection.
                return connectControl();
            }
        }
        // Checked after draining the buffered lines.
        if (process_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("zelvar-sim ended before it was ready (exit code %1)").arg(process_->exitCode());
            process_.reset();
            return false;
        }
        // Waits at most 200 ms so the deadline and the process state are checked again regularly.
        process_->waitForReadyRead(200);
    }
    error_ = QStringLiteral("zelvar-sim was not ready in time");
    stop();
    return false;
}

bool SimProcess::connectControl()
{
    control_ = std::make_unique<QTcpSocket>();
    control_->connectToHost(QStringLiteral("127.0.0.1"), controlPort_);
    // On failure stop also ends the simulator.
    if (!control_->waitForConnected(kStartTimeoutMs)) {
        error_ = QStringLiteral("cannot connect to the control port: ") + control_->errorString();
        stop();
        return false;
    }
    return true;
}

void SimProcess::stop()
{
    // The socket is closed first. Then the process gets terminate and up to 10 s, then kill and up
    // to 10 s more; with no process, only the socket is reset.
    control_.reset();
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(10000);
        }
    }
    process_.reset();
}

bool SimProcess::isRunning() const
{
    // False before start, after stop, and while the process is still starting or after it has
    // ended.
    return process_ && process_->state() == QProcess::Running;
}

int SimProcess::serverCount() const
{
    // Counted from the description, not from what the simulator announced.
    return int(exchange_.value(QStringLiteral("servers")).toArray().size());
}

static QJsonObject serverObject(const QJsonObject &exchange, int server)
{
    // An index outside the servers array gives an empty object, so the accessors below fall back
    // to their defaults.
    return exchange.value(QStringLiteral("servers")).toArray().at(server).toObject();
}

QString SimProcess::serverName(int server) const
{
    // The fallback name counts from 1: server 0 without a name is "Server 1".
    return serverObject(exchange_, server).value(QStringLiteral("name")).toString(QStringLiteral("Server %1").arg(server + 1));
}

QString SimProcess::password(int server) const
{
    return serverObject(exchange_, server).value(QStringLiteral("password")).toString(QStringLiteral("lantern"));
}

QString SimProcess::salt(int server) const
{
    // A server's own salt takes precedence over the description-wide one, which itself defaults to
    // "ZELVAR01".
    const QString exchangeSalt = exchange_.value(QStringLiteral("salt")).toString(QStringLiteral("ZELVAR01"));
    return serverObject(exchange_, server).value(QStringLiteral("salt")).toString(exchangeSalt);
}

int SimProcess::termId(int server) const
{
    // A missing or unreadable termId gives 255.
    return jsonInt(serverObject(exchange_, server).value(QStringLiteral("termId")), 255);
}

QString SimProcess::command(const QString &line)
{
    // Every failure comes back as text starting with "error no answer: ", so callers only compare
    // strings.
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState)
        return QStringLiteral("error no answer: not connected");
    control_->write(line.toUtf8() + '\n');
    if (!control_->waitForBytesWritten(kAnswerTimeoutMs))
        return QStringLiteral("error no answer: ") + control_->errorString();
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    while (!control_->canReadLine()) {
        // Waits only for the time left, at least 1 ms, so a deadline that has just been reached
        // still gets a positive timeout.
        if (deadline.hasExpired() || !control_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return QStringLiteral("error no answer: ") + control_->errorString();
    }
    // Bytes after the first newline stay buffered and would be read as the next command's answer.
    return QString::fromUtf8(control_->readLine()).trimmed();
}

qint64 SimProcess::counter(int server, const QString &name)
{
    const QString answer = command(QStringLiteral("counter %1 %2").arg(server).arg(name));
    // E.g. "ok 4" gives 4, while an error answer or a non-numeric value gives -1.
    if (!answer.startsWith(QLatin1String("ok ")))
        return -1;
    bool ok = false;
    const qint64 v = answer.mid(3).toLongLong(&ok);
    return ok ? v : -1;
}

QMap<QString, QString> SimProcess::fields(const QString &answer)
{
    QMap<QString, QString> out;
    if (!answer.startsWith(QLatin1String("ok ")))
        return out;
    // E.g. "ok state=idle dial=12" gives state=idle and dial=12. Words without '=' or starting
    // with it are skipped, values cannot contain spaces, and a repeated key keeps its last value.
    for (const QString &word : answer.mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(word.left(eq), word.mid(eq + 1));
    }
    return out;
}

bool SimProcess::writeStation(const QString &directory, const StationOptions &options)
{
    // The port count matches the servers only after a successful start.
    if (sysPorts_.size() != serverCount()) {
        error_ = QStringLiteral("the simulator is not running");
        return false;
    }
    // Each server's salt is resolved, its own or the description's, and all of them must be equal.
    QSet<QString> salts;
    for (int s = 0; s < serverCount(); ++s)
        salts.insert(salt(s));
    if (salts.size() != 1) {
        error_ = QStringLiteral("the servers use different salts; a station has one LinkSalt");
        return false;
    }
    if (!QDir().mkpath(directory)) {
        error_ = QStringLiteral("cannot make %1").arg(directory);
        return false;
    }

    OrderedKeys zelvarOptions;
    zelvarOptions.set(QStringLiteral("OneCopy"), QStringLiteral("0")); // tests may run several stations at once
    zelvarOptions.set(QStringLiteral("ServersIniFile"), QStringLiteral("servers.ini"));
    zelvarOptions.set(QStringLiteral("ModulesIniFile"), QStringLiteral("modules.ini"));
    zelvarOptions.set(QStringLiteral("LinkSalt"), *salts.cbegin());
    zelvarOptions.set(QStringLiteral("DebugLogLevel"), QStringLiteral("4"));
    zelvarOptions.set(QStringLiteral("Sounds"), QStringLiteral("0"));           // no alert boxes or tones
    zelvarOptions.set(QStringLiteral("ShowBadTimeError"), QStringLiteral("0")); // no modal box
    zelvarOptions.set(QStringLiteral("Reconnect"), QStringLiteral("0"));
    zelvarOptions.set(QStringLiteral("Event"), QStringLiteral("1"));
    zelvarOptions.set(QStringLiteral("Term"), QStringLiteral("1"));
    // Caller options come last, so they replace any default above while keeping its position.
    zelvarOptions.set(options.options);
    IniText zelvar;
    zelvar.section(QStringLiteral("Options"));
    zelvar.keys(zelvarOptions);

    IniText servers;
    IniText modules;
    QSet<QString> names;
    // Section names must differ, so a repeated server name gets its index appended: a second "A"
    // at index 1 becomes "A (1)".
    for (int s = 0; s < serverCount(); ++s) {
        QString name = serverName(s);
        if (names.contains(name))
            name += QStringLiteral(" (%1)").arg(s);
        names.insert(name);
        OrderedKeys keys;
        keys.set(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        keys.set(QStringLiteral("SysSocketPort"), QString::number(sysPorts_[s]));
        keys.set(QStringLiteral("pwd"), password(s));
        keys.set(QStringLiteral("TermId"), QString::number(termId(s)));
        keys.set(QStringLiteral("RetryCnt"), QString::number(options.retryCnt));
        keys.set(QStringLiteral("Timeout"), QString::number(options.timeoutMs));
        keys.set(QStringLiteral("ActivityTimeout"), QString::number(options.activityTimeoutMs));
        keys.set(QStringLiteral("ConnectOnStartup"), options.connectOnStartup ? QStringLiteral("1") : QStringLiteral("0"));
        keys.set(QStringLiteral("RunAutoConn"), QStringLiteral("0"));
        keys.set(QStringLiteral("DialEnbl"), QStringLiteral("0"));
        keys.set(QStringLiteral("DialName"), QString());
        keys.set(QStringLiteral("StativFile"), QString());
        // Caller server keys override these defaults in every server section.
        keys.set(options.serverKeys);
        servers.section(name);
        servers.keys(keys);

        for (const QJsonValue mv : serverObject(exchange_, s).value(QStringLiteral("modules")).toArray()) {
            const QJsonObject m = mv.toObject();
            // Sections are named server index and module number, e.g. "0:3" for module 3 of server
            // 0; a module without a readable number gets -1.
            modules.section(QStringLiteral("%1:%2").arg(s).arg(jsonInt(m.value(QStringLiteral("number")), -1)));
            if (m.contains(QStringLiteral("name")))
                modules.key(QStringLiteral("Name"), m.value(QStringLiteral("name")).toString());
            const QJsonObject ini = m.value(QStringLiteral("ini")).toObject();
            // QJsonObject iterates its keys in sorted order, so the keys are not written in the
            // description's order.
            for (auto it = ini.constBegin(); it != ini.constEnd(); ++it)
                modules.key(it.key(), jsonText(it.value()));
        }
    }
    const QDir d(directory);
    // Files are written in this order and the first failure stops the rest, with its reason in
    // error_; modules.ini keeps default permissions.
    return writeFile(d.filePath(QStringLiteral("zelvar.ini")), zelvar.text, true, &error_)
           && writeFile(d.filePath(QStringLiteral("servers.ini")), servers.text, true, &error_)
           && writeFile(d.filePath(QStringLiteral("modules.ini")), modules.text, false, &error_);
}
