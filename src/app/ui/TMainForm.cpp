#include "TMainForm.h"

#include "access/AccessRights.h"
#include "access/ui/AccessUi.h"
#include "app/AppStrings.h"
#include "app/ModuleRegistry.h"
#include "app/ui/ModuleSelectors.h"
#include "app/ui/TfrmTasks.h"
#include "link/ServerLink.h"
#include "app/Station.h"
#include "events/EventLog.h"
#include "events/ui/EventLogPage.h"
#include "events/ui/TfrmAuditTrail.h"
#include "events/ui/TfrmOpLog.h"
#include "events/ui/TfrmMailSet.h"
#include "platform/ui/Translator.h"
#include "protocol/ui/TfrmNotWritedData.h"
#include "subscribers/ui/BlackListPage.h"
#include "isdn/ui/IsdnPage.h"
#include "subscribers/ui/ClassOfServicePage.h"
#include "subscribers/ui/IkVkPage.h"
#include "subscribers/ui/SubscribersPage.h"
#include "subscribers/ui/TCrossForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

TMainForm::TMainForm(Station &station, QWidget *parent) : QMainWindow(parent), station_(station)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(S(app::kMainCaption));
    resize(1100, 720);

    // Menus: each subsystem adds its commands to these.
    mnuFile_ = menuBar()->addMenu(QStringLiteral("Файл"));
    mnuFile_->setObjectName(QStringLiteral("File1"));
    mnuServers_ = menuBar()->addMenu(QStringLiteral("Сервера"));
    mnuServers_->setObjectName(QStringLiteral("Servers1"));
    mnuModules_ = menuBar()->addMenu(QStringLiteral("Модули"));
    mnuModules_->setObjectName(QStringLiteral("Modules1"));
    mnuService_ = menuBar()->addMenu(QStringLiteral("Сервис"));
    mnuService_->setObjectName(QStringLiteral("Service1"));
    mnuHelp_ = menuBar()->addMenu(QStringLiteral("Справка"));
    mnuHelp_->setObjectName(QStringLiteral("HelpMenu1"));

    Exit1_ = new QAction(QStringLiteral("Выход"), this);
    Exit1_->setObjectName(QStringLiteral("Exit1"));
    mnuFile_->addSeparator();
    mnuFile_->addAction(Exit1_);
    connect(Exit1_, &QAction::triggered, this, &TMainForm::Exit1Click);

    N23_ = new QAction(QStringLiteral("Журнал оператора"), this);
    N23_->setObjectName(QStringLiteral("N23"));
    mnuService_->addAction(N23_);
    connect(N23_, &QAction::triggered, this, &TMainForm::N23Click);

    // The audit trail of the values written to modules, and the task list of zelvar.tsk.
    N_Audit_ = new QAction(QStringLiteral("Журнал изменений"), this);
    N_Audit_->setObjectName(QStringLiteral("N_Audit"));
    mnuService_->addAction(N_Audit_);
    connect(N_Audit_, &QAction::triggered, this, &TMainForm::N_AuditClick);
    if (station_.hasAuditTrail())
        frmAuditTrail_ = new TfrmAuditTrail(station_.auditTrail(), this);
    N_Audit_->setEnabled(frmAuditTrail_ != nullptr);
    N_Tasks_ = new QAction(QStringLiteral("Задания"), this);
    N_Tasks_->setObjectName(QStringLiteral("N_Tasks"));
    mnuService_->addAction(N_Tasks_);
    connect(N_Tasks_, &QAction::triggered, this, &TMainForm::N_TasksClick);
    // The task list comes with the link, after this window: the command follows it.
    connect(mnuService_, &QMenu::aboutToShow, this, [this] { N_Tasks_->setEnabled(station_.hasLink()); });
    N_Tasks_->setEnabled(station_.hasLink());

    // The re-crossing journal; shown to users with the re-crossing right (the access rules decide).
    N1_ = new QAction(QStringLiteral("Перекроссировка"), this);
    N1_->setObjectName(QStringLiteral("N1"));
    mnuService_->addAction(N1_);
    connect(N1_, &QAction::triggered, this, &TMainForm::N1Click);
    crossForm_ = new TCrossForm(station_.crossJournal(), this);
    // The operator-log viewer exists from the start, so that the language reaches it with the rest.
    frmOpLog_ = new TfrmOpLog(station_.opLog(), QString(), this);

    // The alarm mail settings, a window created at start and shown on demand.
    MailSettings1_ = new QAction(QStringLiteral("Mail settings"), this);
    MailSettings1_->setObjectName(QStringLiteral("MailSettings1"));
    mnuService_->addAction(MailSettings1_);
    if (station_.hasMail())
        frmMailSet_ = new TfrmMailSet(station_.mail(), this);
    MailSettings1_->setEnabled(frmMailSet_ != nullptr);
    connect(MailSettings1_, &QAction::triggered, this, [this] {
        frmMailSet_->show();
        frmMailSet_->raise();
        frmMailSet_->activateWindow();
    });

    Debug1_ = new QAction(QStringLiteral("Debug"), this);
    Debug1_->setObjectName(QStringLiteral("Debug1"));
    mnuService_->addAction(Debug1_);
    connect(Debug1_, &QAction::triggered, this, &TMainForm::Debug1Click);

    // Users and rights: the commands, the dialogs and the visibility that the rights decide.
    mnuService_->addSeparator();
    ChangeUser1_ = new QAction(QStringLiteral("Сменить пользователя"), this);
    ChangeUser1_->setObjectName(QStringLiteral("ChangeUser1"));
    mnuService_->addAction(ChangeUser1_);
    N20_ = new QAction(QStringLiteral("Изменить пароль"), this);
    N20_->setObjectName(QStringLiteral("N20"));
    mnuService_->addAction(N20_);
    N21_ = new QAction(QStringLiteral("Пользователи"), this);
    N21_->setObjectName(QStringLiteral("N21"));
    mnuService_->addAction(N21_);
    access_ = new AccessUi(*this, station_);
    connect(ChangeUser1_, &QAction::triggered, access_, &AccessUi::ChangeUser1Click);
    connect(N20_, &QAction::triggered, access_, &AccessUi::N20Click);
    connect(N21_, &QAction::triggered, access_, &AccessUi::N21Click);

    Help1_ = new QAction(QStringLiteral("Справка"), this);
    Help1_->setObjectName(QStringLiteral("Help1"));
    Help1_->setShortcut(QKeySequence::HelpContents);
    mnuHelp_->addAction(Help1_);
    connect(Help1_, &QAction::triggered, this, &TMainForm::Help1Click);

    // The page control; the equipment tab is shown first.
    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(PageControl1_);
    addTab(QStringLiteral("TabSheet7"), QStringLiteral("Оборудование"));
    addTab(QStringLiteral("TabSheet1"), QStringLiteral("Абонентские характеристики"));
    addTab(QStringLiteral("TabSheet2"), QStringLiteral("Классы обслуживания"));
    addTab(QStringLiteral("TabSheet3"), QStringLiteral("Черный список"));
    addTab(QStringLiteral("tsIKVK"), QStringLiteral("ИК/ВК"));
    addTab(QStringLiteral("TabSheet4"), QStringLiteral("Трассировка"));
    QWidget *events = addTab(QStringLiteral("TabSheet5"), QStringLiteral("События"));
    addTab(QStringLiteral("TabSheet8"), QStringLiteral("Терминал"));
    addTab(QStringLiteral("TabSheet9"), QStringLiteral("ISDN"));
    addTab(QStringLiteral("diag4TabSheet"), QStringLiteral("Диагностика"));

    event_page_ = new EventLogPage(station_.events(), events);
    events->layout()->addWidget(event_page_);

    // Status bar panels: 0 subscribers in all, 1 subscribers shown, 2 servers connected, 3 read/write.
    const int widths[4] = {180, 180, 200, 0};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panels_[i], i == 3 ? 1 : 0);
    }
    // Who is working: the logged-in user, at the right end of the status bar.
    lblUser_ = new QLabel(this);
    lblUser_->setObjectName(QStringLiteral("lblUser"));
    statusBar()->addPermanentWidget(lblUser_);
    connect(&station_.rights(), &AccessRights::rightsChanged, this, &TMainForm::showUser);
    showUser();
    panels_timer_.setSingleShot(true);
    connect(&panels_timer_, &QTimer::timeout, this, &TMainForm::showStatusPanels);

    const Settings &s = station_.settings();
    for (const char *hidden : {"TabSheet1", "TabSheet2", "TabSheet4", "TabSheet9", "tsIKVK", "TabSheet3"})
        setTabShown(QLatin1String(hidden), false);
    setTabShown(QStringLiteral("TabSheet5"), s.event == 1);
    setTabShown(QStringLiteral("TabSheet8"), s.term == 1);
    // Where the settings and rights show these tabs, they stay disabled until their windows come:
    // the terminal and trace windows come with the link and enable them.
    for (const char *unbuilt : {"TabSheet4", "TabSheet8"})
        PageControl1_->setTabEnabled(PageControl1_->indexOf(tabSheet(QLatin1String(unbuilt))), false);
    // The ISDN tab works with the ISDN option only.
    PageControl1_->setTabEnabled(PageControl1_->indexOf(tabSheet(QStringLiteral("TabSheet9"))), s.isdn == 1);
    Debug1_->setEnabled(s.debug != 0);
    PageControl1_->setCurrentWidget(tabSheet(QStringLiteral("TabSheet7")));
    shown_tab_ = PageControl1_->currentWidget();
    connect(PageControl1_, &QTabWidget::currentChanged, this, &TMainForm::PageControl1Change);

    if (station_.hasModules()) {
        connect(&station_.modules(), &ModuleRegistry::statusLineChanged, this,
                [this](const QString &text) { setStatusPanel(PanelReadWrite, text); });
        QWidget *subscribers = tabSheet(QStringLiteral("TabSheet1"));
        subscribers_page_ = new SubscribersPage(station_, subscribers);
        subscribers->layout()->addWidget(subscribers_page_);
        connect(subscribers_page_, &SubscribersPage::statusPanelText, this, &TMainForm::setStatusPanel);
        module_selectors_ = new ModuleSelectors(*this, station_.modules(), s,
                                                [this](const QString &tab) { setTabShown(tab, true); }, this);
        module_selectors_->setTraceRight([this] { return station_.rights().has(AccessRights::Right::Trace); });

        // The class-of-service and black-list tabs; their selectors are refilled with the others.
        QWidget *classes = tabSheet(QStringLiteral("TabSheet2"));
        classes_page_ = new ClassOfServicePage(station_, classes);
        classes->layout()->addWidget(classes_page_);
        QWidget *blackList = tabSheet(QStringLiteral("TabSheet3"));
        black_list_page_ = new BlackListPage(station_, blackList);
        blackList->layout()->addWidget(black_list_page_);
        connect(module_selectors_, &ModuleSelectors::refilled, classes_page_, &ClassOfServicePage::selectorsRefilled);
        connect(module_selectors_, &ModuleSelectors::refilled, black_list_page_, &BlackListPage::selectorsRefilled);
        // The ISDN tab; its module selector is refilled with the others.
        QWidget *isdn = tabSheet(QStringLiteral("TabSheet9"));
        isdn_page_ = new IsdnPage(station_, isdn);
        isdn->layout()->addWidget(isdn_page_);
        connect(module_selectors_, &ModuleSelectors::refilled, isdn_page_, &IsdnPage::selectorsRefilled);
        // The IK/VK tab; its selectors are filled with the others and it is drawn when they are.
        QWidget *ikVk = tabSheet(QStringLiteral("tsIKVK"));
        ik_vk_page_ = new IkVkPage(station_, ikVk);
        ikVk->layout()->addWidget(ik_vk_page_);
        connect(module_selectors_, &ModuleSelectors::ikVkViewRefreshRequested, ik_vk_page_, &IkVkPage::cbxIkVkMOduleChange);
        // Saved classes: the module is listed as not written, and the service grid of the
        // subscriber tab shows them.
        connect(classes_page_, &ClassOfServicePage::moduleDataEdited, &station_.modules(), &ModuleRegistry::UpdateModuleData);
        connect(classes_page_, &ClassOfServicePage::moduleDataEdited, subscribers_page_, [this] {
            const QModelIndex current = subscribers_page_->sgdSubscrTbl()->currentIndex();
            subscribers_page_->DrawSubscrServiceData(current.isValid() ? current.row() : -1);
        });
        // No tab change while the black list is read or written.
        connect(black_list_page_, &BlackListPage::pageChangeLocked, this,
                [this](bool locked) { PageControl1_->tabBar()->setEnabled(!locked); });

        // Unwritten data: every edit shows its module in the window "Данные не записаны", whose
        // being shown asks a second question at close.
        frmNotWritedData_ = new TfrmNotWritedData(station_, this);
        connect(subscribers_page_, &SubscribersPage::moduleDataEdited, &station_.modules(),
                &ModuleRegistry::UpdateModuleData);
        setUnwrittenChangesQuery([this] { return frmNotWritedData_->isVisible(); });
        // A language file gives the caption anew: the note of unwritten data goes back on it.
        connect(this, &TMainForm::languageApplied, frmNotWritedData_, &TfrmNotWritedData::updateAllModules);
    }

    connect(&station_.events(), &EventLog::fileWriteFailed, this, &TMainForm::reportLogFileFailure);
    // A failure of the start line came before this window could hear of it.
    if (station_.events().fileWriteFailing())
        reportLogFileFailure(station_.events().failedFilePath(), station_.events().failedFileReason());
    connect(&station_.events(), &EventLog::fileWriteRecovered, this, [this] { statusBar()->clearMessage(); });

    // The language as it stands at creation: this window now, every window again at the first show.
    if (!station_.settings().localization.isEmpty()) {
        if (station_.languageMissing())
            showLanguageMissing();
        else
            Translator::applyToWindow(station_.language(), this);
    }
}

