#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <atomic>

// The directory data of a subscriber (names, address, comment, area number, category, ident
// number), looked up in the subscriber directory when the record is created.
struct SubscriberDirectoryData {
    QString firstName;
    QString lastName;
    QString middleName;
    QString address;
    QString comment;
    QString areaNumber;
    QString category;
    qint32 identNumber = 0;
};

// The texts of the subscriber directory as it was loaded: the seven texts of every row (first,
// middle and last name, address, comment, area number, category) one after the other in
// Windows-1251, each after its length. Built once by the directory's loader, then read-only and
// shared by the directory and the subscriber records looked up in it, which keep it alive; a
// record refers to its row by the offset of the row's first text, so that a directory of several
// hundred thousand rows costs its records no text of their own.
class SubscriberDirectoryText {
public:
    enum Field { FirstName, MiddleName, LastName, Address, Comment, AreaNr, Category, FieldCount };
    static constexpr int kNameLength = 16;      // the record's first, middle and last name
    static constexpr int kAddressLength = 50;   // the record's address and comment
    static constexpr int kColumnLength = 20;    // the directory's area number and category

    // Appends a row's texts (already in Windows-1251, in Field order) and returns its offset.
    quint32 appendRow(const QByteArrayView *fields);
    // The bytes of one text of the row at offset.
    QByteArrayView field(quint32 offset, Field f) const;
    // The row as a subscriber record holds it: the names cut to 16 characters, address and comment
    // to 50, area number and category whole.
    SubscriberDirectoryData recordData(quint32 offset, qint32 identNumber) const;
    // True when the row, taken into a record and stored back into the directory, comes out as it
    // is: no text longer than the record or the directory's column keeps it.
    bool storesUnchanged(quint32 offset) const;

    qsizetype size() const { return bytes_.size(); }
    void reserve(qsizetype bytes) { bytes_.reserve(bytes); }
    void squeeze() { bytes_.squeeze(); }

    void addReference() const { references_.fetch_add(1, std::memory_order_relaxed); }
    // False when that was the last reference.
    bool dropReference() const { return references_.fetch_sub(1, std::memory_order_acq_rel) != 1; }

private:
    QByteArray bytes_;
    mutable std::atomic<int> references_{0};
};
