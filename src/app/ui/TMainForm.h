#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <functional>

class Station;
class QLabel;
class QMenu;
class QTabWidget;
class QAction;
class QTextBrowser;
class QUrl;
class EventLogPage;
class ModuleSelectors;
class SubscribersPage;
class TCrossForm;
class TfrmNotWritedData;
class TfrmOpLog;
class TfrmMailSet;
class TfrmAuditTrail;
class TfrmTasks;
class AccessUi;
class BlackListPage;
class IsdnPage;
class IkVkPage;
class ClassOfServicePage;

// The main window "Vexa Orsen": the page control with the tabs of the subsystems, the main menu
// and the four status-bar panels. It shows what the station holds; subsystems add their pages,
// menu items and close steps as they land.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    enum StatusPanel { PanelSubscribersTotal = 0, PanelSubscribersShown = 1, PanelServers = 2, PanelReadWrite = 3 };

    explicit TMainForm(Station &station, QWidget *parent = nullptr);
    ~TMainForm() override;

    Station &station() { return station_; }
    QTabWidget *pageControl() const { return PageControl1_; }
    QWidget *tabSheet(const QString &name) const;
    void setTabShown(const QString &name, bool shown);
    bool tabShown(const QString &name) const;
    QMenu *menuFile() const { return mnuFile_; }
    QMenu *menuServers() const { return mnuServers_; }
    QMenu *menuModules() const { return mnuModules_; }
    QMenu *menuService() const { return mnuService_; }
    QMenu *menuHelp() const { return mnuHelp_; }
    QAction *debugAction() const { return Debug1_; }
    // A status bar panel's text (shown at most ten times a second, the last text always) and the
    // text as last set.
    void setStatusPanel(int panel, const QString &text);
    QString statusPanel(int panel) const;
    EventLogPage *eventLogPage() const { return event_page_; }
    TfrmOpLog *frmOpLog() const { return frmOpLog_; }
    TfrmMailSet *frmMailSet() const { return frmMailSet_; }
    // The audit trail window "Журнал изменений" and the task window "Задания" (made at its first
    // opening, once the task list exists).
    TfrmAuditTrail *frmAuditTrail() const { return frmAuditTrail_; }
    TfrmTasks *frmTasks() const { return frmTasks_; }
    // The module selectors of the tabs, refilled when the registry asks.
    ModuleSelectors *moduleSelectors() const { return module_selectors_; }
    AccessUi *access() const { return access_; }
    // The subscriber tab (TabSheet1); null without a module registry.
    SubscribersPage *subscribersPage() const { return subscribers_page_; }
    // The class-of-service tab (TabSheet2) and the black-list tab (TabSheet3); null without a
    // module registry.
    ClassOfServicePage *classOfServicePage() const { return classes_page_; }
    BlackListPage *blackListPage() const { return black_list_page_; }
    IsdnPage *isdnPage() const { return isdn_page_; }
    IkVkPage *ikVkPage() const { return ik_vk_page_; }
    // The window of unwritten data "Данные не записаны"; null without a module registry. The
    // equipment tree's write commands call its WriteModuleChanges (MTX) or RemoveModule (LBR8).
    TfrmNotWritedData *frmNotWritedData() const { return frmNotWritedData_; }
    // The re-crossing journal window (menu command N1).
    TCrossForm *crossForm() const { return crossForm_; }
    // A command of the main menu (any depth) by its objectName; null when there is none.
    QAction *menuCommand(const QString &objectName) const;
    // The login loop: at start-up (false) a cancel closes this window; true for "Сменить пользователя".
    bool CheckPassw(bool userChange);
    // The start-up: the login first, then the window. Nothing of the station is shown before a
    // user has logged in; boxes asked for meanwhile (showAfterLogin) follow the window. False when
    // the login was cancelled (the window and the station are then closed).
    bool startupLogin();
    // Runs `show` at once, or, while the start-up login runs, after it has succeeded.
    void showAfterLogin(std::function<void()> show);
    bool startupLoginRunning() const { return startup_login_; }
    // The status-bar label with the logged-in user's name.
    QLabel *userLabel() const { return lblUser_; }

    // The login mark: until a login succeeds, a close needs no confirmation.
    void setLoginSucceeded(bool ok) { login_succeeded_ = ok; }
    // Whether the list of unwritten changes is shown (asks a second question at close).
    void setUnwrittenChangesQuery(std::function<bool()> q) { unwritten_shown_ = std::move(q); }
    // Closes without questions (termination signal, cancelled start-up login).
    void closeWithoutQuestions();
    // Shows the link window; connected by the exchange link.
    void setLinkWindowOpener(std::function<void()> open) { open_link_window_ = std::move(open); }

    // The user guide "Справка" opens: the help file (".hlp" read as ".html"), in the language of the
    // language file when the guide exists in it, at the place of the current tab.
    QString helpPath() const;
    QUrl helpUrl() const;
    // How the guide is opened; by default the desktop's viewer, else the program's own window.
    void setHelpOpener(std::function<void(const QUrl &)> open) { help_opener_ = std::move(open); }
    void showHelpInWindow(const QUrl &url);
    QTextBrowser *helpViewer() const { return helpViewer_; }

    // Applies the language file to every window (again at the first show) and rebuilds the tables.
    void applyLanguage();