TMainForm::~TMainForm() { delete helpViewer_; }

void TMainForm::reportLogFileFailure(const QString &path, const QString &reason)
{
    const QString text = S(app::kLogFileFailed).arg(path, reason);
    statusBar()->showMessage(text);
    QMessageBox::critical(this, S(app::kError), text);
}

QWidget *TMainForm::addTab(const QString &name, const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1_->addTab(page, caption);
    tabs_.append(page);
    return page;
}

QWidget *TMainForm::tabSheet(const QString &name) const
{
    for (QWidget *w : tabs_)
        if (w->objectName() == name)
            return w;
    return nullptr;
}

void TMainForm::setTabShown(const QString &name, bool shown)
{
    if (QWidget *w = tabSheet(name))
        PageControl1_->setTabVisible(PageControl1_->indexOf(w), shown);
}

bool TMainForm::tabShown(const QString &name) const
{
    QWidget *w = tabSheet(name);
    return w && PageControl1_->isTabVisible(PageControl1_->indexOf(w));
}

void TMainForm::setStatusPanel(int panel, const QString &text)
{
    if (panel < 0 || panel >= 4)
        return;
    // A panel's new text lays the status bar out anew: a stream of texts (the percent of a read)
    // is shown ten times a second, the last one always.
    panel_texts_[panel] = text;
    if (panels_timer_.isActive())
        return;
    if (!panels_shown_.isValid() || panels_shown_.elapsed() >= kPanelFrameMs)
        showStatusPanels();
    else
        panels_timer_.start(int(kPanelFrameMs - panels_shown_.elapsed()));
}

