// zelvar-users: maintenance of a station's password file from the command line, for installing a
// station (the first administrator) and for repairs (a forgotten password, a lost right).
//
//   zelvar-users [--home DIR | --file PATH] [--mask HEX] list | add LOGIN PASSWORD [RIGHTS_HEX] |
//                passwd LOGIN PASSWORD | rights LOGIN RIGHTS_HEX | delete LOGIN
//   zelvar-users --version
//
// The records are read and written exactly as the workstation does (PasswordFile), so logins are
// upper-cased and cut to 20 characters, and every rewrite replaces the file atomically.

#include "access/AccessRights.h"
#include "access/PasswordFile.h"
#include "access/UserAccess.h"
#include "platform/BuildInfo.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"

#include <QCoreApplication>
#include <optional>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// The process exit codes: 0 for success, 1 for a failed read, write or check of the file, and 2
// for a command line that could not be used. usage and fail return them for main to pass on.
enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Prints the problem, when there is one, and the full usage text to stderr, flushes, and returns
// ExitUsage. It is called with no problem for --help.
int usage(const QString &problem = {})
{
    if (!problem.isEmpty())
        err() << "zelvar-users: " << problem << '\n';
    err() << "usage: zelvar-users [--home DIR | --file PATH] [--mask HEX] COMMAND | --version\n"
             "commands:\n"
             "  list                             the users and their rights\n"
             "  add LOGIN PASSWORD [RIGHTS_HEX]  a new user (the file is created when missing)\n"
             "  passwd LOGIN PASSWORD            sets a user's password\n"
             "  rights LOGIN RIGHTS_HEX          sets a user's rights\n"
             "  delete LOGIN                     removes a user (ADMIN cannot be removed)\n"
             "--home DIR   the station directory: DIR/zelvar.psw and LoginMask of DIR/zelvar.ini\n"
             "             (default: $ZELVAR_HOME, else the directory of this program; when installed,\n"
             "             the user's data directory zelvar, ~/.local/share/zelvar)\n"
             "--file PATH  the password file itself (mask A5 unless --mask is given)\n"
             "--mask HEX   the login mask, two hexadecimal digits\n"
             "RIGHTS_HEX   bit 0 administrator, 1 re-crossing, 2 class of service, 3 caller category,\n"
             "             4 directory data, 5 class table, 6 IK/VK, 7 trace, 8 black list,\n"
             "             9 RUN/Monitor, 10 terminal; 7FF gives all eleven\n";
    err().flush();
    return ExitUsage;
}

int fail(const QString &problem)
{
    err() << "zelvar-users: " << problem << '\n';
    err().flush();
    return ExitFailed;
}

std::optional<quint16> parseRights(const QString &text)
{
    // One to four hex digits keep the value inside 16 bits before the range test. 1FFFF fails the
    // pattern; FFFF passes it and is then refused for exceeding AccessRights::kAllRights; 5 passes
    // both and gives rights 0x0005.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    const uint v = text.toUInt(nullptr, 16);
    if (v > AccessRights::kAllRights)
        return std::nullopt;
    return quint16(v);
}

std::optional<quint8> parseMask(const QString &text)
{
    // At most two hex digits, so the value always fits the 8-bit mask: A5 gives 0xA5, and 1A5 is
    // refused.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    return quint8(text.toUInt(nullptr, 16));
}

struct Options {
    QString home;
    QString file;
    QString mask;
    bool version = false;
    QStringList command;
};

// Options come before or after the command's words; "--" ends them (a password may start with "-").
std::optional<Options> parseArguments(const QStringList &args, QString *problem)
{
    Options o;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Any word not starting with two dashes is a command word, so a single-dash word such as
        // -x reaches the command unchanged. After -- every word does.
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            o.command << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = a, value;
        const qsizetype eq = a.indexOf(u'=');
        // --name=value splits at the first =; eq is at least 2 here because the word starts with
        // --. --help and --version take no value, so written with = they fall through to the name
        // test and are reported as unknown.
        if (eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
        } else if (a == QLatin1String("--help")) {
            // --help returns with problem left empty, so usage prints only the usage text.
            return std::nullopt;
        } else if (a == QLatin1String("--version")) {
            o.version = true;
            continue;
        } else if (i + 1 < args.size()) {
            // Otherwise the next word is the value, whatever it looks like: --home list takes list
            // as the directory.
            value = args[++i];
        } else {
            *problem = QStringLiteral("%1 needs a value").arg(a);
            return std::nullopt;
        }
        if (name == QLatin1String("--home"))
            o.home = value;
        else if (name == QLatin1String("--file"))
            o.file = value;
        else if (name == QLatin1String("--mask"))
            o.mask = value;
        else {
            *problem = QStringLiteral("unknown option %1").arg(name);
            return std::nullopt;
        }
        // This is checked after the name, so --home= is reported as needing a value while
        // --colour= is reported as an unknown option.
        if (value.isEmpty()) {
            *problem = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
    }
    if (!o.home.isEmpty() && !o.file.isEmpty()) {
        *problem = QStringLiteral("--home and --file exclude each other");
        return std::nullopt;
    }
    return o;
}

