#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class CrossJournal;
class ModuleRegistry;
class OperatorLog;

// What the number-change dialog hands back when it closes with OK or "Next".
struct NumberChangeValues {
    int prefixItem = -1;          // item of cmbPrefix; the last item is "-------"
    QString numberText;           // text of cmbNumber ("07", or "07*" for a used number); empty for none
    int cliCategory = -1;         // item of cmbCat; -1 when none is selected
    int classOfService = -1;      // item of edtRang; -1 when none is selected
    QString firstName, lastName, middleName, address, comment;
    bool banLongDistance = false; // CbxOgrMg
    bool banLocal = false;        // CbxOgrIsh
    bool banDepartmental = false; // CbxOgrVed
    int lineType = -1;            // cmbTAL
    int numberCount = -1;         // cmbSNN
    bool sova = false;            // cbxSOVA
    bool equipped = false;        // cbxEnabled
};

// The rules of the number-change dialog for one subscriber record: the items the dialog offers,
// which controls the class and the user's rights enable, and the change itself, made in the
// in-memory records only (the write commands later send it to the module). Built for each edit.
class NumberChange {
public:
    static constexpr int kNameLength = 16;     // first, last and middle name
    static constexpr int kAddressLength = 50;  // address and comment
    static constexpr int kNumbers = 100;       // tens and units 00..99

    NumberChange(ModuleRegistry &registry, int position);

    int position() const { return position_; }
    int moduleIndex() const { return module_; }
    bool isLbr8() const;

    // cmbPrefix: the module's prefix table and "-------" last; the subscriber's prefix index is
    // selected, or "-------" when the line has no number.
    QStringList prefixItems() const;
    int prefixSelection() const;
    bool isNoPrefixItem(int item) const;
    // The prefix index an item stands for (255 for "-------").
    int prefixIndexOfItem(int item) const;
    // cmbNumber for a prefix item: "00".."99", each followed by "*" when another line of the module
    // has that number with this prefix index; empty for "-------". The subscriber's own tens and
    // units are selected (-1 when they are no item).
    QStringList numberItems(int prefixItem) const;
    int numberSelection() const;
    // edtRang: LBR8 "0".."7"; MTX "СКО 0".."СКО 7" and "PКО 0".."PКО F".
    static QStringList classItems(bool lbr8);

    // The controls the state of the dialog and the rights enable.
    struct Rights {
        bool reCross = false;        // number change (cmbPrefix, cmbNumber)
        bool serviceClass = false;   // edtRang
        bool aonCategory = false;    // cmbCat
        bool directoryData = false;  // the five name fields
    };
    struct Enables {
        bool prefix = false;         // cmbPrefix
        bool number = false;         // cmbNumber
        bool category = false;       // cmbCat
        bool serviceClass = false;   // edtRang
        bool lineControls = false;   // the three bans, cmbTAL, cmbSNN, cbxSOVA: they belong to an extended class
        bool names = false;          // the five name fields are writable
        bool equipped = false;       // cbxEnabled
    };
    static Enables enables(const Rights &rights, bool jqBlock, bool noPrefix, int classOfService);

    // A used number ("*") with a real prefix asks whether to re-cross.
    bool asksReCross(const NumberChangeValues &v) const;
    // The other line of the module with the chosen prefix index and tens and units (-1 none).
    int otherLine(const NumberChangeValues &v) const;

    // Makes the change in the records. With reCross set (the operator agreed to re-cross), the other
    // line first takes this line's number, a pending cross record is added and the operator log gets
    // its line. The module's data state becomes 3 ("ИЗМЕНЕН").
    struct ReCross {
        QString comment;
        QDateTime when;
        QString serverName;
    };
    void apply(const NumberChangeValues &v, const ReCross *reCross, CrossJournal &journal, OperatorLog *opLog);

private:
    ModuleRegistry &registry_;
    int position_;
    int module_;
};
