#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QTableWidget;
class TaskList;
class ModuleRegistry;

// The window "Задания" ("Сервис" → "Задания"): the tasks of zelvar.tsk as the task list holds
// them, each with its next run and what became of its last run, and the lines of the file that
// are no tasks, each with the reason. Follows the task list while it is open; opened modally.
class TfrmTasks : public QDialog {
    Q_OBJECT
public:
    // The name of a server by its index, for the server column.
    using ServerName = std::function<QString(int serverIndex)>;

    TfrmTasks(TaskList &tasks, const ModuleRegistry &registry, ServerName serverName, QWidget *parent = nullptr);

    QLabel *fileLabel() const { return lblTaskFile_; }
    QTableWidget *tasksGrid() const { return sgdTasks_; }
    QTableWidget *rejectedGrid() const { return sgdRejected_; }

public Q_SLOTS:
    // Shows the task list as it stands.
    void refresh();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TaskList &tasks_;
    const ModuleRegistry &registry_;
    ServerName server_name_;
    QLabel *lblTaskFile_;
    QTableWidget *sgdTasks_;
    QLabel *lblRejected_;
    QTableWidget *sgdRejected_;
};
