#pragma once

#include <QWidget>
#include <functional>

class AccessRights;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QToolButton;
class ScriptRunner;
class ServerLink;
class TerminalHub;

// "Выполнение команд" (spfExecScr): the commands of a file sent to an MTX module in RUN, one per
// time step. The server list holds the connected servers, the module list the modules of the chosen
// server with a machine in RUN; the module chosen at the start is kept for the whole run. A run
// starts only with the terminal right. Closing the window does not stop a run.
class TfrmExecScript : public QWidget {
    Q_OBJECT
public:
    TfrmExecScript(TerminalHub &hub, ServerLink &link, AccessRights &rights, QWidget *parent = nullptr);
    ~TfrmExecScript() override;

    ScriptRunner &runner() { return *runner_; }
    QComboBox *cbxExecScrServer() const { return cbxServer_; }
    QComboBox *cbxExecScrModule() const { return cbxModule_; }
    QPlainTextEdit *ExecScrMemo1() const { return memo_; }
    QSpinBox *ExecScrAdvSpinEdit1() const { return spin_; }
    QToolButton *execscrSBopen() const { return btnOpen_; }
    QToolButton *execsrcrSBexecute() const { return btnExecute_; }
    QToolButton *execSrcStop() const { return btnStop_; }
    QLabel *ExecScrLab1() const { return lblLeft_; }
    QLabel *lblMessage() const { return lblMessage_; }
    QRadioButton *dosButton() const { return rbDos_; }
    QRadioButton *winButton() const { return rbWin_; }
    QProgressBar *ExecScrProgressBar1() const { return progress_; }
    // The file dialog's answer (a file dialog by default; tests give a path).
    void setFileChooser(std::function<QString()> choose) { choose_ = std::move(choose); }

public Q_SLOTS:
    // Fills the server list anew (the window's show).
    void fillServers();
    void serverChanged();
    void execscrSBopenClick();
    bool loadFile(const QString &path);
    void execsrcrSBexecuteClick();
    void execSrcStopClick();
    void codePageChanged();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void lockControls(bool running);
    void showCommands();
    void runEnded(const QString &message);
    void showMessage(const QString &text, bool error);
    void updateLeft();

    TerminalHub &hub_;
    ServerLink &link_;
    AccessRights &rights_;
    ScriptRunner *runner_;
    QComboBox *cbxServer_, *cbxModule_;
    QPlainTextEdit *memo_;
    QSpinBox *spin_;
    QToolButton *btnOpen_, *btnExecute_, *btnStop_;
    QLabel *lblLeft_, *lblMessage_;
    QRadioButton *rbDos_, *rbWin_;
    QProgressBar *progress_;
    std::function<QString()> choose_;
};
