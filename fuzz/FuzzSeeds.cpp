// FuzzSeeds SOURCE OUT: writes the generated seeds of the fuzz targets into OUT/<Target>/. The
// demo exchange (SOURCE/demo/exchange.json) is played by the simulator's module models: every
// MTX32 module of it is read in full by the program's reader, once as described and once cut to a
// few lines, which gives the answer frames (Mtx32Reply), the datagrams that carry them with the
// status reports, echoes and text lines of its servers (Datagram), and the modules.dat and
// subscr.dat the close saves from them (ModulesDat, SubscrDat). Its MTX128 modules are read cut
// short the same way (Mtx128Reply), and its LBR8 modules are read, and once also written to ROM
// after an edit, by the program's LBR8 protocol (Lbr8Frame). A task file and a day file are
// written by the program's own rules (TaskFile, EventDayFile), and two hand-over records of a second
// start (CopyData).

#include "FuzzSupport.h"

#include "ExchangeDescription.h"
#include "SimModule.h"
#include "SimPacket.h"
#include "app/ModuleDataFiles.h"
#include "app/ModuleRegistry.h"
#include "app/Settings.h"
#include "events/EventLog.h"
#include "link/ModuleFrameCodec.h"
#include "link/PacketCodec.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/SingleInstance.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/Mtx32Reader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <cstdio>

namespace {

QString out_dir;
int written = 0;

void seed(const QString &target, const QByteArray &bytes)
{
    const QString dir = out_dir + u'/' + target;
    QDir().mkpath(dir);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile f(dir + u'/' + name);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        ++written;
}

QByteArray lengthPrefixed(const QList<QByteArray> &messages)
{
    QByteArray out;
    for (const QByteArray &m : messages) {
        out += char(quint8(qMin<qsizetype>(m.size(), 255)));
        out += m.first(qMin<qsizetype>(m.size(), 255));
    }
    return out;
}

// Terminal text as the servers send it: code page 866 (the basic Cyrillic letters are enough here).
QByteArray cp866(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'А' && u <= u'п')
            out += char(0x80 + (u - u'А'));
        else if (u >= u'р' && u <= u'я')
            out += char(0xE0 + (u - u'р'));
        else
            out += char(u < 128 ? u : '?');
    }
    return out;
}

QByteArray commandDatagram(quint16 code, quint8 kind, quint8 address, const QByteArray &data)
{
    sim::CommandPacket p;
    p.termId = 1;
    p.code = code;
    p.kind = kind;
    p.address = address;
    p.data = data;
    return p.encode();
}

// One full read of a simulated MTX32 module by the program's reader, in a station of its own;
// the answer frames (after their start byte) in order. The station keeps the module's data.
QList<QByteArray> readModule(ModuleRegistry &registry, Mtx32Reader &reader, sim::SimModule &module, int serverNr,
                             QList<QByteArray> *datagrams)
{
    QList<QByteArray> pending;
    QList<QByteArray> frames;
    reader.setRequestSender([&](int index, const QByteArray &request) {
        TModulesCollectionItem &m = registry.module(index);
        m.currentRequest = request;
        m.awaitingReply = true;
        pending.append(request);
    });
    const int index = registry.AddModule(serverNr, module.number(), 2);
    registry.module(index).MTX128 = module.description().model == QLatin1String("mtx128");
    registry.SetModuleState(index, 0, 0);
    reader.StartModuleRead(index, QStringLiteral("seeds"));
    while (!pending.isEmpty() && frames.size() < 5000) {
        const QByteArray request = pending.takeFirst();
        for (const QByteArray &frame : module.handleFrame(lnk::mtxFrame(request))) {
            frames.append(frame.mid(1));
            const QByteArray datagram = commandDatagram(lnk::Cmd::FromModule, lnk::kKindModuleFrame, module.frameAddress(), frame);
            if (datagrams->size() < 64)
                datagrams->append(datagram);
            QByteArray reply;
            if (lnk::replyBuffer(datagram, &reply))
                reader.DispatchModuleReply(reply, index);
        }
    }
    return frames;
}

