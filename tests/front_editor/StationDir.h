/*
 * Builds a throwaway station folder for the editor tests inside a QTemporaryDir, which is removed
 * when the object goes, so paths from root() and file() are only good while it lives. The
 * constructor copies the source tree's Front pictures into it unless told not to. The helpers then
 * place zelvar.ini or language files beside them.
 */
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A station directory for the editor: the editor's shipped pictures (Front with its catalogue
// Front/tez) and, when asked, a zelvar.ini and language files.
struct StationDir {
    QTemporaryDir dir;

    explicit StationDir(bool withPictures = true)
    {
        if (withPictures)
            copyTree(sourcePath(QStringLiteral("src/front_editor/Front")), dir.filePath(QStringLiteral("Front")));
    }
    QString root() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }

    static QString sourcePath(const QString &relative) { return qEnvironmentVariable("ZELVAR_SOURCE_DIR") + u'/' + relative; }

    static void copyTree(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Strips the source prefix to keep the relative part, e.g. from ".../Front", the path
            // ".../Front/tez/jq.jpg" becomes to + "/tez/jq.jpg"; directories are made explicitly
            // so that empty ones exist too.
            const QString target = to + path.mid(from.size());
            if (it.fileInfo().isDir())
                QDir().mkpath(target);
            else
                QFile::copy(path, target);
        }
    }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void setLocalization(const QString &value) const
    {
        // Writes an [Options] section with CRLF line ends; the value goes through toLatin1.
        write(QStringLiteral("zelvar.ini"), "[Options]\r\nLocalization=" + value.toLatin1() + "\r\n");
    }
};
