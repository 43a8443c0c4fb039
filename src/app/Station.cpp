#include "Station.h"

#include "AppStrings.h"
#include "ModulePolling.h"
#include "ModuleRegistry.h"
#include "TaskList.h"
#include "TaskStrings.h"
#include "access/AccessRights.h"
#include "access/AccessStrings.h"
#include "access/PasswordFile.h"
#include "access/UserAccess.h"
#include "equipment/DiagResultCodes.h"
#include "equipment/DiagnosticsStrings.h"
#include "equipment/TDiagManager.h"
#include "equipment/KitTracing.h"
#include "equipment/TalkCodeTable.h"
#include "equipment/TracingStrings.h"
#include "equipment/EquipmentTree.h"
#include "equipment/RackFileStrings.h"
#include "equipment/RackPositions.h"
#include "events/AuditTrail.h"
#include "events/EventLog.h"
#include "events/EventsStrings.h"
#include "events/OperatorLog.h"
#include "link/AlertTimer.h"
#include "link/ModuleRequests.h"
#include "link/PacketCodec.h"
#include "link/ServerLink.h"
#include "link/TransparentClients.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/PlatformStrings.h"
#include "platform/QtTranslation.h"
#include "platform/SafeFile.h"
#include "platform/TonePlayer.h"
#include "events/MailNotifier.h"
#include "events/MailStrings.h"
#include "equipment/MonitoringStrings.h"
#include "equipment/SubscriberMonitoring.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/Mtx32Writer.h"
#include "subscribers/BlackListExchange.h"
#include "subscribers/HotelSwitch.h"
#include "subscribers/IkVkTable.h"
#include "isdn/IsdnExchange.h"
#include "subscribers/CharacteristicsExchange.h"
#include "subscribers/CrossJournal.h"
#include "subscribers/DirectoryStrings.h"
#include "subscribers/ServiceNames.h"
#include "subscribers/SubscrNamesTbl.h"
#include "subscribers/SubscribersStrings.h"
#include "terminal/Mtk2Encoder.h"
#include "terminal/TerminalStrings.h"

#include <QFile>
#include <cstdio>
#include <QFileInfo>

Station::Station(const ProgramDir &dir, QObject *parent) : QObject(parent), dir_(dir), tones_(std::make_unique<TonePlayer>())
{
    StringRegistry::instance().registerKeys(app::kAll, std::size(app::kAll));
    StringRegistry::instance().registerKeys(platformText::kAll, std::size(platformText::kAll));
    StringRegistry::instance().registerKeys(events::kAll, std::size(events::kAll));
    ModuleRegistry::registerStrings();
    StringRegistry::instance().registerKeys(tasks::kAll, std::size(tasks::kAll));
    StringRegistry::instance().registerKeys(accessText::kAll, std::size(accessText::kAll));
    StringRegistry::instance().registerKeys(accessText::kRightNames, std::size(accessText::kRightNames));
    StringRegistry::instance().registerKeys(rackfile::kAll, std::size(rackfile::kAll));
    StringRegistry::instance().registerKeys(diagnostics::kOrderStates, std::size(diagnostics::kOrderStates));
    StringRegistry::instance().registerKeys(diagnostics::kAll, std::size(diagnostics::kAll));
    StringRegistry::instance().registerKeys(diagnostics::kTypeNames, std::size(diagnostics::kTypeNames));
    StringRegistry::instance().registerKeys(subscribersText::kAll, std::size(subscribersText::kAll));
    ServiceNames::registerStrings();
    Mtx32Reader::registerStrings();
    StringRegistry::instance().registerKeys(directory::kAll, std::size(directory::kAll));
    EquipmentTree::registerStrings();
    StringRegistry::instance().registerKeys(terminalText::kAll, std::size(terminalText::kAll));
    StringRegistry::instance().registerKeys(mail::kAll, std::size(mail::kAll));
    StringRegistry::instance().registerKeys(monitoring::kAll, std::size(monitoring::kAll));
    // Nobody is logged in and forced connection is off until the login and its dialog say otherwise.
    rights_ = std::make_unique<AccessRights>();
    users_ = std::make_unique<UserAccess>(*rights_, dir_.file(QStringLiteral("zelvar.psw")), PasswordFile::kDefaultMask);
    cross_ = std::make_unique<CrossJournal>();
    diag_codes_ = std::make_unique<DiagResultCodes>();
    tracing::registerStrings();
    talk_codes_ = std::make_unique<TalkCodeTable>();
}

