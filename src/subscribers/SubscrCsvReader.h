#pragma once

#include "app/SubscriberDirectoryText.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class QIODevice;

// Reads the subscriber directory's file, DATA/subscr.csv, as it streams in: the program's own form
// (Windows-1251, values in double quotation marks each followed by ";", CR LF) and the forms a
// spreadsheet saves it in (UTF-8 with or without a byte-order mark, values separated by ","). The
// first line names the columns; they are found by name in any order and letter case. The texts of
// the rows go into one compact block in Windows-1251; nothing is kept per row but its four numbers
// and where its texts begin. Anything that keeps the file from being read whole is reported (the
// first such thing, with its line) while the rest is still read.
class SubscrCsvReader {
public:
    struct Row {
        qint32 serverNr = 0;
        qint32 moduleNr = 0;
        qint32 lna = 0;
        qint32 identNr = 0;
        quint32 text = 0;   // offset of the row's texts in the block
    };
    enum class Problem {
        None,
        Unreadable,      // the file could not be read to its end (detail: the system's reason)
        NoKeyColumns,    // the first line does not name ServerNr, ModuleNr and Lna
        UnknownColumn,   // the first line names a column the directory does not have (detail: its name)
        NotANumber,      // a number column holds something else (detail: the column)
        ShortRow,        // a line with fewer values than the first line has names
        ExtraValues,     // a line with values beyond the named columns
        OpenQuote,       // a quotation mark opened and never closed
        NotUtf8,         // a file marked as UTF-8 that is not
        NotCp1251,       // a character that Windows-1251 cannot hold
        TooLarge,        // texts of 2 GiB and more (the directory's own limit)
    };
    struct Result {
        std::unique_ptr<SubscriberDirectoryText> text = std::make_unique<SubscriberDirectoryText>();
        std::vector<Row> rows;   // in file order
        bool utf8 = false;
        char delimiter = ';';
        Problem problem = Problem::None;
        qint64 problemLine = 0;  // 1 for the first line
        QString detail;
        bool complete() const { return problem == Problem::None; }
    };

    // Reads from the device's current position to its end, in pieces; a cancel set meanwhile ends
    // the reading after the piece in hand (the result is then incomplete and not meant for use).
    static Result read(QIODevice &device, const std::atomic<bool> *cancel = nullptr);
    static Result read(QByteArrayView bytes);

    // Bytes read at a time.
    static constexpr qsizetype kPieceSize = 1 << 20;
};
