// The main window's side of the link and the link window, against the simulated exchange.

#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "link/AlertTimer.h"
#include "link/ModuleRequests.h"
#include "link/ServerLink.h"
#include "link/ui/LinkUi.h"
#include "link/ui/TLanCommForm.h"
#include "link/ui/TfrmErrors.h"
#include "platform/TonePlayer.h"
#include "support/SimProcess.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Upper limit, in milliseconds, for each QTRY wait on the simulator.
constexpr int kWait = 30000;

// Exchange description handed to the simulator: one server with termId 4 and one module numbered
// 1, whose main and reserve both run; its name is what the link window lists as "1 - МТХ один".
const char *kExchange = R"({
  "servers": [
    { "name": "Сервер А", "password": "pass-a", "termId": 4,
      "modules": [ { "number": 1, "kind": "mtx", "main": "run", "reserve": "run", "name": "МТХ один" } ] }
  ]
})";

// Runs `act` on the next modal window as soon as it is up (the modal loop keeps the test waiting).
void onNextModal(std::function<void(QWidget *)> act)
{
    // A modal window runs its own event loop and blocks the code that opened it, so a timer
    // polling every 20 ms is how the test reaches it; the timer has no parent and deletes itself
    // after acting once.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            // act runs inside the modal loop and must close the window, or the call that opened it
            // never returns.
            act(w);
        }
    });
    poll->start(20);
}

QAction *menuAction(QMenu *menu, const QString &name)
{
    // Finds an action by objectName; it returns null when no action matches, so callers check the
    // result with QVERIFY.
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

class LinkUiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void statusPanelMenusAndLinkWindow();
    void errorListWindow();
    void alertBoxSoundsUntilClosed();
    void relayQuestionAndTimeBox();

private:
    void start(const QMap<QString, QString> &options = {});
    ServerLink &link() { return station_->link(); }

    // One simulator process serves every test of this class; initTestCase starts it, and cleanup
    // returns server 0 to its starting state after each test.
    SimProcess sim_{QJsonDocument::fromJson(kExchange).object()};
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<TMainForm> main_;
    LinkUi *ui_ = nullptr;
};

void LinkUiTest::initTestCase() { QVERIFY2(sim_.start(), qPrintable(sim_.errorString())); }

void LinkUiTest::init() { dir_ = std::make_unique<QTemporaryDir>(); }

