#pragma once

#include <QString>
#include <QTemporaryDir>

// A private ODBC configuration for a test: the SQLite ODBC driver registered in an odbcinst.ini of
// a temporary directory (ODBCSYSINI) and one data source in its odbc.ini (ODBCINI) over a database
// file of the same directory. Create it before the first ODBC connection of the process: the
// driver manager reads its configuration from the environment it finds then.
//
//     OdbcSandbox odbc(QStringLiteral("dbSwitch"));
//     QVERIFY2(odbc.ready(), qPrintable(odbc.errorString()));
class OdbcSandbox {
public:
    explicit OdbcSandbox(const QString &dataSource);

    bool ready() const { return error_.isEmpty(); }
    QString errorString() const { return error_; }
    QString databasePath() const { return dir_.filePath(QStringLiteral("status.db")); }
    QString dataSource() const { return data_source_; }
    // The SQLite ODBC driver of the system (libsqliteodbc); empty when it is not installed.
    static QString driverPath();

private:
    QTemporaryDir dir_;
    QString data_source_;
    QString error_;
};