public Q_SLOTS:
    // The panels' texts as last set are shown now (the frame timer's handler).
    void showStatusPanels();
    void Exit1Click();
    void Help1Click();
    void Debug1Click();
    void N23Click();
    // "Перекроссировка": the re-crossing journal, modally.
    void N1Click();
    // Another tab was chosen: edits left on the class-of-service or the black-list tab are
    // settled first (saved, written or dropped as the operator answers).
    void PageControl1Change(int index);
    // "Журнал изменений" and "Задания", modally.
    void N_AuditClick();
    void N_TasksClick();

Q_SIGNALS:
    void languageApplied();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Ctrl+Alt+Shift+Escape opens the forced-connection dialog (administrators only).
    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *addTab(const QString &name, const QString &caption);
    void showLanguageMissing();
    // A log file that cannot be written: the status bar and an error box, once per outage.
    void reportLogFileFailure(const QString &path, const QString &reason);
    bool confirm(const QString &text);
    void showUser();

    Station &station_;
    QTabWidget *PageControl1_ = nullptr;
    QMenu *mnuFile_ = nullptr, *mnuServers_ = nullptr, *mnuModules_ = nullptr, *mnuService_ = nullptr, *mnuHelp_ = nullptr;
    QAction *Exit1_ = nullptr, *Help1_ = nullptr, *Debug1_ = nullptr, *N23_ = nullptr, *N1_ = nullptr;
    QAction *ChangeUser1_ = nullptr, *N20_ = nullptr, *N21_ = nullptr;
    QAction *N_Audit_ = nullptr, *N_Tasks_ = nullptr;
    TfrmAuditTrail *frmAuditTrail_ = nullptr;
    TfrmTasks *frmTasks_ = nullptr;
    QLabel *panels_[4] = {};
    QLabel *lblUser_ = nullptr;
    bool startup_login_ = false;
    QList<std::function<void()>> after_login_;
    // The panels' texts, shown at most ten times a second (showStatusPanels): the percent of a
    // read changes far faster than anybody reads it.
    static constexpr qint64 kPanelFrameMs = 100;
    QString panel_texts_[4];
    QTimer panels_timer_;
    QElapsedTimer panels_shown_;
    EventLogPage *event_page_ = nullptr;
    TfrmOpLog *frmOpLog_ = nullptr;
    TfrmMailSet *frmMailSet_ = nullptr;
    QAction *MailSettings1_ = nullptr;
    ModuleSelectors *module_selectors_ = nullptr;
    SubscribersPage *subscribers_page_ = nullptr;
    ClassOfServicePage *classes_page_ = nullptr;
    BlackListPage *black_list_page_ = nullptr;
    IsdnPage *isdn_page_ = nullptr;
    IkVkPage *ik_vk_page_ = nullptr;
    QWidget *shown_tab_ = nullptr;
    bool settling_tabs_ = false;
    TfrmNotWritedData *frmNotWritedData_ = nullptr;
    TCrossForm *crossForm_ = nullptr;
    AccessUi *access_ = nullptr;
    QList<QWidget *> tabs_;
    bool login_succeeded_ = false;
    bool force_close_ = false;
    std::function<bool()> unwritten_shown_;
    std::function<void()> open_link_window_;
    std::function<void(const QUrl &)> help_opener_;
    QTextBrowser *helpViewer_ = nullptr;   // a window of its own, gone with this one
};