void LinkUiTest::cleanup()
{
    // The main form goes before the station it was built on, and the station is closed before
    // being destroyed.
    main_.reset();
    if (station_)
        station_->close();
    station_.reset();
    // forget, clear, release and a zero skew undo on server 0 whatever a test set up, and each
    // must answer ok so the next test starts from the same exchange.
    QCOMPARE(sim_.command(QStringLiteral("forget 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("clear 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("release 0")), QStringLiteral("ok"));
    QCOMPARE(sim_.command(QStringLiteral("skew 0 0")), QStringLiteral("ok"));
}

void LinkUiTest::start(const QMap<QString, QString> &options)
{
    SimProcess::StationOptions o;
    o.activityTimeoutMs = 600000;
    o.options = options;
    // DebugLogLevel 3 is added to every test's options, over any value the caller passed.
    o.options.insert(QStringLiteral("DebugLogLevel"), QStringLiteral("3"));
    QVERIFY(sim_.writeStation(dir_->path(), o));
    // The station is initialised, the main form is built on it, then the link is created, and only
    // then is LinkUi attached to both; each step is checked before the next.
    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    main_ = std::make_unique<TMainForm>(*station_);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    ui_ = new LinkUi(*main_, *station_);
}

void LinkUiTest::statusPanelMenusAndLinkWindow()
{
    start();
    QCOMPARE(main_->statusPanel(TMainForm::PanelServers), QStringLiteral("Серверов на связи: 0 из 1 "));
    QAction *connectAll = menuAction(main_->menuServers(), QStringLiteral("actConnectToServers"));
    QAction *disconnectAll = menuAction(main_->menuServers(), QStringLiteral("actDisconnectFromServers"));
    QVERIFY(connectAll && disconnectAll);
    QCOMPARE(connectAll->text(), QStringLiteral("Соединенится со всеми серверами"));
    connectAll->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(main_->statusPanel(TMainForm::PanelServers), QStringLiteral("Серверов на связи: 1 из 1 "), kWait);

    // "Debug" at level 3 shows the link window.
    main_->Debug1Click();
    TLanCommForm *form = ui_->lanCommForm();
    QVERIFY(form->isVisible());
    // The module list fills once the module data from the server has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(form->cbxModule2()->count(), 1, kWait);
    QCOMPARE(form->cbxModule2()->itemText(0), QStringLiteral("1 - МТХ один"));
    QVERIFY(form->Memo1()->toPlainText().contains(QStringLiteral("0: Дадим запрос на передачу нам лога...")));

    // "Show Packets" fills the traffic log; "clear" empties it.
    form->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->click();
    QVERIFY(link().showPackets());
    form->findChild<QPushButton *>(QStringLiteral("Button3"))->click();   // Log OFF
    // The click is confirmed on the simulator side, by its session report for server 0.
    QTRY_VERIFY_WITH_TIMEOUT(sim_.command(QStringLiteral("session 0")).contains(QLatin1String("log off")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(form->Memo2()->toPlainText().contains(QStringLiteral("<<< RCV_CMD: 0 : ")), kWait);
    // The sent command appears as a hex dump on the line after its SND_CMD header.
    QVERIFY(form->Memo2()->toPlainText().contains(QStringLiteral(">>> SND_CMD: 0 : \n 1D 04 13 00")));
    form->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    QVERIFY(form->Memo2()->toPlainText().isEmpty());

    // "Send packet" sends the typed bytes as a module frame to the chosen module.
    form->findChild<QLineEdit *>(QStringLiteral("edtPacket"))->setText(QStringLiteral("DD 05 B0 22 03 00 6D 57 02"));
    form->findChild<QPushButton *>(QStringLiteral("btnSend"))->click();
    // The simulator echoes the frame it received with the spaces removed, showing the typed bytes
    // went out unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(sim_.command(QStringLiteral("last-frame 0 1")), QStringLiteral("ok DD05B02203006D5702"), kWait);

    // The main window's "Gvva" switches relaying of the request exchange.
    QVERIFY(ui_->cbxGvva());
    ui_->cbxGvva()->click();
    // A single click on the checkbox turns gvva on in the station's request exchange.
    QVERIFY(station_->requests().gvva());

    disconnectAll->trigger();
    QCOMPARE(main_->statusPanel(TMainForm::PanelServers), QStringLiteral("Серверов на связи: 0 из 1 "));
    // After disconnecting all, no server is left queued for reconnection.
    QVERIFY(link().reconnectionList().isEmpty());
}

void LinkUiTest::errorListWindow()
{
    start();
    link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 6, kWait);
    QVERIFY(sim_.commandOk(QStringLiteral("alarm 0 1 Пожар в кроссе")));
    QTRY_COMPARE_WITH_TIMEOUT(link().errorList().lines().size(), 1, kWait);
    QAction *errors = menuAction(main_->menuService(), QStringLiteral("Errors1"));
    QVERIFY(errors);
    QString shown;
    // Armed before the trigger, because the Errors window is modal and trigger does not return
    // until it closes.
    onNextModal([&shown](QWidget *w) {
        auto *frm = qobject_cast<TfrmErrors *>(w);
        QVERIFY(frm);
        QCOMPARE(frm->windowTitle(), QStringLiteral("Ошибки"));
        QVERIFY(frm->memErrors()->isReadOnly());
        shown = frm->memErrors()->toPlainText();
        frm->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    errors->trigger();
    // The alarm text sent to the simulator appears at the end of the window's contents.
    QVERIFY(shown.endsWith(QStringLiteral("/[00:01]  + ++Пожар в кроссе")));
}

void LinkUiTest::alertBoxSoundsUntilClosed()
{
    start({{QStringLiteral("Sounds"), QStringLiteral("1")}});
    // Created before connecting and cleared once the link is up, so only the melodies queued by
    // the alarm are counted.
    QSignalSpy melodies(&station_->tones(), &TonePlayer::melodyQueued);
    link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 6, kWait);
    melodies.clear();
    QVERIFY(sim_.commandOk(QStringLiteral("alarm 0 1 Авария питания")));
    QTRY_VERIFY_WITH_TIMEOUT(ui_->alertBox(), kWait);
    QMessageBox *box = ui_->alertBox();
    QCOMPARE(box->text(), QStringLiteral("Авария: [00:01]  + ++Авария питания\n\rДополнительная информация в \"Терминале\""));
    // The beeper keeps sounding each second while the box is open.
    QTRY_VERIFY_WITH_TIMEOUT(melodies.size() >= 2, kWait);
    // The first queued melody must be preset 10.
    QCOMPARE(melodies.at(0).at(0).value<QList<Tone>>(), TonePlayer::preset(10));
    QVERIFY(!link().alert().idle());
    box->button(QMessageBox::Ok)->click();
    // Closing the box stops the alert: it becomes idle and its text is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(link().alert().idle(), kWait);
    QVERIFY(link().alert().text().isEmpty());
}

void LinkUiTest::relayQuestionAndTimeBox()
{
    start({{QStringLiteral("ShowBadTimeError"), QStringLiteral("1")}});
    QVERIFY(sim_.commandOk(QStringLiteral("hold 0 10.1.2.3 9100")));
    QString question;
    onNextModal([&question](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        question = box->text();
        box->button(QMessageBox::No)->click();
    });
    link().ConnectToServer(0);
    QTRY_COMPARE_WITH_TIMEOUT(int(link().server(0).state), 7, kWait);
    QCOMPARE(question, QStringLiteral("К 127.0.0.1 подключен 10.1.2.3.\r\nХотите подключиться через него?"));

    QVERIFY(sim_.commandOk(QStringLiteral("release 0")));
    // With ShowBadTimeError set, the skew makes the link show a time box giving the difference in
    // seconds and the allowed maximum of 90.
    QVERIFY(sim_.commandOk(QStringLiteral("skew 0 -300")));
    QString timeText;
    onNextModal([&timeText](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        timeText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    link().ConnectToServer(0);
    QTRY_VERIFY_WITH_TIMEOUT(!timeText.isEmpty(), kWait);
    QVERIFY(timeText.startsWith(QStringLiteral("Время на данном компьютере не совпадает с временем модуля на  30")));
    QVERIFY(timeText.endsWith(QStringLiteral("сек.\r\nМаксимально допустимый интервал 90 сек.")));
}

QTEST_MAIN(LinkUiTest)
#include "LinkUiTest.moc"