// The login as stored; a note when it had to be cut.
QString takeLogin(const QString &typed)
{
    // The length of what will be stored is compared with what was typed. Only a cut is reported;
    // upper-casing alone prints nothing.
    const QString stored = PasswordFile::storedLogin(typed);
    if (stored.size() < typed.size()) {
        err() << "zelvar-users: the login is cut to " << UserRecord::kLoginSize << " characters: " << stored << '\n';
        err().flush();
    }
    return stored;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();

    QString problem;
    const auto options = parseArguments(args, &problem);
    if (!options)
        return usage(problem);
    // --version is honoured before the command is checked, so it works with no command and ignores
    // any other words.
    if (options->version) {
        BuildInfo::printVersion("zelvar-users");
        return ExitOk;
    }
    const QStringList &cmd = options->command;
    if (cmd.isEmpty())
        return usage(QStringLiteral("no command"));

    // The file and the mask: --file names the file; otherwise the station directory (--home,
    // $ZELVAR_HOME, the program's directory) gives zelvar.psw and the LoginMask of its zelvar.ini.
    QString path;
    // The mask takes its value from this default first, then from the LoginMask of the station's
    // zelvar.ini, which is not read at all when --file is given, and last from --mask.
    quint8 mask = PasswordFile::kDefaultMask;
    if (!options->file.isEmpty()) {
        path = options->file;
    } else {
        QStringList homeArgs;
        if (!options->home.isEmpty())
            homeArgs << QStringLiteral("--home") << options->home;
        // --home is passed on only when given, so ProgramDir applies its own fallbacks otherwise.
        const ProgramDir dir = ProgramDir::fromArguments(homeArgs, QCoreApplication::applicationDirPath());
        path = dir.file(QStringLiteral("zelvar.psw"));
        const QString iniPath = dir.file(QStringLiteral("zelvar.ini"));
        QString iniError;
        const IniFile ini = IniFile::load(iniPath, &iniError);
        // An ini that fails to load stops the run with exit 1 before the password file is touched.
        if (!iniError.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(iniPath, iniError));
        const QString configured = ini.readString(QStringLiteral("Options"), QStringLiteral("LoginMask"));
        // An empty or absent LoginMask keeps the default. A present but malformed one is an error
        // and is not ignored.
        if (!configured.isEmpty()) {
            const auto m = parseMask(configured);
            if (!m)
                return fail(QStringLiteral("%1: LoginMask \"%2\" is not two hexadecimal digits").arg(iniPath, configured));
            mask = *m;
        }
    }
    if (!options->mask.isEmpty()) {
        const auto m = parseMask(options->mask);
        // A bad --mask is a usage error (exit 2), while a bad configured mask is a file error
        // (exit 1).
        if (!m)
            return usage(QStringLiteral("bad mask \"%1\": two hexadecimal digits expected").arg(options->mask));
        mask = *m;
    }

    const QString verb = cmd.first();
    // Counts the words after the verb: add ADMIN secret has 2 and add ADMIN secret 7FF has 3, both
    // inside add's range of 2 to 3.
    auto arity = [&](qsizetype min, qsizetype max) { return cmd.size() - 1 >= min && cmd.size() - 1 <= max; };
    if (!((verb == QLatin1String("list") && arity(0, 0)) || (verb == QLatin1String("add") && arity(2, 3))
          || (verb == QLatin1String("passwd") && arity(2, 2)) || (verb == QLatin1String("rights") && arity(2, 2))
          || (verb == QLatin1String("delete") && arity(1, 1))))
        return usage(QStringLiteral("bad command: %1").arg(cmd.join(u' ')));

    // Starts at 0, so add without RIGHTS_HEX makes a user with no rights. Only add with four words
    // and rights read the last word as rights.
    std::optional<quint16> rights = quint16(0);
    if ((verb == QLatin1String("add") && cmd.size() == 4) || verb == QLatin1String("rights")) {
        rights = parseRights(cmd.last());
        if (!rights)
            return usage(QStringLiteral("bad rights \"%1\": hexadecimal 0..7FF expected").arg(cmd.last()));
    }
    QString login;
    if (verb != QLatin1String("list")) {
        // The login is normalised before the file is read, so findLogin, the ADMIN test and the
        // messages all see the stored form.
        login = takeLogin(cmd[1]);
        if (login.trimmed().isEmpty())
            return usage(QStringLiteral("empty login"));
    }
    if ((verb == QLatin1String("add") || verb == QLatin1String("passwd")) && cmd[2].trimmed().isEmpty())
        return usage(QStringLiteral("empty password"));

    QList<UserRecord> records;
    QString error;
    PasswordFile::Damage damage;
    const PasswordFile::ReadStatus status = PasswordFile::read(path, mask, &records, &error, &damage);
    // Unreadable always stops the run. Missing stops every verb except add, which starts from an
    // empty list and lets the final write create the file.
    if (status == PasswordFile::ReadStatus::Unreadable)
        return fail(QStringLiteral("%1: cannot read: %2").arg(path, error));
    if (status == PasswordFile::ReadStatus::Missing && verb != QLatin1String("add"))
        return fail(QStringLiteral("%1: no such file").arg(path));
    const QString damaged = QStringLiteral("%1: damaged at record %2 (byte %3): a cut record, a login of no or more "
                                           "than 20 characters, control bytes in a login or unknown rights (is the "
                                           "login mask right?)")
                                .arg(path).arg(damage.record).arg(damage.offset);

    if (verb == QLatin1String("list")) {
        // The valid records only: a damaged one would show bytes of no login.
        out().flush();
        // Each row is the login padded to UserRecord::kLoginSize and the rights as at least three
        // upper-case hex digits: rights 5 print as 005, 0x7FF as 7FF.
        for (const UserRecord &u : records)
            out() << PasswordFile::loginText(u, mask).leftJustified(UserRecord::kLoginSize) << ' '
                  << QString::number(u.rights, 16).toUpper().rightJustified(3, u'0') << '\n';
        out().flush();
        // The valid rows are still printed, but a damaged file ends with exit 1.
        return status == PasswordFile::ReadStatus::Damaged ? fail(damaged) : ExitOk;
    }
    // A rewrite would drop the damaged records for good; the file stays as it is for repair.
    if (status == PasswordFile::ReadStatus::Damaged)
        return fail(damaged + QStringLiteral("; the file is not rewritten"));

    // findLogin compares under the same mask the file was read with; a negative index means no
    // such user.
    const qsizetype at = PasswordFile::findLogin(records, login, mask);
    if (verb == QLatin1String("add")) {
        if (at >= 0)
            return fail(QStringLiteral("user %1 exists already").arg(login));
        records.append(PasswordFile::makeRecord(login, cmd[2], *rights, mask));
    } else if (at < 0) {
        return fail(QStringLiteral("no user %1 in %2").arg(login, path));
    } else if (verb == QLatin1String("passwd")) {
        // passwd goes through UserAccess, which writes the file itself, so every outcome returns
        // here and the common write below is never reached. The AccessRights object only satisfies
        // the constructor.
        AccessRights unused;
        UserAccess users(unused, path, mask);
        switch (users.ChangePassword(login, QString(), true, cmd[2])) {
        case UserAccess::ChangeResult::Changed:
            return ExitOk;
        case UserAccess::ChangeResult::WriteFailed:
            return fail(QStringLiteral("%1: cannot write: %2; the file is unchanged").arg(path, users.lastError()));
        default:
            return fail(QStringLiteral("%1: cannot change the password: %2").arg(path, users.lastError()));
        }
    } else if (verb == QLatin1String("rights")) {
        records[at].rights = *rights;
    } else if (verb == QLatin1String("delete")) {
        // The guard sees the stored form, so delete admin is refused too.
        if (login == QLatin1String("ADMIN"))
            return fail(QStringLiteral("the user ADMIN cannot be deleted"));
        // Every record of the login goes: a second one would otherwise still let it in.
        const QByteArray key = PasswordFile::loginKey(login, mask);
        records.removeIf([&](const UserRecord &u) { return u.scrambledLogin() == key; });
    }

    // One write serves add, rights and delete. Because the file is replaced atomically, a failure
    // leaves the previous file in place.
    if (!PasswordFile::write(path, records, &error))
        return fail(QStringLiteral("%1: cannot write: %2; the file is unchanged").arg(path, error));
    return ExitOk;
}
