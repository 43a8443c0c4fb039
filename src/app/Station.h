#pragma once

#include "Settings.h"
#include "platform/LanguageFile.h"
#include "platform/ProgramDir.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AccessRights;
class AuditTrail;
class BlackListExchange;
class IsdnExchange;
class IkVkTable;
class HotelSwitch;
class KitTracing;
class TalkCodeTable;
class CharacteristicsExchange;
class CrossJournal;
class DiagResultCodes;
class EquipmentTree;
class EventLog;
class Lbr8Protocol;
class MailNotifier;
class SubscriberMonitoring;
class ModulePolling;
class ModuleRegistry;
class ModuleRequests;
class Mtk2Encoder;
class Mtx32Reader;
class Mtx32Writer;
class OperatorLog;
class ServerLink;
class TransparentClients;
class SubscrNamesTbl;
class TDiagManager;
class TaskList;
class TonePlayer;
class UserAccess;

// The composition root: creates the core objects of the workstation in start-up order, connects
// them and runs the start and close sequences that need no window. The main window and the tests
// build on it; windows only show what it holds.
class Station : public QObject {
    Q_OBJECT
public:
    explicit Station(const ProgramDir &dir, QObject *parent = nullptr);
    ~Station() override;

    // The data module: the event table with today's day file loaded and the subscriber directory.
    void createDataModule();

    enum class StartResult { Ok, IniFileError };
    // Directories and names, zelvar.ini, the language of the registry, the start line, every
    // setting and the empty module registry, in the order of start-up.
    StartResult initialize();

    enum class LinkResult { Ok, NoServers, Interrupted };
    // The server link (after initialize()): reads the servers file and connects the servers so
    // configured. NoServers: the file has no server; the program cannot go on (link().noServersText()).
    // Interrupted: the start interruption check said stop; the program is to close.
    LinkResult createLink();
    // Asked during the long steps of the start (a termination signal that came meanwhile).
    void setStartInterruption(std::function<bool()> check) { start_interrupt_ = std::move(check); }
    ServerLink &link() { return *link_; }
    // The stations connected to the servers through this one.
    TransparentClients &relay() { return *relay_; }
    bool hasLink() const { return bool(link_); }
    // The request exchange of the MTX modules (created with the link).
    ModuleRequests &requests() { return *requests_; }
    // The task list with its running timer, and the polling of the modules' kits (created with
    // the link).
    TaskList &taskList() { return *task_list_; }
    ModulePolling &polling() { return *polling_; }
    // The teleprinter encoder of run-mode commands, one register per module machine (exists once
    // initialize() has succeeded).
    Mtk2Encoder &mtk2() { return *mtk2_; }
    // The equipment tree: a node per server of the link, per module of the registry, and the
    // branches of the modules read (created with the link).
    EquipmentTree &equipment() { return *equipment_; }
    bool hasEquipment() const { return bool(equipment_); }

    // The close sequence (servers, saved module data and re-crossing journal, error list, the
    // directory data of every subscriber record stored into the subscriber directory, which saves
    // DATA/subscr.csv, stop line, module timers), then the closing mark.
    void close();
    // What follows the main window's destruction: termcmd.log trimmed (and the subscriber
    // directory stored when close() did not run).
    void destroy();

    const ProgramDir &dir() const { return dir_; }
    const Settings &settings() const { return settings_; }
    EventLog &events() { return *events_; }
    OperatorLog &opLog() { return *op_log_; }
    // The audit trail DATA/audit.csv: every value written to a module, with the module's answer;
    // the writers of every module family record through it (exists once initialize() has begun).
    AuditTrail &auditTrail() { return *audit_; }
    bool hasAuditTrail() const { return bool(audit_); }
    // The module registry with the subscriber records; exists once initialize() has succeeded.
    ModuleRegistry &modules() { return *modules_; }
    bool hasModules() const { return bool(modules_); }
    // The subscriber directory (exists once the data module is created).
    SubscrNamesTbl &directory() { return *directory_; }
    // The reader of MTX modules of both families (exists once initialize() has succeeded): started
    // by the first "RUN" of a module with nothing read, fed by the module replies of the link.
    Mtx32Reader &mtx32() { return *mtx32_; }
    // The protocol of the LBR8 modules (exists once initialize() has succeeded): reads, writes and
    // aborts, fed by the LBR8 frames of the link and the modules' reply timers.
    Lbr8Protocol &lbr8() { return *lbr8_; }
    // The change encoder of the MTX modules (exists once initialize() has succeeded): writes a
    // module's changes and discards them; its runs end with the reader's.
    Mtx32Writer &mtx32Writer() { return *mtx32_writer_; }
    // The black-list exchanges of the MTX modules (exists once initialize() has succeeded): fed
    // by the reader's black-list replies, sending through the request exchange.
    BlackListExchange &blackList() { return *black_list_; }
    // The ISDN blocks of the MTX modules (exists once initialize() has succeeded): the packet list
    // decoded from the image, reads and writes of a packet's block through the request exchange.
    IsdnExchange &isdn() { return *isdn_; }
    // The IK/VK tables of the MTX modules (exists once initialize() has succeeded): the grid of a
    // module, one value changed, rows re-read, through the request exchange.
    IkVkTable &ikVk() { return *ik_vk_; }
    // Automatic class switching from the status database (created with the link; its timer runs
    // by the settings).
    HotelSwitch &hotel() { return *hotel_; }
    bool hasHotel() const { return bool(hotel_); }
    // The detailed characteristics of MTX128 lines (exists once initialize() has succeeded).
    CharacteristicsExchange &characteristics() { return *characteristics_; }
    // The alarm beeper.
    TonePlayer &tones() { return *tones_; }
    // The alarm mail: the queue (kept in DATA/mailqueue.txt), the mailing timer and mail.ini
    // (exists once initialize() has succeeded).
    MailNotifier &mail() { return *mail_; }
    bool hasMail() const { return bool(mail_); }
    // Subscriber monitoring with the remembered own classes of DATA/shadow.dat (exists once
    // initialize() has succeeded).
    SubscriberMonitoring &monitoring() { return *monitoring_; }
    bool hasMonitoring() const { return bool(monitoring_); }
    // The current user, the right flags and the forced-connection flag; the login check and the
    // password change against zelvar.psw of the station directory.
    AccessRights &rights() { return *rights_; }
    UserAccess &users() { return *users_; }
    // The re-crossing journal (DATA/Cross.dat, loaded by initialize() and saved by close()) with
    // the re-crossings of the number-change dialog that wait for their module to be written.
    CrossJournal &crossJournal() { return *cross_; }
    QString crossJournalPath() const;
    const LanguageFile &language() const { return language_; }
    bool languageMissing() const { return language_missing_; }
    // Reloads the configured language file into the registry (the main window's show does this
    // again, for windows created after start-up). False when the configured file is missing.
    bool reloadLanguage();