Station::~Station()
{
    // Kit tracing refers to the registry.
    tracing_.reset();
    // Diagnostics refer to the registry.
    diag_.reset();
    // A load of the directory still under way ends first (its end is announced to this station).
    directory_.reset();
    // The event log outlives the registry that resolves its module events.
    if (events_)
        events_->setModuleResolver({});
    // The readers, the writer and the black list refer to the registry.
    hotel_.reset();
    ik_vk_.reset();
    black_list_.reset();
    isdn_.reset();
    characteristics_.reset();
    lbr8_.reset();
    mtx32_writer_.reset();
    mtx32_.reset();
}

void Station::createDataModule()
{
    events_ = std::make_unique<EventLog>(dir_);
    // The directory is saved under the canonical DATA/ (a variant of another letter case is renamed
    // to it further on); at this point it may still be found under that variant. A large directory
    // takes a moment to read: that happens beside the start, and the first lookup waits for it.
    directory_ = std::make_unique<SubscrNamesTbl>(events_.get());
    directory_->openInBackground(dir_.root() + QLatin1String("DATA/subscr.csv"), dir_.file(QStringLiteral("DATA/subscr.csv")),
                                 [this] {
                                     QMetaObject::invokeMethod(this, [this] { directory_->finishLoading(); },
                                                               Qt::QueuedConnection);
                                 });
    // Today's file, in the LOG directory as it may still be spelled before the renaming.
    const QString today = dir_.file(QStringLiteral("LOG/") + Clock::dailyStamp() + QStringLiteral(".log"));
    if (QFileInfo::exists(today))
        events_->loadDayFile(today);
}