// One read of a simulated LBR8 module by the program's LBR8 protocol, in a station configured as the
// target's (and the demo's) module 4; with `write`, every line's CLI category is then changed and
// written to ROM, as the target does. The frames the module answers with, in order.
QList<QByteArray> readLbr8(const fuzz::ScratchStation &station, sim::SimModule &module, bool write)
{
    station.write(QStringLiteral("modules.ini"), "[0:4]\r\nName=LBR8 fuzz\r\nBaseAddr=1000\r\nHndCount=2\r\nNumValency=5\r\n");
    EventLog events(station.dir());
    Settings settings;
    ModuleRegistry registry(station.dir(), settings, events, nullptr);
    Lbr8Protocol lbr8(registry, events);
    QList<QByteArray> pending;
    QList<QByteArray> frames;
    lbr8.setFrameSender([&pending](int, const QByteArray &frame) { pending.append(frame); });
    const int index = registry.AddModule(0, 4, 4);
    registry.SetModuleState(index, 1, 6);
    lbr8.StartLbr8Read(index, QStringLiteral("seeds"));
    bool writeStarted = false;
    while (!pending.isEmpty() && frames.size() < 5000) {
        const QByteArray request = pending.takeFirst();
        for (const QByteArray &frame : module.handleFrame(request)) {
            frames.append(frame);
            QByteArray reply;
            if (lnk::replyBuffer(commandDatagram(lnk::Cmd::FromModule, lnk::kKindModuleFrame,
                                                 quint8(lnk::kAddressLbr8 + 4), frame),
                                 &reply))
                lbr8.DispatchLbr8Reply(reply, index);
        }
        TModulesCollectionItem &m = registry.module(index);
        if (write && !writeStarted && m.operationState == 1 && m.imageAnalysed) {
            for (int i = 0; i < registry.subscriberCount(); ++i) {
                TSubscrCollectionItem &s = registry.subscriber(i);
                if (s.moduleIndex == index && s.equipped)
                    s.cliCategory = quint8((s.cliCategory + 1) % 10);
            }
            lbr8.UpdateLbr8Image(index);
            writeStarted = lbr8.WriteLbr8ToRom(index);
        }
    }
    station.remove(QStringLiteral("modules.ini"));
    return frames;
}

void exchangeSeeds(const sim::ExchangeDescription &exchange)
{
    QList<QByteArray> datagrams;
    for (int s = 0; s < exchange.servers.size(); ++s) {
        const sim::ServerDescription &server = exchange.servers[s];
        // The server's answers on the system socket: the open reply, the echo, a busy answer.
        sim::SystemPacket open;
        open.termId = server.termId;
        open.code = lnk::Sys::Open;
        open.port = 40000 + s;
        open.timeStamp = 1741356309;
        datagrams << open.encode();
        sim::SystemPacket echo = open;
        echo.code = lnk::Sys::EchoReply;
        echo.port = 0;
        echo.data = lnk::systemEchoText(s) + '\0';
        datagrams << echo.encode();
        sim::SystemPacket busy = open;
        busy.status = lnk::Sys::StatusBusy;
        busy.field12 = 0x7F000001;
        datagrams << busy.encode();
        // The command socket: echoes, the status report of its modules, text lines.
        datagrams << commandDatagram(lnk::Cmd::EchoReply, 0, lnk::kAddressNone, lnk::commandEchoText(s) + '\0');
        datagrams << commandDatagram(lnk::Cmd::EchoRequest, 0, lnk::kAddressNone, lnk::routineEchoText(s) + '\0');
        QByteArray report;
        for (const sim::ModuleDescription &m : server.modules)
            report.append(char(m.number)).append(char(m.kind)).append(char(m.main)).append(char(m.reserve));
        datagrams << commandDatagram(lnk::Cmd::Configuration, 0, lnk::kAddressNone, report);
        datagrams << commandDatagram(lnk::Cmd::StatusReport, 0, lnk::kAddressNone, report.first(qMin<qsizetype>(report.size(), 8)));
        for (const sim::ModuleDescription &m : server.modules) {
            datagrams << commandDatagram(lnk::Cmd::FromModule, 0x01, quint8(m.number), cp866(QStringLiteral("АВАРИЯ: нет связи с модулем !!")) + '\0');
            datagrams << commandDatagram(lnk::Cmd::FromModule, 0x00, quint8(0xC0 + m.number), cp866(QStringLiteral("stat: RUN 12:05")) + '\0');
            break;
        }
    }

    // Every MTX32 module of the exchange: read cut short with and without the ISDN area into
    // registries of their own, read in full into the one registry whose data the close saves.
    fuzz::ScratchStation station;
    EventLog events(station.dir());
    Settings saving;
    saving.saveLastReadedModules = 1;
    ModuleRegistry saved(station.dir(), saving, events, nullptr);
    Mtx32Reader savedReader(saved, events, saving);
    for (int s = 0; s < exchange.servers.size(); ++s) {
        for (sim::ModuleDescription description : exchange.servers[s].modules) {
            if (description.through >= 0)
                continue;
            QString error;
            if (description.model == QLatin1String("lbr8") && description.number == 4) {
                const std::unique_ptr<sim::SimModule> lbr8 = sim::createModule(description, &error);
                for (const bool write : {false, true})
                    if (lbr8)
                        seed(QStringLiteral("Lbr8Frame"), char(write) + lengthPrefixed(readLbr8(station, *lbr8, write)));
                continue;
            }
            if (description.model == QLatin1String("mtx128")) {
                description.json.insert(QStringLiteral("lastLine"), 3);
                const std::unique_ptr<sim::SimModule> cut = sim::createModule(description, &error);
                for (const bool isdn : {false, true}) {
                    if (!cut)
                        break;
                    Settings settings;
                    settings.isdn = isdn ? 1 : 0;
                    ModuleRegistry registry(station.dir(), settings, events, nullptr);
                    Mtx32Reader reader(registry, events, settings);
                    seed(QStringLiteral("Mtx128Reply"), char(settings.isdn) + lengthPrefixed(readModule(registry, reader, *cut, s, &datagrams)));
                }
                continue;
            }
            if (description.model != QLatin1String("mtx32"))
                continue;
            const std::unique_ptr<sim::SimModule> full = sim::createModule(description, &error);
            description.json.insert(QStringLiteral("lastLine"), 3);
            const std::unique_ptr<sim::SimModule> cut = sim::createModule(description, &error);
            if (!full || !cut) {
                std::fprintf(stderr, "FuzzSeeds: %s\n", qPrintable(error));
                continue;
            }
            for (const bool isdn : {false, true}) {
                Settings settings;
                settings.isdn = isdn ? 1 : 0;
                ModuleRegistry registry(station.dir(), settings, events, nullptr);
                Mtx32Reader reader(registry, events, settings);
                seed(QStringLiteral("Mtx32Reply"), char(settings.isdn) + lengthPrefixed(readModule(registry, reader, *cut, s, &datagrams)));
            }
            seed(QStringLiteral("Mtx32Reply"), char(0) + lengthPrefixed(readModule(saved, savedReader, *full, s, &datagrams)));
        }
    }
    saved.saveModuleData();
    QFile modules(station.path(saving.modulesDataFile));
    QFile subscribers(station.path(saving.subscrDataFile));
    if (modules.open(QIODevice::ReadOnly) && subscribers.open(QIODevice::ReadOnly)) {
        const QByteArray m = modules.readAll();
        const QByteArray sub = subscribers.readAll();
        seed(QStringLiteral("ModulesDat"), m.first(qMin<qsizetype>(m.size(), ModuleDataFile::kRecordSize)));
        seed(QStringLiteral("ModulesDat"), m.first(qMin<qsizetype>(m.size(), 2 * ModuleDataFile::kRecordSize)));
        seed(QStringLiteral("SubscrDat"), sub.first(qMin<qsizetype>(sub.size(), 8 * SubscriberDataFile::kRecordSize)));
        seed(QStringLiteral("SubscrDat"), sub.first(qMin<qsizetype>(sub.size(), 64 * SubscriberDataFile::kRecordSize)));
    }
    for (const QByteArray &d : std::as_const(datagrams))
        seed(QStringLiteral("Datagram"), d);
}

