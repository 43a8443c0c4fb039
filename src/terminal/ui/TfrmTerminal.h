#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class AccessRights;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class TerminalHub;
class TerminalLineModel;

// A terminal page: the lines of the control servers for one module machine, coloured and marked by
// kind (optionally only the machine's own, "Фильтр"), and a command box with the shared history.
// Received lines are taken in batches (one view update per batch); when the page holds more than
// twice "TermMaxLineCount" lines it is rebuilt from the day's log kept in memory. The view follows
// the newest line unless the operator has scrolled up. Ctrl+F finds text (F3 and Shift+F3 go on),
// Ctrl+C copies the selected lines. The page lives in the terminal tab's page control or floats.
class TfrmTerminal : public QWidget {
    Q_OBJECT
public:
    enum class Arrange { Builtin, Cascade, Tile };

    TfrmTerminal(TerminalHub &hub, AccessRights &rights, int moduleIndex, bool reserve, int tag,
                 QWidget *parent = nullptr);

    int moduleIndex() const { return module_; }
    bool reserve() const { return reserve_; }
    int tag() const { return tag_; }
    QString caption() const { return caption_; }
    // The caption with the machine's state label ("Run", "Monitor", "LBR").
    void setStateLabel(const QString &label);
    QString stateLabel() const { return label_; }

    QListView *AfTerminal() const { return AfTerminal_; }
    TerminalLineModel *lines() const { return model_; }
    QComboBox *cbxCommand() const { return cbxCommand_; }
    QPushButton *btnSend() const { return btnSend_; }
    QCheckBox *cbAll() const { return cbAll_; }
    QLineEdit *edtFind() const { return edtFind_; }
    QLabel *lblNote() const { return lblNote_; }
    QMenu *popupMenu() const { return PopupMenu1_; }
    // Whether the view follows the newest line.
    bool following() const;

public Q_SLOTS:
    // A received line (the hub's lineReceived): shown with the next batch.
    void AddStrToTetminal(const QString &line);
    // Shows the lines received since the last batch.
    void flushLines();
    // Rebuilds the view from the day's log.
    void rebuildView();
    void btnSendClick();
    void cbAllClick();
    // Find: the bar, and the next or previous line holding its text.
    void showFind();
    bool findNext(bool backwards = false);
    void copySelection();
    void updateRights();
    // The history as the hub's shared list holds it.
    void fillHistory();

Q_SIGNALS:
    void arrangeRequested(TfrmTerminal *page, TfrmTerminal::Arrange how);
    void activated(TfrmTerminal *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *e) override;

private:
    // Enter and the minus key: into the history, then sent.
    void commandKey(bool minus);
    QChar typedChar(QChar c) const;
    void appendShown(const QStringList &lines);

    TerminalHub &hub_;
    AccessRights &rights_;
    int module_;
    bool reserve_;
    int tag_;
    QString caption_, label_;
    QListView *AfTerminal_;
    TerminalLineModel *model_;
    QComboBox *cbxCommand_;
    QPushButton *btnSend_;
    QCheckBox *cbAll_;
    QWidget *findBar_;
    QLineEdit *edtFind_;
    QLabel *lblNote_;
    QMenu *PopupMenu1_;
    QStringList pending_;
    QTimer batch_;
};
