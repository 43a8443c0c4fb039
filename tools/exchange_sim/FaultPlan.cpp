/*
 * Turns the words of a drop, delay or duplicate command into a Rule, and for each datagram folds
 * every matching rule that fires into one Decision. parseRule is static and only validates. The
 * rules then live in rules_, and decide both reads and uses them up, so a counted rule is removed
 * once its count reaches zero.
 */
#include "FaultPlan.h"

#include "ExchangeDescription.h"

namespace sim {

std::optional<FaultPlan::Rule> FaultPlan::parseRule(Kind kind, const QStringList &words, QString *error)
{
    Rule rule;
    rule.kind = kind;
    QStringList w = words;
    // Walks backwards so removeAt does not shift words still to visit; with several code= words,
    // the one nearest the front is read last and wins.
    for (qsizetype i = w.size() - 1; i >= 0; --i) {
        if (w[i].startsWith(QLatin1String("code="))) {
            const auto code = parseNumber(w[i].mid(5));
            if (!code || *code < 0 || *code > 0xFFFF) {
                *error = QStringLiteral("bad code");
                return std::nullopt;
            }
            rule.code = int(*code);
            w.removeAt(i);
        }
    }
    // With the code= words gone, what is left is the direction, the socket and the amount. A delay
    // has its milliseconds before the amount, and its amount is optional.
    const bool sizeFits = kind == Kind::Delay ? (w.size() == 3 || w.size() == 4) : w.size() == 3;
    if (!sizeFits) {
        *error = QStringLiteral("expected: in|out sys|cmd|all %1N|P%|all [code=C]")
                     .arg(kind == Kind::Delay ? QStringLiteral("MS [") : QString());
        return std::nullopt;
    }
    if (w[0] == QLatin1String("in"))
        rule.direction = Direction::In;
    else if (w[0] == QLatin1String("out"))
        rule.direction = Direction::Out;
    else {
        *error = QStringLiteral("direction must be in or out");
        return std::nullopt;
    }
    if (w[1] == QLatin1String("sys"))
        rule.socket = Socket::System;
    else if (w[1] == QLatin1String("cmd"))
        rule.socket = Socket::Command;
    else if (w[1] == QLatin1String("all"))
        rule.socket = Socket::Any;
    else {
        *error = QStringLiteral("socket must be sys, cmd or all");
        return std::nullopt;
    }
    qsizetype next = 2;
    if (kind == Kind::Delay) {
        const auto ms = parseNumber(w[2]);
        if (!ms || *ms < 0 || *ms > 600000) {
            *error = QStringLiteral("delay must be 0..600000 ms");
            return std::nullopt;
        }
        rule.delayMs = int(*ms);
        next = 3;
        if (w.size() == 3) // a delay without a count applies to every matching datagram
            return rule;
    }
    const QString amount = w[next];
    if (amount == QLatin1String("all")) {
        rule.remaining = -1;
    } else if (amount.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        const double p = amount.chopped(1).toDouble(&ok);
        if (!ok || p < 0 || p > 100) {
            *error = QStringLiteral("probability must be 0..100%");
            return std::nullopt;
        }
        rule.probability = p / 100.0;
    } else {
        // A plain count, such as "out sys 3" for a drop, hits the next three matching datagrams.
        const auto n = parseNumber(amount);
        if (!n || *n < 1) {
            *error = QStringLiteral("count must be a positive number, P% or all");
            return std::nullopt;
        }
        rule.remaining = *n;
    }
    return rule;
}

FaultPlan::Decision FaultPlan::decide(Direction direction, Socket socket, int code, QRandomGenerator &random)
{
    Decision d;
    for (qsizetype i = 0; i < rules_.size();) {
        Rule &r = rules_[i];
        const bool matches = r.direction == direction && (r.socket == Socket::Any || r.socket == socket)
                             && (r.code < 0 || r.code == code);
        // A rule at probability 1 draws no random number. A match that loses its draw uses up
        // nothing.
        if (matches && (r.probability >= 1.0 || random.generateDouble() < r.probability)) {
            switch (r.kind) {
            case Kind::Drop: d.drop = true; break;
            // Rules combine: any drop drops, and the longest delay wins. Each duplicate adds a
            // copy to the one sent anyway, so two duplicate rules give copies = 3.
            case Kind::Delay: d.delayMs = qMax(d.delayMs, r.delayMs); break;
            case Kind::Duplicate: ++d.copies; break;
            }
            // Only counted rules (remaining > 0) shrink; -1 never reaches zero. At zero the rule
            // is removed and i stays put, because the next rule has moved into slot i.
            if (r.remaining > 0 && --r.remaining == 0) {
                rules_.removeAt(i);
                continue;
            }
        }
        ++i;
    }
    return d;
}

} // namespace sim
