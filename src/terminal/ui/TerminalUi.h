#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class Station;
class TMainForm;
class TerminalHub;
class TerminalTab;
class TfrmExecScript;

// The main window's side of the terminal: the hub fed by the link, the tab "Терминал" with its
// module panels and pages, the command "Сервис" → "Выполнить команды" (shown with the terminal
// right only) and the report of a terminal log that cannot be written (once per outage). Created by
// the start-up after the main window, once the station's link exists; lives for the whole run.
class TerminalUi : public QObject {
    Q_OBJECT
public:
    TerminalUi(TMainForm &main, Station &station);
    ~TerminalUi() override;

    TerminalHub &hub() { return *hub_; }
    TerminalTab *tab() const { return tab_; }
    QAction *execScriptAction() const { return ExecScript1_; }
    // The script window (made at its first opening).
    TfrmExecScript *execScript() const;

public Q_SLOTS:
    void ExecScript1Click();

private:
    void reportFailure(const QString &text);

    TMainForm &main_;
    Station &station_;
    TerminalHub *hub_;
    TerminalTab *tab_;
    QAction *ExecScript1_;
    QPointer<QWidget> exec_;
};
