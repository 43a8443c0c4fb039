#pragma once

#include "platform/MemTableFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One of the three journals of the subscriber card: line wiring (DATA/card2.csv), telephone sets
// (DATA/card3.csv) and fault reports (DATA/card4.csv). Every row starts with the key columns
// ServerNr, ModuleNr and Lna of its line; the card shows and edits the rows of one line, and the
// file keeps the rows of every line. Values are held as the texts the file and the grid show.
// Columns a file has beyond the journal's own are kept and written back, so that no value is lost.
class CardJournal {
public:
    enum Kind { Wiring = 2, Sets = 3, Faults = 4 };
    static constexpr int kKeyColumns = 3;

    struct Column {
        const char *name;
        const char *type;      // "Integer", "String", "Date", "Time"
        int size;              // characters of a text, 0 for the others
        const char *band;      // the grid's caption above the column, empty for none
        const char *caption;   // the grid's caption of the column
    };

    explicit CardJournal(Kind kind);

    Kind kind() const { return kind_; }
    // "DATA/card2.csv" and so on, relative to the program directory.
    static QString fileName(Kind kind);
    // The journal's own columns, the three keys first.
    static const QList<Column> &ownColumns(Kind kind);
    // The journal's columns followed by those a loaded file brought beyond them.
    QStringList columnNames() const;
    int columnCount() const { return int(column_names_.size()); }

    const QList<QStringList> &rows() const { return rows_; }
    // The rows of one line, in file order.
    QList<int> rowsOf(int serverNr, int moduleNr, int lna) const;
    // Appends an empty row keyed to the line; returns its index.
    int addRow(int serverNr, int moduleNr, int lna);
    void setValue(int row, int column, const QString &value);
    void removeRow(int row);
    bool changed() const { return changed_; }

    // The file. A missing file gives an empty journal. NotRead: the file is not such a journal
    // (a key column missing, broken quoting, a row of another width); the journal starts empty,
    // *problem says why, and save() keeps that file aside before writing a new one. Loaded with a
    // problem: the file was read whole, but *problem tells something the operator should know
    // (columns of its own kept, text in UTF-8).
    enum class LoadResult { Loaded, Missing, Unreadable, NotRead };
    LoadResult load(const QString &path, QString *problem = nullptr);
    // Writes every row atomically, the previous file kept as path + ".bak". Nothing is written when
    // nothing changed.
    bool save(const QString &path, QString *error = nullptr, QString *keptAs = nullptr);

    QByteArray fileBytes() const;
    // Reads the rows of a journal file into this journal; false with *problem when it is none.
    bool parseFile(const QByteArray &bytes, QString *problem = nullptr);

private:
    Kind kind_;
    QStringList column_names_;
    QList<MemTableFile::Column> file_columns_;
    QList<QStringList> rows_;
    bool changed_ = false;
    bool file_not_read_ = false;
};
