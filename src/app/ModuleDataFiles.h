#pragma once

#include "TModulesCollectionItem.h"
#include "TSubscrCollectionItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

// Byte layouts of the two files of saved module data: fixed records without header or padding,
// integers little-endian, a text as a length byte and its Windows-1251 characters in a field of
// fixed size (the bytes after the text are written as zero and ignored on reading). Both files are
// read record by record; a truncated last record is not read.

namespace ModuleDataFile {
inline constexpr int kRecordSize = 27537;
// The saved part of a module: numbers, tables and texts (not the memory image).
QByteArray encode(const TModulesCollectionItem &m);
// Copies every saved field of a record of kRecordSize bytes into the module; the prefix table is
// replaced by the record's 128 entries.
void decode(QByteArrayView record, TModulesCollectionItem &m);
// False for a record that no save can have written: server or module number out of range, a text
// longer than its field or holding control bytes. Damaged files and random bytes fail here.
bool isValid(QByteArrayView record);
} // namespace ModuleDataFile

namespace SubscriberDataFile {
inline constexpr int kRecordSize = 61;
QByteArray encode(const TSubscrCollectionItem &s, qint32 serverNr, qint32 moduleNr);
// Copies the record's fields into s (module index and directory data untouched).
void decode(QByteArrayView record, TSubscrCollectionItem &s);
// False for a record that no save can have written: server, module or line number out of range,
// a flag other than 0 or 1, a key-password longer than its field or holding control bytes.
bool isValid(QByteArrayView record);
} // namespace SubscriberDataFile

namespace SavedRecords {
// Largest server and module numbers a record may carry: the servers file's sections and the six
// bits of a module address.
inline constexpr qint32 kMaxServerNr = 0xFFFF;
inline constexpr qint32 kMaxModuleNr = 0x3F;
// Server and module number at the head of a record of either file.
qint32 serverNr(QByteArrayView record);
qint32 moduleNr(QByteArrayView record);
// Reads the whole records of a file in order and hands each to visit, which returns false to stop.
// False when the file cannot be opened (it does not exist).
bool forEachRecord(const QString &path, int recordSize, const std::function<bool(QByteArrayView record)> &visit);
} // namespace SavedRecords
