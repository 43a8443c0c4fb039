#include "Application.h"

#include "app/AppStrings.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "platform/BuildInfo.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/ui/TitleFitter.h"
#include "app/ui/TMainForm.h"
#include "equipment/ui/DiagnosticsUi.h"
#include "equipment/ui/TracingUi.h"
#include "equipment/ui/EquipmentUi.h"
#include "equipment/ui/MonitoringUi.h"
#include "link/ServerLink.h"
#include "link/ui/LinkUi.h"
#include "terminal/ui/TerminalUi.h"
#include "subscribers/ui/HotelUi.h"

#include "platform/ui/FrameThrottle.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <exception>

Q_LOGGING_CATEGORY(lcStartup, "app.startup", QtWarningMsg)

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        QMessageBox::critical(activeWindow(), S(app::kError), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), S(app::kError), S(app::kError));
    }
    return false;
}

int runZelvar(int argc, char **argv)
{
    // Answered before the application exists, so that it needs no display. Only as the first
    // argument: the three arguments handed to a running copy begin with a number.
    if (argc >= 2 && qstrcmp(argv[1], "--version") == 0) {
        BuildInfo::printVersion("zelvar");
        return 0;
    }
    Application application(argc, argv);
    // Installed first: a termination signal that arrives during start-up closes the box or dialog
    // waiting for an answer and ends the program in order, without questions.
    TerminationSignals termination;
    bool terminating = false;
    TMainForm *form = nullptr;
    auto rejectModals = [] {
        for (int guard = 0; guard < 16; ++guard) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    };
    QTimer closeModals;   // also a box that a later step still shows
    closeModals.setInterval(100);
    QObject::connect(&closeModals, &QTimer::timeout, &application, rejectModals);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     [&terminating, &form, &closeModals, rejectModals] {
                         terminating = true;
                         closeModals.start();
                         rejectModals();
                         if (form)
                             form->closeWithoutQuestions();
                     });
    application.setApplicationName(QStringLiteral("zelvar"));
    // Dialogs and tool windows are never narrower than their titles.
    application.installEventFilter(new TitleFitter(&application));
    QStringList args = application.arguments();
    args.removeFirst();
    const ProgramDir dir = ProgramDir::fromArguments(args, QCoreApplication::applicationDirPath());

    // One running copy per station: a second start hands over its three arguments and the show
    // request, and ends.
    const QString oneCopy = IniFile::load(dir.file(QStringLiteral("zelvar.ini")))
                                .readString(QStringLiteral("Options"), QStringLiteral("OneCopy"), QStringLiteral("1"));
    SingleInstance instance(SingleInstance::serverNameFor(dir.root()));
    const bool anotherRuns = instance.anotherCopyRuns();
    if (anotherRuns && oneCopy == QLatin1String("1")) {
        instance.notifyRunningCopy(SingleInstance::buildCopyData(args));
        return 0;
    }
    if (!anotherRuns)
        instance.listen();
    else
        instance.releaseStartLock();

    Station station(dir);
    // A termination signal during the long steps of the start ends them before the event loop runs.
    station.setStartInterruption([] { return TerminationSignals::pending(); });
    station.createDataModule();
    auto closeStation = [&station] {
        station.close();
        station.destroy();
    };
    if (station.initialize() == Station::StartResult::IniFileError) {
        QMessageBox::critical(nullptr, S(app::kError), S(app::kIniFileError));
        // A termination signal during the box ends the program in order.
        if (terminating)
            closeStation();
        return terminating ? 0 : 1;
    }

    TMainForm mainForm(station);
    form = &mainForm;
    if (terminating) {
        closeStation();
        return 0;
    }
    // The link window after the main window: it reads the servers file and connects the servers so
    // configured. A servers file without any server ends the program.
    switch (station.createLink()) {
    case Station::LinkResult::Ok:
        break;
    case Station::LinkResult::NoServers:
        QMessageBox::critical(nullptr, S(app::kError), station.link().noServersText());
        closeStation();
        return terminating ? 0 : 1;
    case Station::LinkResult::Interrupted:
        closeStation();
        return 0;
    }
    if (terminating || TerminationSignals::pending()) {
        closeStation();
        return 0;
    }
    new LinkUi(mainForm, station);
    auto *equipmentUi = new EquipmentUi(mainForm, station);
    new DiagnosticsUi(mainForm, station, *equipmentUi);
    new MonitoringUi(mainForm, station);
    new TerminalUi(mainForm, station);
    new HotelUi(mainForm, station);
    new TracingUi(mainForm, station);
    QObject::connect(&instance, &SingleInstance::showRequested, &mainForm, [&mainForm] {
        mainForm.showNormal();
        mainForm.raise();
        mainForm.activateWindow();
    });
    QObject::connect(&instance, &SingleInstance::copyDataReceived, &station,
                     [&station](qint32 a, qint32 b, const QString &text) {
                         station.events().AddEvent(2, 1, -1, -1, S(app::kCopyDataReceived).arg(a).arg(b).arg(text));
                     });

    // The main window paints at most once a frame, however fast replies change what it shows. Its
    // first paint is logged (info level) with the monotonic clock, for start-up measurements.
    auto *throttle = new FrameThrottle(&mainForm);
    throttle->setFirstPaintCallback([] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        qCInfo(lcStartup) << "main window painted at" << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()
                          << "ns";
    });
    // The start-up login, before anything of the station is shown; the main window follows it. A
    // cancel has closed the main window (and the station) without questions.
    if (!mainForm.startupLogin() || terminating) {
        if (mainForm.isVisible())
            mainForm.closeWithoutQuestions();
        closeStation();
        return 0;
    }

    const int rc = application.exec();
    closeStation();
    return rc;
}
