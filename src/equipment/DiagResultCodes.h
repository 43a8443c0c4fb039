#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The table that explains the task and step codes of diagnostics results, read from result.csv
// (the CSV layout of the event tables: a header line with the field names, semicolon-separated,
// texts in double quotation marks; Windows-1251, or UTF-8 with a byte-order mark). One per station,
// loaded at start; diagnostics run without explanations when it is empty.
class DiagResultCodes {
public:
    struct Row {
        int version = 0;
        int task = 0;          // N1
        int step = 0;          // N2
        QString message, equipment, forPeople, stage, parameter, borders, info, comment;
        bool showValue = false; // SHOWVALUE "TRUE"
    };

    enum class LoadResult { Loaded, Missing, Unreadable, MissingColumns };
    // Replaces the table by the file's rows. Lines whose task or step is not a number are skipped
    // and counted (skippedLines()). MissingColumns: the header lacks N1, N2 or FOR_PEOPLE
    // (missingColumns() names them) and the table stays empty.
    LoadResult load(const QString &path);
    // The same from bytes already read.
    LoadResult parse(const QByteArray &bytes);

    const Row *find(int task, int step) const;
    int size() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    int skippedLines() const { return skipped_; }
    QStringList missingColumns() const { return missing_; }

private:
    QHash<quint32, Row> rows_;
    int skipped_ = 0;
    QStringList missing_;
};
