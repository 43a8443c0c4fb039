#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class ModuleRegistry;
class OperatorLog;
struct TModulesCollectionItem;

// The IK/VK tables of the MTX modules: the outgoing (IK) and incoming (VK) trunk circuits, 16 to a
// row (64 rows on a 32-line module, 256 on a 128-line one), each present circuit with a one-byte
// value. Lays a module's table out as the rows of the grid asgIkVk, changes one value (stored,
// sent to the module at once, written to the operator log) and re-reads the values of a range of
// rows through the module's data queue. The values themselves are read with the module and decoded
// by the module reader, which also says when a re-read has been worked off. Owned by the station;
// everything runs on the GUI thread.
class IkVkTable : public QObject {
    Q_OBJECT
public:
    // Sends a request that expects a reply (the request exchange's SendModuleRequest).
    using RequestSender = std::function<void(int moduleIndex, const QByteArray &request)>;
    // The name of a control server by its number, for the operator log.
    using ServerNameLookup = std::function<QString(int serverNr)>;

    enum class Direction { Outgoing = 1, Incoming = 2 }; // the table byte of the requests: 1 IK, 2 VK

    static constexpr int kColumns = 20;
    static constexpr int kFirstCircuitColumn = 4;

    // One row of the grid: the table row it shows and the texts of its 20 columns (row number,
    // packet, group, header digit, then circuits 0..15, empty where no value is shown).
    struct GridRow {
        int row = 0;
        std::array<QString, kColumns> cells;
        bool hidden = true; // no circuit value shown
    };
    // The grid of a module: every row of its table (hidden ones included, so that a grid row is a
    // table row) and the values met in shown cells, once each, in the order met.
    struct Grid {
        QList<GridRow> rows;
        QStringList values;
    };

    IkVkTable(ModuleRegistry &registry, OperatorLog *opLog, QObject *parent = nullptr);
    ~IkVkTable() override;

    static void registerStrings();

    void setRequestSender(RequestSender sender) { send_ = std::move(sender); }
    void setServerNameLookup(ServerNameLookup lookup) { server_name_ = std::move(lookup); }

    // Rows of a module's table: 256 for a 128-line module, 64 otherwise.
    static int rowCount(const TModulesCollectionItem &m);
    // The grid of an MTX module for a direction; with a filter other than empty only the cells
    // holding exactly that text are filled. Any other module gives one empty row.
    static Grid grid(const TModulesCollectionItem &m, Direction direction, const QString &filter);
    // The texts of one table row (row number, packet, group, header digit and circuit values).
    static QString rowText(int row);
    static QString valueText(int value);
    // The circuit of a grid cell: k = row * 16 + circuit, or -1 outside the circuit columns.
    static int entryOfCell(int row, int column);
    static bool present(const TModulesCollectionItem &m, Direction direction, int entry);
    static int value(const TModulesCollectionItem &m, Direction direction, int entry);

    // Request bodies, k low byte first.
    static QByteArray readRequest(Direction direction, int entry);              // B0 22 06 t kLo kHi
    static QByteArray setRequest(Direction direction, int entry, quint8 value); // B0 22 86 t kLo kHi v 00

    // A value typed into the value field: up to two hexadecimal digits (0-9, A-F, a-f).
    static bool parseValue(const QString &text, quint8 *value);
    // What the value field holds after typing: every character other than 0-9, A-F and a-f
    // becomes "0"; at most two characters.
    static QString typedValue(const QString &typed);

    enum class Result {
        Started,      // requests are queued; the first one is sent
        Busy,         // the module reads, writes or waits for a reply: nothing changed
        NothingToDo,  // nothing to send (no circuit present, or "От" after "До")
        NotReady,     // no MTX module, no such circuit, or no table read
    };
    // Changes one present circuit's value: the table holds it at once, the set request goes to
    // the module, and the operator log gets its line. Only an idle module takes it: a request in
    // flight would lose its reply to ours.
    Result setValue(int moduleIndex, Direction direction, int entry, quint8 value);
    // Re-reads rows from..to: every present IK circuit of those rows, then every present VK one;
    // the IK/VK view is refreshed when the last value is in. Only on an idle module.
    Result reread(int moduleIndex, int fromRow, int toRow);

    // True when the module is idle: operation state 1, empty data queue, no request in flight.
    bool isIdle(int moduleIndex) const;

private:
    QString serverName(int serverNr) const;

    ModuleRegistry &registry_;
    OperatorLog *op_log_;
    RequestSender send_;
    ServerNameLookup server_name_;
};