void TMainForm::showStatusPanels()
{
    panels_shown_.start();
    for (int i = 0; i < 4; ++i)
        if (panels_[i]->text() != panel_texts_[i])
            panels_[i]->setText(panel_texts_[i]);
}

QString TMainForm::statusPanel(int panel) const
{
    return panel >= 0 && panel < 4 ? panel_texts_[panel] : QString();
}

void TMainForm::showLanguageMissing()
{
    QMessageBox::critical(this, S(app::kError), S(app::kLocalizationNotFound));
}

void TMainForm::applyLanguage()
{
    if (station_.settings().localization.isEmpty())
        return;
    if (!station_.reloadLanguage()) {
        showLanguageMissing();
        return;
    }
    Translator::applyToAll(station_.language());
    event_page_->retranslate();
    Q_EMIT languageApplied();
}

void TMainForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Every time the program shows the window (not when the window system restores it), the
    // language file is loaded again: it reaches the windows made since the last time.
    if (!e->spontaneous())
        applyLanguage();
}

bool TMainForm::confirm(const QString &text)
{
    return QMessageBox::question(this, S(app::kConfirm), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void TMainForm::closeWithoutQuestions()
{
    force_close_ = true;
    close();
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    if (!force_close_ && login_succeeded_) {
        if (!confirm(S(app::kQuitQuestion))) {
            e->ignore();
            return;
        }
        if (unwritten_shown_ && unwritten_shown_() && !confirm(S(app::kQuitUnsavedQuestion))) {
            e->ignore();
            return;
        }
    }
    station_.close();
    e->accept();
}

void TMainForm::Exit1Click() { close(); }

QString TMainForm::helpPath() const
{
    // The Windows help format has no viewer here: a ".hlp" name opens the same name in ".html".
    QString name = station_.settings().helpFile;
    if (name.endsWith(QLatin1String(".hlp"), Qt::CaseInsensitive))
        name = name.left(name.size() - 4) + QLatin1String(".html");
    // The guide in the language of the language file in use ("zelvar.en.html"), when there is one.
    const QString code = station_.settings().localization.isEmpty() || station_.languageMissing()
                             ? QString()
                             : station_.language().languageCode();
    if (!code.isEmpty() && code != QLatin1String("ru") && name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
        const QString translated = station_.dir().sharedFile(name.left(name.size() - 5) + u'.' + code + QLatin1String(".html"));
        if (QFileInfo::exists(translated))
            return translated;
    }
    // The station's own guide, else the one installed with the program.
    return station_.dir().sharedFile(name);
}

QUrl TMainForm::helpUrl() const
{
    QUrl url = QUrl::fromLocalFile(helpPath());
    // Each tab has its own place in the guide, named after the tab.
    const QString anchor = PageControl1_->currentWidget() ? PageControl1_->currentWidget()->objectName() : QString();
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void TMainForm::Help1Click()
{
    const QString path = helpPath();
    if (!QFileInfo::exists(path)) {
        QMessageBox::information(this, S(app::kInformation), S(app::kHelpNotFound).arg(path));
        return;
    }
    const QUrl url = helpUrl();
    if (help_opener_) {
        help_opener_(url);
        return;
    }
    // The desktop's viewer; without one, the program's own.
    if (!QDesktopServices::openUrl(url))
        showHelpInWindow(url);
}

void TMainForm::showHelpInWindow(const QUrl &url)
{
    if (!helpViewer_) {
        helpViewer_ = new QTextBrowser;
        helpViewer_->setObjectName(QStringLiteral("HelpViewer"));
        helpViewer_->setAttribute(Qt::WA_DeleteOnClose, false);
        helpViewer_->setOpenExternalLinks(true);
        helpViewer_->resize(900, 700);
    }
    helpViewer_->setWindowTitle(S(app::kHelpCaption));
    helpViewer_->setSource(url);
    helpViewer_->show();
    helpViewer_->raise();
}

void TMainForm::Debug1Click()
{
    if (station_.settings().debugLogLevel > 2 && open_link_window_)
        open_link_window_();
}

void TMainForm::N23Click()
{
    // The window lives for the whole run: a missing file keeps showing the text shown before.
    frmOpLog_->setMenuCaption(N23_->text().remove(u'&'));
    frmOpLog_->exec();
}

void TMainForm::N_AuditClick()
{
    if (frmAuditTrail_)
        frmAuditTrail_->exec();
}

void TMainForm::N_TasksClick()
{
    // The task list comes with the link, after this window.
    if (!station_.hasLink())
        return;
    if (!frmTasks_) {
        frmTasks_ = new TfrmTasks(station_.taskList(), station_.modules(),
                                  [this](int server) {
                                      return server >= 0 && server < station_.link().serverCount()
                                                 ? station_.link().server(server).name
                                                 : QString();
                                  },
                                  this);
        if (!station_.settings().localization.isEmpty() && !station_.languageMissing())
            Translator::applyToWindow(station_.language(), frmTasks_);
    }
    frmTasks_->exec();
}

void TMainForm::N1Click()
{
    if (!station_.rights().has(AccessRights::Right::ReCross))
        return;
    crossForm_->exec();
}

void TMainForm::PageControl1Change(int)
{
    QWidget *left = shown_tab_;
    shown_tab_ = PageControl1_->currentWidget();
    if (settling_tabs_)
        return;
    settling_tabs_ = true;
    if (isdn_page_ && shown_tab_ == tabSheet(QStringLiteral("TabSheet9")))
        isdn_page_->tabShown();
    if (classes_page_ && left == tabSheet(QStringLiteral("TabSheet2")))
        classes_page_->settleBeforeLeaving();
    // A write of the black list that begins shows its progress on its own tab.
    if (black_list_page_ && left == tabSheet(QStringLiteral("TabSheet3")) && black_list_page_->settleBeforeLeaving())
        PageControl1_->setCurrentWidget(left);
    settling_tabs_ = false;
}

QAction *TMainForm::menuCommand(const QString &objectName) const
{
    std::function<QAction *(const QList<QAction *> &)> find = [&](const QList<QAction *> &actions) -> QAction * {
        for (QAction *a : actions) {
            if (a->objectName() == objectName)
                return a;
            if (a->menu())
                if (QAction *inner = find(a->menu()->actions()))
                    return inner;
        }
        return nullptr;
    };
    return find(menuBar()->actions());
}

bool TMainForm::CheckPassw(bool userChange) { return access_->CheckPassw(userChange); }

bool TMainForm::startupLogin()
{
    startup_login_ = true;
    const bool ok = CheckPassw(false);
    startup_login_ = false;
    const QList<std::function<void()>> waiting = std::exchange(after_login_, {});
    if (!ok)
        return false;
    show();
    // The boxes open from the event loop, over the window.
    for (const auto &f : waiting)
        QTimer::singleShot(0, this, f);
    return true;
}

void TMainForm::showAfterLogin(std::function<void()> show)
{
    if (startup_login_)
        after_login_.append(std::move(show));
    else
        show();
}

void TMainForm::showUser()
{
    const QString user = station_.rights().currentUser();
    lblUser_->setText(user.isEmpty() ? QString() : S(app::kUserInStatus) + user);
}

void TMainForm::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if (e->key() == Qt::Key_Escape && (e->modifiers() & all) == all) {
        access_->openForcedConnection();
        return;
    }
    QMainWindow::keyPressEvent(e);
}
