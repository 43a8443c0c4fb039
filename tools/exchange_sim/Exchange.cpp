/*
 * Owns the simulated servers built from the description and answers control lines. A few verbs act
 * on the whole exchange, and every other known verb goes, with its split words, to the server
 * whose index is the second word. build must run before start, and until build has made the
 * servers every server command answers "error no server". One random generator, seeded securely
 * and reseedable with "seed", is handed to each server when it is made.
 */
#include "Exchange.h"

#include "SimServer.h"

#include <QTimer>

namespace sim {

namespace {
const QStringList kCommands = {
    QStringLiteral("ping"),      QStringLiteral("help"),      QStringLiteral("quit"),
    QStringLiteral("seed"),      QStringLiteral("servers"),   QStringLiteral("session"),
    QStringLiteral("terminal"),  QStringLiteral("alarm"),     QStringLiteral("report"),
    QStringLiteral("state"),     QStringLiteral("down"),      QStringLiteral("takeover"),
    QStringLiteral("hold"),      QStringLiteral("release"),   QStringLiteral("refuse"),
    QStringLiteral("skew"),      QStringLiteral("drop"),      QStringLiteral("delay"),
    QStringLiteral("duplicate"), QStringLiteral("garbage"),   QStringLiteral("foreign"),
    QStringLiteral("clear"),     QStringLiteral("counters"),  QStringLiteral("counter"),
    QStringLiteral("reset"),     QStringLiteral("mute"),      QStringLiteral("mem"),
    QStringLiteral("poke"),      QStringLiteral("last-frame"), QStringLiteral("last-text"),
    QStringLiteral("restart"),   QStringLiteral("forget"),
    QStringLiteral("flood"),     QStringLiteral("texts"),
};
} // namespace

Exchange::Exchange(const ExchangeDescription &description, const QHostAddress &bindAddress, bool verbose,
                   QObject *parent)
    : QObject(parent), description_(description), bind_(bindAddress), verbose_(verbose),
      random_(QRandomGenerator::securelySeeded())
{
}

Exchange::~Exchange() = default;

bool Exchange::build(QString *error)
{
    for (qsizetype i = 0; i < description_.servers.size(); ++i) {
        // A server's index is its position in the description. It is appended before its modules
        // are built, so on failure the servers made so far stay in the list, still owned by this
        // object.
        auto *s = new SimServer(int(i), description_.servers[i], bind_, random_, verbose_, this);
        servers_.append(s);
        if (!s->buildModules(error))
            return false;
    }
    return true;
}

bool Exchange::start(QString *error)
{
    for (SimServer *s : std::as_const(servers_))
        if (!s->start(error))
            return false;
    return true;
}

QString Exchange::execute(const QString &line)
{
    const ControlLine a = ControlLine::split(line);
    if (a.words.isEmpty())
        return QStringLiteral("error empty command");
    const QString verb = a.words[0];
    if (verb == QLatin1String("ping"))
        return QStringLiteral("ok");
    if (verb == QLatin1String("help"))
        return QStringLiteral("ok ") + (kCommands + kModuleDataCommands).join(QLatin1Char(' '));
    if (verb == QLatin1String("servers"))
        return QStringLiteral("ok %1").arg(servers_.size());
    if (verb == QLatin1String("quit")) {
        // The answer goes out first; the event loop ends on its next turn.
        QTimer::singleShot(0, this, &Exchange::quitRequested);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("seed")) {
        // Exactly one argument from 0 to 0xFFFFFFFF, in decimal or 0x form, is accepted: "seed
        // 0x10" seeds with 16. The upper bound keeps the cast to quint32 from cutting the value.
        const auto n = a.words.size() == 2 ? parseNumber(a.words[1]) : std::nullopt;
        if (!n || *n < 0 || *n > 0xFFFFFFFFLL)
            return QStringLiteral("error usage: seed N");
        random_.seed(quint32(*n));
        return QStringLiteral("ok");
    }
    // Verbs outside both lists are refused here, before any server index is read.
    if (!kCommands.contains(verb) && !kModuleDataCommands.contains(verb))
        return QStringLiteral("error unknown command ") + verb;
    // "state 1 run" goes to servers_[1]. "state" alone or "state x" has no index and answers
    // "error no server" followed by the second word, which is empty when there is none.
    const auto index = a.words.size() > 1 ? parseNumber(a.words[1]) : std::nullopt;
    if (!index || *index < 0 || *index >= servers_.size())
        return QStringLiteral("error no server %1").arg(a.words.value(1));
    return servers_[*index]->execute(a);
}

} // namespace sim
