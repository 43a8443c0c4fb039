/*
 * Starts the editor: answers --version without a display, builds the application, keeps one
 * running copy per station directory, and shows the main window centred until the event loop ends.
 * PanoralApplication wraps every event dispatch so a thrown exception becomes an error box instead
 * of ending the program.
 */
#include "PanoralApplication.h"

#include "TStationForm.h"
#include "front_editor/EditorStrings.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <exception>

#ifndef PANORAL_VERSION
// Builds without a defined version report "0" for --version and as the application version.
#define PANORAL_VERSION "0"
#endif

PanoralApplication::PanoralApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool PanoralApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // An exception from any handler stops here; the event then counts as not handled, since
        // false is returned.
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        QMessageBox::critical(activeWindow(), S(front_editor::kError), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // An exception of unknown type carries no message, so the error caption doubles as the
        // text.
        QMessageBox::critical(activeWindow(), S(front_editor::kError), S(front_editor::kError));
    }
    return false;
}

int runPanoral(int argc, char **argv)
{
    // Answered before anything graphical, so that it needs no display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("panoral %s\n", PANORAL_VERSION);
            return 0;
        }

    PanoralApplication application(argc, argv);
    // Lives as long as the event loop, so its signal can reach the window until exit.
    TerminationSignals termination;
    application.setApplicationName(QStringLiteral("panoral"));
    application.setApplicationVersion(QStringLiteral(PANORAL_VERSION));
    QStringList args = application.arguments();
    // The program path is dropped so only real options reach ProgramDir::fromArguments.
    args.removeFirst();
    const ProgramDir dir = ProgramDir::fromArguments(args, QCoreApplication::applicationDirPath());

    // The server name derives from the station root, so copies for different stations run side by
    // side.
    SingleInstance instance(SingleInstance::serverNameFor(dir.root(), QStringLiteral("Panoral is RUN")));
    if (instance.anotherCopyRuns()) {
        // The running copy is asked to come forward and this one exits with 0 before any window is
        // built.
        instance.notifyRunningCopy(std::nullopt);
        return 0;
    }
    // Listening starts only once this copy is known to be the first.
    instance.listen();

    TStationForm form(dir);
    QObject::connect(&instance, &SingleInstance::showRequested, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    // A session logout or a service manager: the window closes without questions.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &form, &TStationForm::closeWithoutQuestions);
    form.adjustSize();
    // The window is centred on its screen's free area after adjustSize has fixed its size.
    if (const QScreen *screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return application.exec();
}
