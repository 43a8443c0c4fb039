// The task window "Сервис" → "Задания": the tasks with their next and last runs and outcomes, the
// lines that are no tasks with the reason, the state of the task file, and the window following the
// task list while it is open.

#include "StationFixture.h"
#include "app/TaskList.h"
#include "app/ui/TMainForm.h"
#include "app/ui/TfrmTasks.h"
#include "platform/Clock.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

class TfrmTasksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::reset(); }
    void showsTasksAndRejectedLines();
};

void TfrmTasksTest::showsTasksAndRejectedLines()
{
    StationFixture station;
    ModuleRegistry &registry = station.modules();
    const int module = registry.AddModule(0, 1, 2);
    registry.module(module).dataState = 1;
    registry.SetModuleState(module, 0, 6);
    station.writeFile(QStringLiteral("zelvar.tsk"), QStringLiteral("00.00.00 14:05 0 1 \"dir 1\"\r\n"
                                                                   "31.04.25 10:00 0 1 \"z\"\r\n"
                                                                   "08.03.25 06:30 0 1F \"stat\"\r\n"));
    const QDate day(2025, 3, 7);
    Clock::setFixed(QDateTime(day, QTime(14, 3, 30)));
    // Without a link the command cannot be sent.
    TaskList tasks(ProgramDir(station.dir.path()), registry, station.events(), station.station->mtk2(), nullptr);
    TfrmTasks window(tasks, registry, [](int server) { return server == 0 ? QStringLiteral("АТС-1") : QString(); });
    QCOMPARE(window.windowTitle(), QStringLiteral("Задания"));
    window.show();
    QCOMPARE(window.tasksGrid()->rowCount(), 0);
    QCOMPARE(window.fileLabel()->text(),
             QStringLiteral("Файл %1 будет прочитан около 07.03.2025 14:04:30").arg(tasks.taskFilePath()));

    // The first tick reads the file and runs the 14:05 task: the open window follows.
    Clock::setFixed(QDateTime(day, QTime(14, 5, 1)));
    tasks.tmrTaskListTimer();
    QTableWidget *grid = window.tasksGrid();
    QCOMPARE(grid->rowCount(), 2);
    auto row = [grid](int r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->item(r, c)->text();
        return cells;
    };
    QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("Следующий запуск"));
    QCOMPARE(row(0), (QStringList{QStringLiteral("ежедневно"), QStringLiteral("14:05"), QStringLiteral("0 - АТС-1"),
                                  registry.moduleName(module), QStringLiteral("dir 1"), QStringLiteral("08.03.2025 14:05:00"),
                                  QStringLiteral("07.03.2025 14:05:00"), QStringLiteral("не отправлена: нет связи с сервером")}));
    QCOMPARE(row(1), (QStringList{QStringLiteral("08.03.2025"), QStringLiteral("06:30"), QStringLiteral("0 - АТС-1"),
                                  QStringLiteral("1F"), QStringLiteral("stat"), QStringLiteral("08.03.2025 6:30:00"),
                                  QString(), QStringLiteral("не выполнялось")}));
    QTableWidget *rejected = window.rejectedGrid();
    QVERIFY(rejected->isVisible());
    QCOMPARE(rejected->rowCount(), 1);
    QCOMPARE(rejected->item(0, 0)->text(), QStringLiteral("31.04.25 10:00 0 1 \"z\""));
    QCOMPARE(rejected->item(0, 1)->text(), QStringLiteral("неверная дата"));
    QVERIFY(window.fileLabel()->text().startsWith(QStringLiteral("Файл %1 прочитан 07.03.2025 14:05:01").arg(tasks.taskFilePath())));
}

QTEST_MAIN(TfrmTasksTest)
#include "TfrmTasksTest.moc"
