#pragma once

#include "TModulesCollectionItem.h"
#include "TSubscrCollectionItem.h"
#include "platform/IniFileCache.h"
#include "platform/ProgramDir.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class EventLog;
class TonePlayer;
struct Settings;

// The module registry: one record per switching module the servers have reported, in the order
// they were added, and the one list of subscriber records of all modules. Modules are only added,
// never removed, so a module's position (its module index) identifies it for the whole run.
// Owned by the station and created after the settings; everything runs on the GUI thread.
//
// The registry reacts to state reports itself (events, alerts, restoring saved data) and announces
// what other subsystems must do through signals: a read to start, an exchange to abort, the
// terminal panels, the rack picture and the link window's module list to refresh.
class ModuleRegistry : public QObject {
    Q_OBJECT
public:
    // Which read a state change starts: the LBR8 framed read, or the MTX read of the 32-line or
    // the 128-line plan.
    enum class ReadPlan { Lbr8, Mtx32, Mtx128 };
    Q_ENUM(ReadPlan)

    // One block at a position of a server's rack description: its number, its type and its 25
    // position entries (kind byte, kit number).
    struct RackBlock {
        int blockNumber = 0;
        int blockType = 0;
        std::array<std::pair<quint8, quint8>, 25> entries{};
    };
    // The blocks of every position of a server's racks; empty when the server has none.
    using RackBlocksProvider = std::function<std::vector<RackBlock>(int serverNr)>;
    // Fills a new subscriber record's directory data from the subscriber directory.
    using DirectoryLookup = std::function<void(TSubscrCollectionItem &record, int serverNr, int moduleNr)>;

    ModuleRegistry(const ProgramDir &dir, const Settings &settings, EventLog &events, TonePlayer *tones,
                   QObject *parent = nullptr);
    ~ModuleRegistry() override;

    // Registers the registry's texts and the state names (TMS, MR, UUS) with the string registry.
    static void registerStrings();

    // Kind code from the kind byte of a server's status report: 08h 1, 00h 2, 40h 3, 80h 4, else 0.
    static int kindCodeFromByte(quint8 kind);
    // Machine state from a state byte: the bits 08h, 04h, 02h, 01h, 40h, 80h are tested in this
    // order, each match overriding the earlier ones (so 80h ranks highest); none of them gives 6.
    static int machineStateFromByte(quint8 state);
    // Names of the states, through the string registry (TMS, MR and UUS keys).
    static QString operationStateName(int state);
    static QString dataStateName(int state);
    static QString machineStateName(int state);

    int count() const { return int(modules_.size()); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }
    TModulesCollectionItem &module(int index) { return modules_[size_t(index)]; }
    const TModulesCollectionItem &module(int index) const { return modules_[size_t(index)]; }

    // Adds a module that a server has reported for the first time and returns its index. Called by
    // the server link's status report handler for a (server number, module number) that findModule
    // does not know; kindCode is the mapped kind byte (kindCodeFromByte). Reads the module's section
    // of the modules file, creates its two timers, refills the selectors and announces moduleAdded.
    int AddModule(int serverNr, int moduleNr, int kindCode);
    // Stores the kind code (kindCodeFromByte); nothing else.
    void SetModuleType(int index, int kindCode);
    // Stores the states of the main and the reserve machine (machineStateFromByte) and reacts to the
    // change: aborting an exchange, the first read or the restore from the saved files, the
    // connection events, the alerts; then the link window's module list, the terminal panels and
    // the rack picture. Called for every entry of a status report and when a server drops (both 6).
    void SetModuleState(int index, int mainState, int reserveState);

    // Index of the first module with these numbers, or -1.
    int findModule(int serverNr, int moduleNr) const;
    // Index of the first module whose name is exactly name, or -1.
    int GetModuleIndex(const QString &name) const;
    int GetModuleServerNr(int index) const;
    int GetModuleSubModuleNr(int index) const;
    // The module's name; "не известно" for -1 (and any index outside the list).
    QString moduleName(int index) const;

    // Refills the module selectors (moduleSelectorsChanged); nothing while the list is empty.
    void updateModuleCbx();
    // Names of the modules whose data state is not 0, in list order: the items of the selectors.
    QStringList moduleSelectorNames() const;
    // Names of the modules with at least one machine in state 0 or 1: the link window's list.
    QStringList connectedModuleNames() const;

    void ProgressReset(int index);
    // Adds a step to the module's progress; the status line and the module's node follow when the
    // whole percent changes (moduleProgressChanged).
    void ProgressStep(int index, float step);
    // "Чтение/запись, N% выполнено" over the modules that read or write; empty when none does.
    QString statusLineText() const;
    // Announces the status line and the refresh of every module's node.
    void refreshStatusLine();
    // The module's data changed in memory or its data state changed: its node of the equipment
    // tree and the window of unwritten data show it anew (moduleDataUpdated). Called after every
    // edit and when a write run ends.
    void UpdateModuleData(int index);

    // Reads the module's section of the modules file (also done by AddModule).
    void readModuleSection(int index);
    // The seven derived addresses A, S, B, C, D, E, F in 16-bit arithmetic.
    static std::array<quint16, 7> derivedAddresses(quint16 baseAddr, quint8 hndCount, quint8 numValency);
    // "BaseAddr": the hexadecimal digits up to the first other character; none gives 0.
    static quint16 parseBaseAddr(const QString &text);
    // All zero, the 128 prefix indexes FFh, the eight black-list pointers equal to address D.
    static void resetLbr8Area(TModulesCollectionItem &m);
    // Kits of this module polled for the rack picture, from the blocks of its server's racks.
    static std::bitset<256> polledKits(const std::vector<RackBlock> &blocks, int moduleNr);
    void setRackBlocksProvider(RackBlocksProvider provider) { rack_blocks_ = std::move(provider); }

