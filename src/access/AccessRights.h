#pragma once

#include <QObject>
#include <QString>

// The current user and the eleven right flags that switch commands of the other subsystems on and
// off, with the forced-connection flag of the server link. Owned by the station; a successful login
// is the only thing that changes the user and the rights, and every subsystem that depends on a
// right follows rightsChanged().
class AccessRights : public QObject {
    Q_OBJECT
public:
    // Bit numbers in the password file.
    enum class Right {
        Admin = 0,          // users dialog, "Debug", forced-connection dialog
        ReCross = 1,        // re-crossing journal command and re-crossing in the subscriber dialog
        ServiceClass = 2,   // class of service in the subscriber dialog
        AonCategory = 3,    // caller-identification category in the subscriber dialog
        DirectoryData = 4,  // the subscriber's directory data (subscriber dialog, card)
        ClassTable = 5,     // the class-of-service table
        IkVk = 6,           // the IK/VK table
        Trace = 7,          // the trace tab
        BlackList = 8,      // the black-list grid
        RunMon = 9,         // switching a module machine between RUN and Monitor
        Terminal = 10,      // working in the terminal
    };
    static constexpr int kCount = 11;
    static constexpr quint16 kAllRights = 0x07FF;

    explicit AccessRights(QObject *parent = nullptr);

    bool has(Right r) const { return bits_ & (1u << int(r)); }
    quint16 bits() const { return bits_; }
    // The login as typed at the last successful check; empty before the first one.
    const QString &currentUser() const { return user_; }
    bool forcedConnection() const { return forced_; }

    // Applies a successful login: all eleven flags from the record's bits (bits 11..15 ignored).
    void setUser(const QString &login, quint16 rights);
    void setForcedConnection(bool on);

    // The right's name as the users dialog shows it (a table of 30-character names).
    static QString name(int right);

Q_SIGNALS:
    void rightsChanged();
    void forcedConnectionChanged(bool on);

private:
    QString user_;
    quint16 bits_ = 0;
    bool forced_ = false;
};
