/*
 * Stores the user, right bits and forced-connection flag; each setter signals only when a stored
 * value really changes.
 */
#include "AccessRights.h"

#include "AccessStrings.h"

AccessRights::AccessRights(QObject *parent) : QObject(parent) {}

void AccessRights::setUser(const QString &login, quint16 rights)
{
    // Masked first, so bits 11..15 alone never count as a change.
    rights &= kAllRights;
    if (login == user_ && rights == bits_)
        return;
    user_ = login;
    bits_ = rights;
    Q_EMIT rightsChanged();
}

void AccessRights::setForcedConnection(bool on)
{
    if (on == forced_)
        return;
    forced_ = on;
    Q_EMIT forcedConnectionChanged(on);
}

QString AccessRights::name(int right)
{
    if (right < 0 || right >= kCount)
        return {};
    return S(accessText::kRightNames[right]).left(30);
}