void taskSeeds()
{
    // The lines of a task file as the operators write them, and one with an impossible date.
    seed(QStringLiteral("TaskFile"), CodePage::toCp1251(QStringLiteral(
        "07.03.25 14:05 0 1F \"dir 1\"\r\n"
        "00.00.00 06:30 1 05 \"stat\"\r\n"
        "; утренний опрос\r\n"
        "00.00.00 00:00 0 05 \"опрос абонентов\"\r\n"
        "31.04.25 24:00 0 1F \"dir 2\"\r\n")));
}

void copyDataSeeds()
{
    for (const QStringList &args : {QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("АТС-1")},
                                    QStringList{QStringLiteral("-7"), QStringLiteral("2147483647"), QString(255, u'я')}})
        seed(QStringLiteral("CopyData"), *SingleInstance::buildCopyData(args));
}

void dayFileSeeds()
{
    fuzz::ScratchStation station;
    QDir(station.dir().root()).remove(QStringLiteral("LOG"));
    QDir().mkpath(station.path(QStringLiteral("LOG")));
    EventLog events(station.dir());
    Clock::setFixed(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)));
    events.AddEvent(1, 0, -1, -1, QStringLiteral("Программа запущена"));
    events.AddEvent(1, 1, 0, -1, QStringLiteral("Соединение установлено с \"АТС-1; Центральная\""));
    events.AddEvent(1, 2, 0, 31, QStringLiteral("Нет секции модуля 31 в файле modules.ini"));
    events.AddEvent(1, 3, 1, 5, QStringLiteral("Не удалось записать файл: Нет места на диске"));
    QFile day(events.dayFilePath(Clock::now().date()));
    Clock::reset();
    if (day.open(QIODevice::ReadOnly))
        seed(QStringLiteral("EventDayFile"), day.readAll());
}

} // namespace

int main(int argc, char **argv)
{
    fuzz::initialize(&argc, &argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: FuzzSeeds SOURCE OUT\n");
        return 2;
    }
    out_dir = args[2];
    QFile file(args[1] + QStringLiteral("/demo/exchange.json"));
    QString error;
    const auto exchange = file.open(QIODevice::ReadOnly) ? sim::ExchangeDescription::parse(file.readAll(), &error)
                                                         : std::nullopt;
    if (!exchange) {
        std::fprintf(stderr, "FuzzSeeds: %s: %s\n", qPrintable(file.fileName()), qPrintable(error));
        return 1;
    }
    exchangeSeeds(*exchange);
    taskSeeds();
    copyDataSeeds();
    dayFileSeeds();
    std::printf("%d seeds written to %s\n", written, qPrintable(out_dir));
    return 0;
}
