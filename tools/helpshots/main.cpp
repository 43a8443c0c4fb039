// zelvar-helpshots --out DIR [--lang en]: the pictures of the user guide (help/images), taken from
// the program itself. It starts the simulated exchange with the demo exchange on ports of its own,
// builds a station directory like the demo's, runs the workstation's windows offscreen as the
// program runs them (login, link, equipment, subscribers) and grabs each window an operator meets
// into DIR as a PNG. With --lang en the station uses the English language file and the pictures
// get the suffix ".en".
//
// Run by scripts/help-images; needs QT_QPA_PLATFORM=offscreen (the script sets it).

#include "access/AccessRights.h"
#include "access/ui/AccessUi.h"
#include "access/ui/TAccessForm.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/TaskList.h"
#include "app/ui/TMainForm.h"
#include "app/ui/TfrmTasks.h"
#include "equipment/EquipmentTree.h"
#include "equipment/TStativ.h"
#include "equipment/ui/EquipmentPage.h"
#include "equipment/ui/EquipmentTreeView.h"
#include "equipment/ui/EquipmentUi.h"
#include "events/ui/TfrmAuditTrail.h"
#include "events/ui/TfrmOpLog.h"
#include "link/ServerLink.h"
#include "link/ServersFile.h"
#include "link/ui/LinkUi.h"
#include "platform/ui/TitleFitter.h"
#include "protocol/Mtx32Reader.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/ui/SubscribersPage.h"
#include "support/SimProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <functional>

namespace {

QTextStream err(stderr);

// Lets the event loop run until the condition holds; false after the time-out.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 120000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class Shooter {
public:
    Shooter(QString out, QString suffix) : out_(std::move(out)), suffix_(std::move(suffix)) {}

    // The window as the operator sees it: a plain title strip with its caption above its content
    // (the offscreen platform draws no window frames).
    static QImage framed(QWidget *w)
    {
        const QImage content = w->grab().toImage();
        if (!w->isWindow() || qobject_cast<QMainWindow *>(w))
            return content;
        const int bar = 26;
        QImage image(content.width() + 2, content.height() + bar + 1, QImage::Format_RGB32);
        image.fill(QColor(0x8a, 0x9a, 0xaa));
        QPainter p(&image);
        p.fillRect(1, 1, content.width(), bar - 1, QColor(0x4a, 0x6a, 0x8a));
        QFont font = QApplication::font();
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(10, 1, content.width() - 20, bar - 1), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
        p.drawImage(1, bar, content);
        return image;
    }

    bool save(QWidget *w, const QString &name) { return save(framed(w), name); }

    bool save(const QImage &image, const QString &name)
    {
        settle();
        const QString path = out_ + u'/' + name + suffix_ + QStringLiteral(".png");
        if (!image.save(path)) {
            err << "cannot write " << path << Qt::endl;
            ok_ = false;
            return false;
        }
        err << "wrote " << path << Qt::endl;
        return true;
    }

    // Opens a modal window with `open`; once it is up, `act` may fill it, then it is grabbed and
    // `finish` ends it (by default it is rejected).
    void modal(const std::function<void()> &open, const QString &name, const std::function<void(QWidget *)> &act = {},
               const std::function<void(QWidget *)> &finish = {})
    {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            poll->stop();
            poll->deleteLater();
            if (act)
                act(w);
            save(w, name);
            if (finish)
                finish(w);
            else if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        poll->start(100);
        open();
    }