Station::StartResult Station::initialize()
{
    if (!events_)
        createDataModule();

    const QStringList renamed = dir_.ensureDirectories();
    QFile::remove(dir_.root() + QLatin1String("DATA/lancomm.log"));
    QFile::remove(dir_.root() + QLatin1String("DATA/zelvar.log"));

    const QString stamp = Clock::dailyStamp();
    op_log_path_ = dir_.root() + QLatin1String("LOG/OpLog") + stamp + QLatin1String(".opl");
    diag_res_path_ = dir_.root() + QLatin1String("DIAG/DiagRes") + stamp + QLatin1String(".xml");
    diag_path_ = dir_.root() + QLatin1String("DIAG/Diag") + stamp + QLatin1String(".xml");
    op_log_ = std::make_unique<OperatorLog>(op_log_path_, events_.get());
    // The audit trail names the user logged in when a value reaches a module.
    audit_ = std::make_unique<AuditTrail>(dir_.root() + QLatin1String("DATA/audit.csv"), events_.get());
    audit_->setUserProvider([this] { return rights_->currentUser(); });

    QString error;
    const IniFile ini = IniFile::load(dir_.file(QStringLiteral("zelvar.ini")), &error);
    if (!error.isEmpty())
        return StartResult::IniFileError;
    // The language and the start line come before the other settings are taken: a setting that
    // holds no number ends the start after the start line, and the start line itself is written
    // with the debug log level of before the settings.
    const auto settings = Settings::read(ini);
    settings_.localization = settings ? settings->localization
                                      : ini.readString(QStringLiteral("Options"), QStringLiteral("Localization"));
    reloadLanguage();
    events_->AddEvent(1, 0, -1, -1, S(app::kProgramStarted));
    if (!settings)
        return StartResult::IniFileError;
    settings_ = *settings;
    users_->setMask(quint8(settings_.loginMask));
    events_->setDebugLogLevel(settings_.debugLogLevel);
    for (const QString &r : renamed)
        events_->AddEvent(1, 1, -1, -1, S(app::kDirectoryRenamed).arg(r));
    for (const auto &n : settings_.subTransSkipped)
        events_->AddEvent(1, 2, -1, -1, S(app::kSubTransBadSlot).arg(n.key, n.value));
    for (const auto &r : settings_.replaced)
        events_->AddEvent(1, 2, -1, -1, S(app::kSettingReplaced).arg(r.key, r.value).arg(r.defaultValue));
    events_->setMaxRows(settings_.eventTableMax);

    // The result-code table of diagnostics: its absence is told once; diagnostics then run
    // without result texts.
    const QString resultCodes = dir_.file(settings_.diagResultsCode);
    switch (diag_codes_->load(resultCodes)) {
    case DiagResultCodes::LoadResult::Loaded:
        if (diag_codes_->skippedLines() > 0)
            events_->AddEvent(1, 2, -1, -1, S(diagnostics::kCodesSkippedLines).arg(resultCodes).arg(diag_codes_->skippedLines()));
        break;
    case DiagResultCodes::LoadResult::Missing:
        events_->AddEvent(1, 2, -1, -1, S(app::kFileNotFound) + QLatin1String(" \"") + settings_.diagResultsCode + u'"');
        break;
    case DiagResultCodes::LoadResult::Unreadable:
        events_->AddEvent(1, 2, -1, -1, S(app::kFileNotFound) + QLatin1String(" \"") + resultCodes + u'"');
        break;
    case DiagResultCodes::LoadResult::MissingColumns:
        events_->AddEvent(1, 2, -1, -1, S(diagnostics::kCodesMissingColumns).arg(resultCodes, diag_codes_->missingColumns().join(QLatin1String(", "))));
        break;
    }

    // The call-state codes of kit tracing, when the file exists; a state they lack shows "???".
    const QString talkCodes = dir_.file(settings_.talkCodes);
    switch (talk_codes_->load(talkCodes)) {
    case TalkCodeTable::LoadResult::Loaded:
    case TalkCodeTable::LoadResult::Missing:
        break;
    case TalkCodeTable::LoadResult::Unreadable:
        events_->AddEvent(1, 2, -1, -1, S(tracing::kTalkCodesUnreadable).arg(talkCodes));
        break;
    case TalkCodeTable::LoadResult::MissingColumns:
        events_->AddEvent(1, 2, -1, -1, S(tracing::kTalkCodesMissingColumns).arg(talkCodes, QStringLiteral("Index, Code")));
        break;
    }
    // The alarm mail: mail.ini, the texts a previous run left unsent, and the mailing timer when
    // notification is on.
    mail_ = std::make_unique<MailNotifier>(*events_, dir_.file(QStringLiteral("mail.ini")), dir_.file(QStringLiteral("zelvar.ini")),
                                           dir_.root() + QLatin1String("DATA/mailqueue.txt"));
    mail_->load();
    mail_->setEnabled(settings_.onAlertMailNotification == 1);

    // The empty list of modules and subscriber records; module events name their module through it.
    modules_ = std::make_unique<ModuleRegistry>(dir_, settings_, *events_, tones_.get());
    events_->setModuleResolver([this](int index, int *server, int *module) {
        if (!modules_ || !modules_->isValidIndex(index))
            return false;
        *server = modules_->GetModuleServerNr(index);
        *module = modules_->GetModuleSubModuleNr(index);
        return true;
    });
    // Every new subscriber record takes its names from the subscriber directory.
    modules_->setDirectoryLookup([this](TSubscrCollectionItem &record, int serverNr, int moduleNr) {
        directory_->LookupSubscriberDirectory(record, serverNr, moduleNr);
    });
    // The saved module data, before any module can be restored from it.
    modules_->checkSavedData();

    // The readers: the first "RUN" of an MTX module with nothing read (and nothing restored from
    // the saved files), or the first link of an LBR8 module, starts its read by the plan of its
    // family; a lost module ends its exchange.
    mtx32_ = std::make_unique<Mtx32Reader>(*modules_, *events_, settings_);
    // Subscriber monitoring takes the call reports and keeps the own classes of the monitored.
    monitoring_ = std::make_unique<SubscriberMonitoring>(*modules_, *mtx32_, *events_, settings_.shadow,
                                                         dir_.root() + QLatin1String("DATA/shadow.dat"));
    monitoring_->load();
    if (settings_.enableShadow == 1)
        monitoring_->checkMonitoringClass();
    lbr8_ = std::make_unique<Lbr8Protocol>(*modules_, *events_);
    lbr8_->setOperatorLog(op_log_.get());
    connect(modules_.get(), &ModuleRegistry::moduleReadRequested, this,
            [this](int index, ModuleRegistry::ReadPlan plan, const QString &reason) {
                if (plan == ModuleRegistry::ReadPlan::Lbr8)
                    lbr8_->StartLbr8Read(index, reason);
                else
                    mtx32_->StartModuleRead(index, reason);
            });
    connect(modules_.get(), &ModuleRegistry::exchangeAbortRequested, this,
            [this](int index, const QString &reason, int eventType) {
                // The MTX modules of both plans end their exchange the same way.
                if (modules_->module(index).family == 2)
                    mtx32_->AbortModuleExchange(index, reason, eventType);
                else
                    lbr8_->AbortLbr8Exchange(index, reason, eventType);
            });

    // Where a module's data come from: the saved files until the exchange has been read.
    connect(modules_.get(), &ModuleRegistry::moduleDataRestored, this, [this](int index) {
        modules_->module(index).restoredFromFile = true;
        modules_->UpdateModuleData(index);
    });
    connect(mtx32_.get(), &Mtx32Reader::memoryImageLoaded, this, [this](int index) {
        TModulesCollectionItem &m = modules_->module(index);
        m.restoredFromFile = false;
        m.lastExchangeRead = Clock::now();
    });

    // The change encoder follows its runs through the reader, which decodes their replies.
    mtx32_writer_ = std::make_unique<Mtx32Writer>(*modules_, *events_, op_log_.get());
    mtx32_writer_->setAuditTrail(audit_.get());
    connect(mtx32_.get(), &Mtx32Reader::dataRequestAnswered, mtx32_writer_.get(), &Mtx32Writer::dataRequestAnswered);
    connect(mtx32_.get(), &Mtx32Reader::runEnded, mtx32_writer_.get(), &Mtx32Writer::runEnded);
    // Re-crossings are committed to the journal once they reached the module, and dropped with
    // the changes they belong to.
    connect(mtx32_writer_.get(), &Mtx32Writer::pendingCrossesCommitRequested, this,
            [this](int index) { cross_->WriteCross(modules_->moduleName(index)); });
    connect(mtx32_writer_.get(), &Mtx32Writer::pendingCrossesDiscardRequested, this,
            [this](int index) { cross_->discardPending(modules_->moduleName(index)); });
    // A full read replaces the records the pending re-crossings were made on.
    connect(mtx32_.get(), &Mtx32Reader::fullReadStarted, this,
            [this](int index) { cross_->discardPending(modules_->moduleName(index)); });
    // An LBR8 module's re-crossings are done once its data reached ROM.
    connect(lbr8_.get(), &Lbr8Protocol::pendingCrossesCommitRequested, this,
            [this](int index) { cross_->WriteCross(modules_->moduleName(index)); });
    connect(lbr8_.get(), &Lbr8Protocol::fullReadStarted, this,
            [this](int index) { cross_->discardPending(modules_->moduleName(index)); });

    // The black list reads and writes through the reader's queues and takes its replies; a run
    // that is aborted or taken over by a full read ends its exchange.
    black_list_ = std::make_unique<BlackListExchange>(*modules_, op_log_.get(), settings_);
    black_list_->setAuditTrail(audit_.get());
    lbr8_->setAuditTrail(audit_.get());
    connect(mtx32_.get(), &Mtx32Reader::blackListReplyReceived, black_list_.get(), &BlackListExchange::replyReceived);
    connect(mtx32_.get(), &Mtx32Reader::runEnded, black_list_.get(), &BlackListExchange::runEnded);
    connect(mtx32_.get(), &Mtx32Reader::fullReadStarted, black_list_.get(), &BlackListExchange::fullReadStarted);
    // The ISDN blocks: the packet list when the image is analysed, the replies of their reads and
    // writes, and the end of a run that was aborted.
    isdn_ = std::make_unique<IsdnExchange>(*modules_, *events_, settings_);
    connect(mtx32_.get(), &Mtx32Reader::isdnAreaRead, isdn_.get(), &IsdnExchange::decodeArea);
    connect(mtx32_.get(), &Mtx32Reader::isdnReplyReceived, isdn_.get(), &IsdnExchange::replyReceived);
    connect(mtx32_.get(), &Mtx32Reader::runEnded, isdn_.get(), &IsdnExchange::runEnded);
    connect(mtx32_.get(), &Mtx32Reader::fullReadStarted, isdn_.get(), &IsdnExchange::fullReadStarted);
    // The IK/VK tables: one value changed or rows re-read through the reader's queues.
    ik_vk_ = std::make_unique<IkVkTable>(*modules_, op_log_.get());
    // The detailed characteristics of MTX128 lines.
    characteristics_ = std::make_unique<CharacteristicsExchange>(*modules_, *events_, settings_);
    connect(mtx32_.get(), &Mtx32Reader::characteristicsReceived, characteristics_.get(), &CharacteristicsExchange::replyReceived);
    connect(mtx32_.get(), &Mtx32Reader::characteristicsWriteReplied, characteristics_.get(), &CharacteristicsExchange::writeReplied);

    // The re-crossing journal of earlier runs.
    QString journalError;
    switch (cross_->load(crossJournalPath(), &journalError)) {
    case CrossJournal::LoadResult::Unreadable:
        events_->AddEvent(1, 3, -1, -1, S(subscribersText::kCrossJournalUnreadable).arg(crossJournalPath(), journalError));
        break;
    case CrossJournal::LoadResult::NotRead:
        events_->AddEvent(1, 3, -1, -1, S(subscribersText::kCrossJournalNotRead).arg(crossJournalPath(), journalError));
        break;
    case CrossJournal::LoadResult::Loaded:
    case CrossJournal::LoadResult::Missing:
        break;
    }

    // A machine whose state changes may have restarted: its teleprinter register is forgotten.
    mtk2_ = std::make_unique<Mtk2Encoder>();
    connect(modules_.get(), &ModuleRegistry::machineStatesChanged, this, [this](int index, int oldMain, int oldReserve) {
        const TModulesCollectionItem &m = modules_->module(index);
        if (m.mainState != oldMain)
            mtk2_->resetRegister({m.serverNr, m.moduleNr, Mtk2Encoder::kMainSide});
        if (m.reserveState != oldReserve)
            mtk2_->resetRegister({m.serverNr, m.moduleNr, Mtk2Encoder::kReserveSide});
    });
    return StartResult::Ok;
}