    // The global subscriber list, in order of creation. Positions never change; records are never
    // removed. A record's module index and line number must not change once it is in the list.
    int subscriberCount() const { return int(subscribers_.size()); }
    TSubscrCollectionItem &subscriber(int pos) { return subscribers_[size_t(pos)]; }
    const TSubscrCollectionItem &subscriber(int pos) const { return subscribers_[size_t(pos)]; }
    // Position of the record of this module and line, or -1.
    int findSubscriber(int moduleIndex, int lineNumber) const;
    // Position of the record of this module and line; a new one is appended (with its directory
    // data looked up) when there is none.
    int findOrAddSubscriber(int moduleIndex, int lineNumber, bool *created = nullptr);
    void setDirectoryLookup(DirectoryLookup lookup) { directory_lookup_ = std::move(lookup); }
    // The order of the global list: as the subscriber table last sorted it, the records created
    // since then after them in order of creation; order of creation until the first sort.
    std::vector<int> subscriberListOrder() const;
    void setSubscriberListOrder(const std::vector<int> &order) { list_order_ = order; }

    // The start step with "SaveLastReadedModules" 1: completes a save of the two files that a kill
    // cut short, refuses a pair that does not belong together and drops damaged records, each with
    // an event (ModuleDataPair); returns the texts of those events.
    QList<QString> checkSavedData();
    // The close step with "SaveLastReadedModules" 1: rewrites the subscriber data file and the
    // module data file as one pair when at least one module holds complete data; the records of
    // every other module (not reached, or its read cut short) are carried over from the old files.
    // With no such module nothing is touched. False when the pair could not be written (an event
    // says why).
    bool saveModuleData();
    // Whether the module's records are those of a completed read or of the saved files: its image
    // was analysed, and no read is running or ended without completing.
    static bool holdsCompleteData(const TModulesCollectionItem &m);
    // Restores one module and its subscribers from the saved files (only with
    // "SaveLastReadedModules" 1). Succeeds only when both files hold data for the module; otherwise
    // nothing is changed.
    bool restoreModule(int index);
    QString modulesDataPath() const;
    QString subscrDataPath() const;

    // The program is closing: state changes no longer update the terminal panels.
    void setClosing(bool closing) { closing_ = closing; }
    bool closing() const { return closing_; }
    // Stops the two timers of every module (at close).
    void stopTimers();

Q_SIGNALS:
    // A module was added: its node goes under its server's node in the equipment tree.
    void moduleAdded(int index);
    // The module selectors are to be refilled from moduleSelectorNames().
    void moduleSelectorsChanged();
    // The read/write progress text of the status line (empty when nothing runs).
    void statusLineChanged(const QString &text);
    // Every module's node of the equipment tree shows its states and progress anew.
    void moduleNodesRefreshRequested();
    // The module's progress changed by a whole percent: its node shows it anew.
    void moduleProgressChanged(int index);
    // One module's node and the window of unwritten data show the module anew (UpdateModuleData).
    void moduleDataUpdated(int index);
    // A running read or write must end (AbortModuleExchange with this reason and event type).
    void exchangeAbortRequested(int index, const QString &reason, int eventType);
    // A module came into service with nothing read: start its read with this reason.
    void moduleReadRequested(int index, ModuleRegistry::ReadPlan plan, const QString &reason);
    // The state of at least one of the module's machines changed (emitted before the reactions
    // to the change); the new states are in the module record.
    void machineStatesChanged(int index, int oldMain, int oldReserve);
    // A module's data and subscribers were restored from the saved files: the subscriber table,
    // the class-of-service table and the module's branch of the equipment tree show them.
    void moduleDataRestored(int index);
    // Names of the modules with a machine in state 0 or 1 (the link window's cbxModule2).
    void connectedModulesChanged(const QStringList &names);
    // A module's state changed: the terminal panels show every module's states anew.
    void terminalPanelsChanged();
    // The rack picture is to be repainted.
    void rackRepaintRequested();
    // A module alert was raised (its event is written, its melody queued when sounds are on).
    void moduleAlertRaised(int index, const QString &text, int melody);
    // The module's reply timer ran out (the request time-out of the request exchange).
    void replyTimerExpired(int index);
    // The module's polling timer fired (low-priority polling of the task list).
    void pollingTimerExpired(int index);

private:
    void bringDataIn(int index);
    void raiseModuleAlert(int index, const QString &text, int melody);
    void applyTimerInterval(QTimer *timer, int interval, bool run);
    static quint64 pairKey(qint32 serverNr, qint32 moduleNr) { return quint64(quint32(serverNr)) << 32 | quint32(moduleNr); }

    ProgramDir dir_;
    const Settings &settings_;
    EventLog &events_;
    TonePlayer *tones_ = nullptr;
    IniFileCache modules_ini_;
    RackBlocksProvider rack_blocks_;
    DirectoryLookup directory_lookup_;
    bool closing_ = false;

    std::deque<TModulesCollectionItem> modules_;
    std::deque<TSubscrCollectionItem> subscribers_;
    std::vector<int> list_order_;   // positions as last sorted
    // Per module: (line number, position in subscribers_), sorted by line number.
    std::vector<std::vector<std::pair<quint16, int>>> line_index_;
};
