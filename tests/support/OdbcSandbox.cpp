/*
 * Sets up a private ODBC configuration for tests. It looks for the SQLite ODBC driver at fixed
 * system paths and writes odbcinst.ini and odbc.ini into its directory, defining the given data
 * source on databasePath(). ODBCSYSINI and ODBCINI are then pointed there for the whole process.
 * Problems are kept in error_ rather than thrown.
 */
#include "OdbcSandbox.h"

#include <QFile>
#include <QFileInfo>

QString OdbcSandbox::driverPath()
{
    // The first existing path wins; an empty string means none of them exists.
    for (const char *path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                             "/usr/lib/odbc/libsqlite3odbc.so", "/usr/lib64/libsqlite3odbc.so"}) {
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return {};
}

OdbcSandbox::OdbcSandbox(const QString &dataSource) : data_source_(dataSource)
{
    const QString driver = driverPath();
    if (driver.isEmpty()) {
        error_ = QStringLiteral("the SQLite ODBC driver (libsqliteodbc) is not installed");
        return;
    }
    auto write = [this](const QString &name, const QString &text) {
        QFile f(dir_.filePath(name));
        // A failed open or write sets error_, and a later failure replaces an earlier message.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
            error_ = QStringLiteral("cannot write %1").arg(f.fileName());
    };
    write(QStringLiteral("odbcinst.ini"), QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n").arg(driver));
    const QString source = QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n").arg(dataSource, databasePath());
    write(QStringLiteral("odbc.ini"), source);
    qputenv("ODBCSYSINI", QFile::encodeName(dir_.path()));
    qputenv("ODBCINI", QFile::encodeName(dir_.filePath(QStringLiteral("odbc.ini"))));
}