QString Station::crossJournalPath() const { return dir_.root() + QLatin1String("DATA/Cross.dat"); }

bool Station::reloadLanguage()
{
    language_missing_ = false;
    // Qt's standard dialogs speak the language of the program: Russian unless a language file says
    // otherwise.
    if (settings_.localization.isEmpty()) {
        QtTranslation::use(QStringLiteral("ru"));
        return true;
    }
    // The station's own language file, else the one installed with the program.
    const QString path = dir_.sharedFile(settings_.localization);
    if (!QFileInfo::exists(path)) {
        language_missing_ = true;
        QtTranslation::use(QStringLiteral("ru"));
        return false;
    }
    language_ = LanguageFile::load(path);
    language_.applyToRegistry();
    QtTranslation::use(language_.languageCode());
    return true;
}

bool Station::appendErrorsLog(const QStringList &lines)
{
    if (lines.isEmpty())
        return true;
    const QString path = dir_.root() + QLatin1String("DATA/errors.log");
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += CodePage::toCp1251(l) + "\r\n";
    if (SafeFile::append(path, bytes))
        return true;
    events_->AddEvent(1, 3, -1, -1, S(app::kErrorsLogFailed).arg(path));
    return false;
}

Station::LinkResult Station::createLink()
{
    link_ = std::make_unique<ServerLink>(*events_, settings_, dir_);
    link_->setRegistry(modules_.get());
    relay_ = std::make_unique<TransparentClients>(*link_, *events_);
    link_->setTransparentRelay(relay_.get());
    requests_ = std::make_unique<ModuleRequests>(*modules_, *link_, *events_);
    // The alert timer sounds the beeper's melody on every tick.
    connect(&link_->alert(), &AlertTimer::melodyRequested, tones_.get(), &TonePlayer::playPreset);
    // Alarm lines and the loss of all machines of a module are mailed.
    connect(link_.get(), &ServerLink::mailQueued, mail_.get(), &MailNotifier::AddMsg);
    // Taking a busy server over follows the forced-connection flag of the user's rights.
    link_->setForcedConnection(rights_->forcedConnection());
    connect(rights_.get(), &AccessRights::forcedConnectionChanged, link_.get(), &ServerLink::setForcedConnection);
    // The alarm lines of the run go to DATA/errors.log: those that leave the capped list as they go,
    // the rest at close.
    link_->errorList().setMaxLines(settings_.errorListMax);
    link_->errorList().setSpill([this](const QStringList &lines) { appendErrorsLog(lines); });
    error_list_ = [this] { return link_->errorList().takeAll(); };

    // The MTX32 reader sends through the request exchange and takes the answer frames of its
    // modules; the exchange ends a run whose request found no answer.
    mtx32_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    mtx32_->setSkippedReporter([this](int index) { return requests_->reportSkipped(index); });
    mtx32_writer_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    // The writers name the server in the operator log and the audit trail.
    const auto serverName = [this](int serverNr) {
        return serverNr >= 0 && serverNr < link_->serverCount() ? link_->server(serverNr).name : QString::number(serverNr);
    };
    mtx32_writer_->setServerNameLookup(serverName);
    connect(mtx32_writer_.get(), &Mtx32Writer::messageLine, link_.get(), &ServerLink::memo1Line);
    black_list_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    black_list_->setServerNameLookup(serverName);
    lbr8_->setServerNameLookup(serverName);
    connect(requests_.get(), &ModuleRequests::queueEmptiedBySkip, black_list_.get(), &BlackListExchange::queueEmptiedBySkip);
    isdn_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    connect(requests_.get(), &ModuleRequests::queueEmptiedBySkip, isdn_.get(), &IsdnExchange::queueEmptiedBySkip);
    ik_vk_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    ik_vk_->setServerNameLookup(serverName);
    // Automatic class switching writes classes through the reader's queues and records a status
    // once the module's answer shows the class taken; its timer runs from here by the settings.
    hotel_ = std::make_unique<HotelSwitch>(*modules_, *events_, settings_);
    hotel_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    connect(mtx32_.get(), &Mtx32Reader::dataRequestAnswered, hotel_.get(), &HotelSwitch::dataRequestAnswered);
    connect(mtx32_.get(), &Mtx32Reader::runEnded, hotel_.get(), &HotelSwitch::runEnded);
    connect(mtx32_.get(), &Mtx32Reader::fullReadStarted, hotel_.get(), &HotelSwitch::fullReadStarted);
    characteristics_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    // Every MTX module's replies go to the MTX reader, which decodes them by the module's family;
    // LBR8 frames go to their own protocol, which also takes the modules' reply time-outs.
    connect(link_.get(), &ServerLink::moduleReplyReceived, this,
            [this](int index, ServerLink::ReplyDecoder decoder, const QByteArray &reply) {
                if (decoder == ServerLink::ReplyDecoder::Lbr8)
                    lbr8_->DispatchLbr8Reply(reply, index);
                else
                    mtx32_->DispatchModuleReply(reply, index);
            });
    lbr8_->setFrameSender([this](int index, const QByteArray &frame) {
        const TModulesCollectionItem &m = modules_->module(index);
        if (!link_->dropOutPackets())
            link_->SendCmdPacket(m.serverNr, lnk::Cmd::ToModule, 0, frame, quint8(lnk::kAddressLbr8 + (m.moduleNr & 0x3F)),
                                 lnk::kKindModuleFrame, 0);
    });
    connect(requests_.get(), &ModuleRequests::lbr8AckTimedOut, lbr8_.get(), &Lbr8Protocol::ackTimedOut);
    connect(requests_.get(), &ModuleRequests::lbr8ReplyTimedOut, lbr8_.get(), &Lbr8Protocol::replyTimedOut);
    connect(requests_.get(), &ModuleRequests::exchangeAbortRequested, this,
            [this](int index, const QString &reason, int eventType) {
                if (mtx32_ && modules_->module(index).family == 2)
                    mtx32_->AbortModuleExchange(index, reason, eventType);
            });
    connect(requests_.get(), &ModuleRequests::queueEmptiedBySkip, this, [this](int index) {
        if (mtx32_ && modules_->module(index).family == 2)
            mtx32_->finishSkippedRun(index);
    });
    // A module added to the registry polls the LBR boards that its server's racks show for it.
    modules_->setRackBlocksProvider([this](int serverNr) {
        return serverNr >= 0 && serverNr < link_->serverCount() ? rackPositionBlocks(link_->rack(serverNr))
                                                                : std::vector<ModuleRegistry::RackBlock>{};
    });
    // The polling of the modules' kits and the task list, which sends at set times.
    polling_ = std::make_unique<ModulePolling>(*modules_, *link_, *requests_);
    task_list_ = std::make_unique<TaskList>(dir_, *modules_, *events_, *mtk2_, link_.get());
    task_list_->start();
    equipment_ = std::make_unique<EquipmentTree>(*modules_);
    // An edit or the end of a write shows the module's data state in its node.
    connect(modules_.get(), &ModuleRegistry::moduleDataUpdated, equipment_.get(), &EquipmentTree::UpdateModuleData);
    link_->setLoadInterruption(start_interrupt_);
    switch (link_->load()) {
    case ServerLink::LoadResult::Ok:
        break;
    case ServerLink::LoadResult::NoServers:
        return LinkResult::NoServers;
    case ServerLink::LoadResult::Interrupted:
        return LinkResult::Interrupted;
    }
    // The diagnostics manager sends its commands without reply bookkeeping and takes the result
    // frames of the MTX reader; today's orders and results come back.
    diag_ = std::make_unique<TDiagManager>(*modules_, events_.get());
    diag_->setSender([this](int index, const QByteArray &command) { requests_->SendModuleFrame(index, command, false); });
    connect(mtx32_.get(), &Mtx32Reader::diagnosticsResultReceived, diag_.get(),
            [this](int index, int view, int task, int packet, int line, int error, int step, int range, int value, int diagType) {
                TDiagEntry e;
                e.DiagView = quint8(view);
                e.TaskCode = quint8(task);
                e.PacketNr = quint8(packet);
                e.LNAinCas = qint16(line);
                e.ErrorCode = quint8(error);
                e.Step = quint8(step);
                e.Range = quint8(range);
                e.Value = quint8(value);
                const TModulesCollectionItem &m = modules_->module(index);
                diag_->ProcessResult(e, diagType, m.serverNr, m.moduleNr);
            });
    loadDiagnostics();
    // The servers' nodes come with the servers read, before any module can be reported.
    equipment_->attachLink(*link_);
    // A module read shows its equipment in the tree; its board reports light the rack's lamps.
    connect(mtx32_.get(), &Mtx32Reader::moduleBranchRebuildRequested, equipment_.get(), &EquipmentTree::RebuildModuleBranch);
    connect(lbr8_.get(), &Lbr8Protocol::moduleBranchRebuildRequested, equipment_.get(), &EquipmentTree::RebuildModuleBranch);
    connect(mtx32_.get(), &Mtx32Reader::boardStateReported, equipment_.get(), &EquipmentTree::setBoardState);
    // Kit tracing polls through the request exchange and takes the statistics samples of the MTX
    // reader; a statistics request given up marks its kit.
    tracing_ = std::make_unique<KitTracing>(*modules_, settings_, *talk_codes_, events_.get());
    tracing_->setRequestSender([this](int index, const QByteArray &request) { requests_->SendModuleRequest(index, request); });
    tracing_->setServerConnected([this](int serverNr) {
        return serverNr >= 0 && serverNr < link_->serverCount() && link_->server(serverNr).state == SrvState::Connected;
    });
    connect(mtx32_.get(), &Mtx32Reader::statisticsSampleReceived, tracing_.get(), &KitTracing::sampleReceived);
    connect(mtx32_.get(), &Mtx32Reader::subscribersChanged, tracing_.get(), &KitTracing::subscribersChanged);
    connect(requests_.get(), &ModuleRequests::exchangeAbortRequested, tracing_.get(),
            [this](int index) { tracing_->requestGivenUp(index); });
    tracing_->startTimer(settings_.stativRePaint);
    return LinkResult::Ok;
}