    bool ok() const { return ok_; }

private:
    QString out_, suffix_;
    bool ok_ = true;
};

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    err << "cannot copy " << from << " to " << to << Qt::endl;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.installEventFilter(new TitleFitter(&app));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("directory of the pictures"), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("lang"), QStringLiteral("en: the English language file"), QStringLiteral("CODE")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("the source tree (demo/, lang/)"), QStringLiteral("DIR")});
    parser.process(app);
    const QString out = parser.value(QStringLiteral("out"));
    const QString source = parser.isSet(QStringLiteral("source")) ? parser.value(QStringLiteral("source"))
                                                                  : qEnvironmentVariable("ZELVAR_SOURCE_DIR");
    const bool english = parser.value(QStringLiteral("lang")) == QLatin1String("en");
    if (out.isEmpty() || source.isEmpty() || !QDir().mkpath(out)) {
        err << "usage: zelvar-helpshots --out DIR --source SOURCE_TREE [--lang en]" << Qt::endl;
        return 2;
    }
    const QString demo = source + QStringLiteral("/demo/");

    // The demo exchange, on ports of its own.
    QFile exchangeFile(demo + QStringLiteral("exchange.json"));
    if (!exchangeFile.open(QIODevice::ReadOnly)) {
        err << "cannot read " << exchangeFile.fileName() << Qt::endl;
        return 1;
    }
    QJsonObject exchange = QJsonDocument::fromJson(exchangeFile.readAll()).object();
    QJsonArray servers = exchange.value(QStringLiteral("servers")).toArray();
    for (qsizetype i = 0; i < servers.size(); ++i) {
        QJsonObject s = servers[i].toObject();
        s.insert(QStringLiteral("sysPort"), 0);
        servers[i] = s;
    }
    exchange.insert(QStringLiteral("servers"), servers);
    SimProcess sim(exchange);
    if (!sim.start()) {
        err << "the simulated exchange did not start: " << sim.errorString() << Qt::endl;
        return 1;
    }

    // A station directory like the demo's.
    // A station directory of a plain name: the pictures show its paths.
    const QString stationPath = QDir::tempPath() + QStringLiteral("/zelvar-station");
    QDir(stationPath).removeRecursively();
    QDir().mkpath(stationPath);
    const QString station = stationPath + u'/';
    SimProcess::StationOptions options;
    options.connectOnStartup = true;
    options.timeoutMs = 500;
    options.activityTimeoutMs = 60000;
    options.options = {{QStringLiteral("Diagn"), QStringLiteral("1")},       {QStringLiteral("Stativ"), QStringLiteral("1")},
                       {QStringLiteral("DebugLogLevel"), QStringLiteral("1")}, {QStringLiteral("DefaultUser"), QStringLiteral("ADMIN")},
                       {QStringLiteral("Localization"), english ? QStringLiteral("English.lng") : QString()}};
    if (!sim.writeStation(stationPath, options))
        return err << sim.errorString() << Qt::endl, 1;
    // The names of the caller-identification categories, as the demo station has them.
    QFile demoIni(demo + QStringLiteral("zelvar.ini"));
    if (demoIni.open(QIODevice::ReadOnly)) {
        const QByteArray text = demoIni.readAll();
        const qsizetype aon = text.indexOf("[AON]");
        QFile ini(station + QStringLiteral("zelvar.ini"));
        if (aon >= 0 && ini.open(QIODevice::Append))
            ini.write("\r\n" + text.mid(aon));
    }
    QDir().mkpath(station + QStringLiteral("DATA"));
    if (!copyFile(demo + QStringLiteral("modules.ini"), station + QStringLiteral("modules.ini"))
        || !copyFile(demo + QStringLiteral("Stativ1.xml"), station + QStringLiteral("Stativ1.xml"))
        || !copyFile(demo + QStringLiteral("Stativ2.xml"), station + QStringLiteral("Stativ2.xml"))
        || !copyFile(demo + QStringLiteral("zelvar.psw"), station + QStringLiteral("zelvar.psw"))
        || !copyFile(demo + QStringLiteral("DATA/subscr.csv"), station + QStringLiteral("DATA/subscr.csv"))
        || !copyFile(source + QStringLiteral("/lang/English.lng"), station + QStringLiteral("English.lng")))
        return 1;
    for (int s = 0; s < sim.serverCount(); ++s)
        ServersFile::writeString(station + QStringLiteral("servers.ini"), sim.serverName(s), QStringLiteral("StativFile"),
                                 QStringLiteral("Stativ%1.xml").arg(s + 1));
    // A task file with a daily task, a dated one and a line that is no task.
    QFile tasks(station + QStringLiteral("zelvar.tsk"));
    if (tasks.open(QIODevice::WriteOnly)) {
        tasks.write("00.00.00 06:30 0 00 \"stat\"\r\n"
                    "15.01.30 22:00 1 02 \"dir 1\"\r\n"
                    "31.04.30 10:00 0 01 \"stat\"\r\n");
        tasks.close();
    }

    // The workstation as the program builds it.
    Station st{ProgramDir(stationPath)};
    st.createDataModule();
    if (st.initialize() != Station::StartResult::Ok)
        return err << "the station did not start" << Qt::endl, 1;
    TMainForm main(st);
    if (st.createLink() != Station::LinkResult::Ok)
        return err << "no servers" << Qt::endl, 1;
    new LinkUi(main, st);
    auto *equipment = new EquipmentUi(main, st);
    main.resize(1180, 760);
    Shooter shots(out, english ? QStringLiteral(".en") : QString());

    // The login.
    bool loggedIn = false;
    shots.modal([&] { loggedIn = main.startupLogin(); }, QStringLiteral("login"),
                [](QWidget *w) { w->findChild<QLineEdit *>(QStringLiteral("edtPassw"))->setText(QStringLiteral("demo")); },
                [](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    if (!loggedIn)
        return err << "the login failed" << Qt::endl, 1;
    // The task file is read at the first tick; a task of the next minute runs at its tick.
    const QDateTime now = QDateTime::currentDateTime();
    QFile more(station + QStringLiteral("zelvar.tsk"));
    if (more.open(QIODevice::Append))
        more.write(QStringLiteral("00.00.00 %1 0 00 \"time\"\r\n").arg(now.addSecs(60).toString(QStringLiteral("HH:mm"))).toLatin1());
    more.close();
    st.taskList().tmrTaskListTimer();

    // The modules come in and the MTX32 modules are read.
    ModuleRegistry &modules = st.modules();
    if (!waitFor([&] {
            int read = 0;
            for (int m = 0; m < modules.count(); ++m)
                read += modules.module(m).dataState == 1 && modules.module(m).family == 2 && !modules.module(m).MTX128;
            return read >= 3;
        }))
        return err << "the modules were not read" << Qt::endl, 1;


    // The equipment tab: the first module selected, its branch open, its racks below; a board of
    // the demo exchange answers as faulty.
    EquipmentPage *page = equipment->page();
    EquipmentTreeView *view = page->treeView();
    const int centre = modules.findModule(0, 0);
    const QModelIndex centreRow = page->presentation()->mapFromSource(st.equipment().model().indexOf(st.equipment().moduleNode(centre)));
    view->setCurrentIndex(centreRow);
    view->expand(centreRow);
    view->expand(page->presentation()->index(0, 0, centreRow));
    // The board polls of a round: every LBR board of the first server's racks has its lamp.
    waitFor([&] {
        const auto rack = st.link().rackDescription(0);
        if (!rack)
            return false;
        int lbr = 0, reported = 0;
        for (const auto &block : rack->blocks)
            for (const auto &charge : block->charges)
                if (charge.type == ChargeType::LBR && block->numbL % 1000 != 4) {
                    ++lbr;
                    reported += charge.status != 0;
                }
        return lbr > 0 && reported == lbr;
    }, 60000);
    main.pageControl()->setCurrentWidget(main.tabSheet(QStringLiteral("TabSheet7")));
    shots.save(&main, QStringLiteral("equipment"));

    // The subscriber tab.
    main.pageControl()->setCurrentWidget(main.tabSheet(QStringLiteral("TabSheet1")));
    SubscribersPage *subscribers = main.subscribersPage();
    subscribers->selectRow(5);
    shots.save(&main, QStringLiteral("subscribers"));

    // An edit in the number-change dialog: the CLI category of the selected line.
    shots.modal([&] { subscribers->btnEditAxClick(); }, QStringLiteral("numchange"),
                [](QWidget *w) {
                    auto *cat = w->findChild<QComboBox *>(QStringLiteral("cmbCat"));
                    cat->setCurrentIndex((cat->currentIndex() + 3) % qMax(1, cat->count()));
                    auto *rang = w->findChild<QComboBox *>(QStringLiteral("edtRang"));
                    rang->setCurrentIndex((rang->currentIndex() + 2) % qMax(1, rang->count()));
                },
                [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click(); });
    TfrmNotWritedData *notWritten = main.frmNotWritedData();
    waitFor([&] { return notWritten->isVisible(); }, 5000);
    settle();
    {
        // The window where it stands when the screen has no room beside the main window: over the
        // main window's bottom left corner, above the status bar.
        QImage image = main.grab().toImage();
        QPainter p(&image);
        const QImage window = Shooter::framed(notWritten);
        const QRect whole(QPoint(0, 0), image.size());
        p.drawImage(TfrmNotWritedData::placement(whole, whole, main.statusBar()->height(), window.size(), whole), window);
        p.end();
        shots.save(image, QStringLiteral("notwritten"));
    }

    // The write; the audit trail records it with the module's answer.
    notWritten->lstWrite()->setCurrentRow(0);
    notWritten->btnWrite()->click();
    if (!waitFor([&] { return modules.module(centre).operationState == 1 && modules.module(centre).dataState == 5; }))
        err << "the write did not end" << Qt::endl;
    shots.modal([&] { main.N_AuditClick(); }, QStringLiteral("audit"),
                [](QWidget *w) { waitFor([w] { return !static_cast<TfrmAuditTrail *>(w)->loading(); }, 10000); });
    shots.modal([&] { main.N23Click(); }, QStringLiteral("oplog"));

    // The events tab, the task window, the users window.
    main.pageControl()->setCurrentWidget(main.tabSheet(QStringLiteral("TabSheet5")));
    shots.save(&main, QStringLiteral("events"));
    // The task of the next minute runs at that minute's tick.
    const QDateTime taskMinute(now.addSecs(60).date(), QTime(now.addSecs(60).time().hour(), now.addSecs(60).time().minute()));
    waitFor([&] { return QDateTime::currentDateTime() >= taskMinute; }, 70000);
    st.taskList().tmrTaskListTimer();
    shots.modal([&] { main.N_TasksClick(); }, QStringLiteral("tasks"));
    shots.modal([&] { main.access()->N21Click(); }, QStringLiteral("users"));

    main.closeWithoutQuestions();
    st.close();
    st.destroy();
    QDir(stationPath).removeRecursively();
    return shots.ok() ? 0 : 1;
}
