#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

// The faults a server injects into its own traffic: datagrams lost, delayed or duplicated, by
// direction (received or sent), socket and optionally command code. A rule applies to the next N
// matching datagrams, to each with a probability, or to all of them.
class FaultPlan {
public:
    enum class Kind { Drop, Delay, Duplicate };
    enum class Direction { In, Out };
    enum class Socket { System, Command, Any };

    struct Rule {
        Kind kind = Kind::Drop;
        Direction direction = Direction::In;
        Socket socket = Socket::Any;
        int code = -1;            // -1: any code
        qint64 remaining = -1;    // datagrams still to hit; -1: unlimited
        double probability = 1.0; // chance per matching datagram
        int delayMs = 0;
    };

    struct Decision {
        bool drop = false;
        int delayMs = 0;
        int copies = 1;
    };

    // Reads the words of a drop, delay or duplicate command after the server index:
    // in|out sys|cmd|all [MS] N|P%|all [code=C]. Nothing, with *error set, when they do not fit.
    static std::optional<Rule> parseRule(Kind kind, const QStringList &words, QString *error);

    void add(const Rule &rule) { rules_.append(rule); }
    void clear() { rules_.clear(); }
    bool isEmpty() const { return rules_.isEmpty(); }
    // Decides what happens to one datagram, using up counted rules.
    Decision decide(Direction direction, Socket socket, int code, QRandomGenerator &random);

private:
    QList<Rule> rules_;
};

} // namespace sim