void Station::close()
{
    if (closed_)
        return;
    closed_ = true;
    Q_EMIT closingStarted();
    // No switching pass starts while the servers are let go.
    if (hotel_)
        hotel_->Hotel1Timer1().stop();
    // Every step runs even when an earlier one fails: a close must always complete. The servers
    // are let go before the stations connected through this one are ended, so that a station
    // turning to its server finds it free.
    if (link_)
        link_->DisconnectFromServers();
    if (relay_)
        relay_->EndAll();
    // Then the module data read in this run is saved.
    if (modules_ && settings_.saveLastReadedModules == 1)
        modules_->saveModuleData();
    // The re-crossing journal: the previous file becomes the backup; a file that could not be read
    // at start is left as it is.
    if (modules_) {
        QString error, keptAs;
        if (!cross_->save(crossJournalPath(), &error, &keptAs))
            events_->AddEvent(1, 3, -1, -1, S(subscribersText::kCrossJournalNotSaved).arg(crossJournalPath(), error));
        if (!keptAs.isEmpty())
            events_->AddEvent(1, 2, -1, -1, S(subscribersText::kCrossJournalKeptAside).arg(crossJournalPath(), keptAs));
    }
    saveDiagnostics();
    if (error_list_)
        appendErrorsLog(error_list_());
    // The subscriber directory is saved before the stop line, so that a failure to save it is told
    // in this run's events and not after their end.
    storeDirectory();
    events_->AddEvent(1, 0, -1, -1, S(app::kProgramClosed));
    if (modules_)
        modules_->stopTimers();
    if (task_list_)
        task_list_->stop();
    if (tracing_)
        tracing_->timer()->stop();
    // A batch still on its way is ended; its texts stay in the queue file for the next start.
    if (mail_) {
        mail_->setEnabled(false);
        mail_->closeDown();
    }
    closing_ = true;
    if (modules_)
        modules_->setClosing(true);
}

