#pragma once

#include "platform/ProgramDir.h"

#include <QDialog>
#include <functional>

class EventLog;
class QPushButton;
class QTableWidget;
class ServerLink;

// The rack files window "Stativs": one row per control server with its rack file; "Change" gives a
// server another rack file from the program directory (read at once and written to the servers
// file as "StativFile"), "New" starts the rack front editor, "Close" closes. Opened modally from the
// menu "Файл"; lives for the whole run.
class TServStatForm : public QDialog {
    Q_OBJECT
public:
    TServStatForm(ServerLink &link, EventLog &events, const ProgramDir &dir, QWidget *parent = nullptr);

    // The file dialog of "Change" (replaced by tests): the chosen file's path, empty when cancelled.
    using FileChooser = std::function<QString(QWidget *parent, const QString &directory, const QString &filter)>;
    void setFileChooser(FileChooser chooser) { choose_file_ = std::move(chooser); }
    // The rack front editor's program file: "panoral" in the program directory, or beside the
    // workstation's executable when the station directory has none. It is started on this station.
    QString editorPath() const;
    void setEditorPath(const QString &path) { editor_path_ = path; }
    // The process of the editor last started, or 0.
    qint64 editorProcessId() const { return editor_pid_; }

    QTableWidget *grid() const { return asgXml_; }

public Q_SLOTS:
    void btnChange_Click();
    void btnNew_Click();
    // Fills the grid with the servers and their rack files.
    void fillGrid();

Q_SIGNALS:
    // A server got a new rack description.
    void rackChanged(int serverIndex);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showError(const QString &text);

    ServerLink &link_;
    EventLog &events_;
    ProgramDir dir_;
    QTableWidget *asgXml_;
    QPushButton *btnNew_, *btnChange_, *btnClose_;
    FileChooser choose_file_;
    QString editor_path_;
    qint64 editor_pid_ = 0;
};