    QString opLogPath() const { return op_log_path_; }
    QString diagOrdersPath() const { return diag_path_; }
    QString diagResultsPath() const { return diag_res_path_; }
    // The table that explains diagnostics results (result.csv, loaded by initialize()) and the
    // diagnostics manager (created with the link, today's files loaded; saved by close()).
    const DiagResultCodes &diagResultCodes() const { return *diag_codes_; }
    TDiagManager &diagnostics() { return *diag_; }
    bool hasDiagnostics() const { return bool(diag_); }
    // Saves the orders under today's name and the results of every day since the start in their
    // day's file; a failure is told as an event.
    void saveDiagnostics();
    // The call-state codes of kit tracing (the file named by TalkCodes, loaded by initialize()) and
    // kit tracing itself (created with the link, its poll timer running).
    const TalkCodeTable &talkCodes() const { return *talk_codes_; }
    KitTracing &tracing() { return *tracing_; }
    bool hasTracing() const { return bool(tracing_); }
    bool closing() const { return closing_; }

    // Lines of the error list appended to DATA/errors.log at close.
    void setErrorListProvider(std::function<QStringList()> provider) { error_list_ = std::move(provider); }
    bool appendErrorsLog(const QStringList &lines);

    // Keeps the last 50 lines of DATA/termcmd.log.
    static void trimCommandHistory(const QString &path, int keep = 50);

Q_SIGNALS:
    void closingStarted();

private:
    void storeDirectory();
    void loadDiagnostics();

    ProgramDir dir_;
    Settings settings_;
    LanguageFile language_;
    bool language_missing_ = false;
    std::unique_ptr<EventLog> events_;
    std::unique_ptr<OperatorLog> op_log_;
    std::unique_ptr<AuditTrail> audit_;
    std::unique_ptr<TonePlayer> tones_;
    std::unique_ptr<MailNotifier> mail_;
    std::unique_ptr<SubscrNamesTbl> directory_;
    std::unique_ptr<ModuleRegistry> modules_;
    std::unique_ptr<Mtx32Reader> mtx32_;
    std::unique_ptr<Mtx32Writer> mtx32_writer_;
    std::unique_ptr<BlackListExchange> black_list_;
    std::unique_ptr<IsdnExchange> isdn_;
    std::unique_ptr<IkVkTable> ik_vk_;
    std::unique_ptr<HotelSwitch> hotel_;
    std::unique_ptr<CharacteristicsExchange> characteristics_;
    std::unique_ptr<Lbr8Protocol> lbr8_;
    std::unique_ptr<SubscriberMonitoring> monitoring_;
    // Declared before the link, so that it is destroyed after the link that calls it.
    std::unique_ptr<TransparentClients> relay_;
    std::unique_ptr<ServerLink> link_;
    std::unique_ptr<ModuleRequests> requests_;
    std::unique_ptr<EquipmentTree> equipment_;
    std::unique_ptr<Mtk2Encoder> mtk2_;
    std::unique_ptr<ModulePolling> polling_;
    std::unique_ptr<TaskList> task_list_;
    std::unique_ptr<AccessRights> rights_;
    std::unique_ptr<UserAccess> users_;
    std::unique_ptr<CrossJournal> cross_;
    std::unique_ptr<DiagResultCodes> diag_codes_;
    std::unique_ptr<TDiagManager> diag_;
    std::unique_ptr<TalkCodeTable> talk_codes_;
    std::unique_ptr<KitTracing> tracing_;
    QDate diag_start_day_;
    QString op_log_path_, diag_path_, diag_res_path_;
    std::function<QStringList()> error_list_;
    std::function<bool()> start_interrupt_;
    bool closing_ = false;
    bool closed_ = false;
    bool directory_stored_ = false;
};