void Station::storeDirectory()
{
    if (directory_ && modules_ && !directory_stored_) {
        directory_stored_ = true;
        directory_->StoreSubscriberDirectory(*modules_);
    }
}

void Station::destroy()
{
    storeDirectory();
    trimCommandHistory(dir_.root() + QLatin1String("DATA/termcmd.log"));
}

void Station::trimCommandHistory(const QString &path, int keep)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() <= keep)
        return;
    QByteArray kept;
    for (qsizetype i = lines.size() - keep; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        kept += l + "\r\n";
    }
    // Written beside it as ~termcmd.log, which then replaces the history in one rename.
    const QString tmp = QFileInfo(path).absolutePath() + QLatin1String("/~termcmd.log");
    if (SafeFile::write(tmp, kept))
        std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData());
}

void Station::loadDiagnostics()
{
    diag_start_day_ = Clock::now().date();
    // A damaged file is kept aside under another name, so that the save at close does not
    // overwrite what could still be recovered from it.
    const auto load = [this](const QString &path, auto loader) {
        QString error;
        if (loader(path, &error) != TDiagManager::LoadResult::Damaged)
            return;
        const QString keptAs = SafeFile::keepAside(path, Clock::now());
        events_->AddEvent(1, 2, -1, -1, S(diagnostics::kDailyFileDamaged).arg(path, error, keptAs));
    };
    load(diag_path_, [this](const QString &p, QString *e) { return diag_->LoadOrders(p, e); });
    load(diag_res_path_, [this](const QString &p, QString *e) { return diag_->LoadResults(p, e); });
}

void Station::saveDiagnostics()
{
    if (!diag_)
        return;
    QString error;
    const QDate today = Clock::now().date();
    const QString orders = dir_.root() + QLatin1String("DIAG/Diag") + Clock::dailyStamp(today) + QLatin1String(".xml");
    if (!diag_->SaveOrders(orders, &error))
        events_->AddEvent(1, 3, -1, -1, S(diagnostics::kDailyFileNotSaved).arg(orders, error));
    // A run past midnight writes each day's results into that day's file.
    for (QDate day = diag_start_day_; day.isValid() && day <= today; day = day.addDays(1)) {
        if (day != diag_start_day_ && diag_->resultCountOn(day) == 0)
            continue;
        const QString path = dir_.root() + QLatin1String("DIAG/DiagRes") + Clock::dailyStamp(day) + QLatin1String(".xml");
        if (!diag_->SaveResults(path, day, &error))
            events_->AddEvent(1, 3, -1, -1, S(diagnostics::kDailyFileNotSaved).arg(path, error));
    }
}
