// The ISDN tab and its raw window against the simulated exchange, driven as an operator drives
// them: a packet read, one subscriber's call hold ticked and written, the module's block changed
// there and read back; the raw bytes saved to a text file and opened again, a block imported from
// an Intel HEX file, taken with OK and written; a broken HEX file told with its line.

#include "IsdnBlocks.h"
#include "access/AccessRights.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "app/ui/TMainForm.h"
#include "isdn/IsdnExchange.h"
#include "isdn/TISDNBRI.h"
#include "isdn/ui/IsdnPage.h"
#include "isdn/ui/TIsdnRawForm.h"
#include "link/ServerLink.h"
#include "support/SimProcess.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Timeout in milliseconds for every QTRY wait, long enough for the simulated exchange to start and
// answer.
constexpr int kWait = 120000;

// The simulator's exchange: one server with one mtx32 module carrying ISDN packets 9 and 10, the
// first with more settings than the second.
const char *kIsdnPageExchange = R"({
  "servers": [
    { "name": "АТС-1", "password": "orsen-demo",
      "modules": [
        { "number": 0, "model": "mtx32", "name": "МТХ32 ISDN",
          "lines": [ { "from": 0, "to": 3, "number": "2210100" } ],
          "isdn": [ { "packet": 9, "active": 24, "thousands": "4567", "hundreds": "89", "aon": "1234" },
                    { "packet": 10, "active": 3 } ],
          "ini": { "Timeout": 3000, "RetryCnt": 3 } }
      ] }
  ]
})";

} // namespace

class IsdnPageSimTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Starts the simulator, writes a station with the ISDN option into a temporary directory, logs
    // in with all rights, shows the main form, connects to server 0 and waits until the module's
    // data is in and the ISDN tab is shown, enabled and current.
    void init();
    void cleanup();
    void readTickHoldWriteReadBack();
    void rawWindowFiles();

private:
    QByteArray simBlock(int packet);
    void clickWhenEnabled(QToolButton *button);
    void grab(QWidget *w, const QString &name);
    IsdnPage *page() { return form_->isdnPage(); }

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<TMainForm> form_;
    int index_ = -1;
};

void IsdnPageSimTest::init()
{
    sim_ = std::make_unique<SimProcess>(QJsonDocument::fromJson(kIsdnPageExchange).object());
    QVERIFY2(sim_->start(), qPrintable(sim_->errorString()));
    dir_ = std::make_unique<QTemporaryDir>();
    SimProcess::StationOptions options;
    options.options.insert(QStringLiteral("ISDN"), QStringLiteral("1"));
    QVERIFY2(sim_->writeStation(dir_->path(), options), qPrintable(sim_->errorString()));
    station_ = std::make_unique<Station>(ProgramDir(dir_->path()));
    station_->createDataModule();
    QVERIFY(station_->initialize() == Station::StartResult::Ok);
    station_->rights().setUser(QStringLiteral("ADMIN"), AccessRights::kAllRights);
    form_ = std::make_unique<TMainForm>(*station_);
    QVERIFY(station_->createLink() == Station::LinkResult::Ok);
    form_->resize(1100, 720);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    station_->link().ConnectToServer(0);
    ModuleRegistry &modules = station_->modules();
    // The module appears only after the server answers, so its index is looked up after the wait.
    QTRY_VERIFY_WITH_TIMEOUT(modules.findModule(0, 0) >= 0, kWait);
    index_ = modules.findModule(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(int(modules.module(index_).dataState), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(form_->tabShown(QStringLiteral("TabSheet9")), kWait);
    QTabWidget *tabs = form_->pageControl();
    QVERIFY(tabs->isTabEnabled(tabs->indexOf(form_->tabSheet(QStringLiteral("TabSheet9")))));
    tabs->setCurrentWidget(form_->tabSheet(QStringLiteral("TabSheet9")));
    QVERIFY(page());
}

// Closes the form without its questions, so no dialog blocks the run, then destroys in dependency
// order: the form holds a reference to the station, the station was built on the directory, and
// the simulator goes last.
void IsdnPageSimTest::cleanup()
{
    if (form_)
        form_->closeWithoutQuestions();
    form_.reset();
    station_.reset();
    dir_.reset();
    sim_.reset();
}

// Asks the simulator for its own copy of a packet's block; an answer without the "ok " prefix
// gives an empty array, which fails any later comparison.
QByteArray IsdnPageSimTest::simBlock(int packet)
{
    const QString answer = sim_->command(QStringLiteral("isdn 0 0 %1").arg(packet));
    return answer.startsWith(QLatin1String("ok ")) ? QByteArray::fromHex(answer.mid(3).toLatin1()) : QByteArray();
}

// Waits for the button to be enabled, then clicks it; on timeout the message shows the button's
// name, the status label, the exchange's busy flag, the operation state and the queue size, to
// tell why it stayed off.
void IsdnPageSimTest::clickWhenEnabled(QToolButton *button)
{
    QTRY_VERIFY2_WITH_TIMEOUT(button->isEnabled(),
                              qPrintable(button->objectName() + QLatin1Char(' ') + page()->Label38()->text() + QLatin1Char(' ')
                                         + QString::number(station_->isdn().isBusy(index_))
                                         + QString::number(station_->modules().module(index_).operationState)
                                         + QString::number(station_->modules().module(index_).dataQueue.size())),
                              kWait);
    button->click();
}

// Saves a screenshot only when ZELVAR_SHOTS names a directory; otherwise it does nothing.
void IsdnPageSimTest::grab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZELVAR_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void IsdnPageSimTest::readTickHoldWriteReadBack()
{
    IsdnPage *p = page();
    QCOMPARE(p->cbxISDNModule()->currentText(), QStringLiteral("0 - МТХ32 ISDN"));
    QCOMPARE(p->cbxISDNPacket()->count(), 2);
    // Packets are listed as two hex digits, so packet 10 shows as 0A.
    QCOMPARE(p->cbxISDNPacket()->itemText(0), QStringLiteral("09"));
    QCOMPARE(p->cbxISDNPacket()->itemText(1), QStringLiteral("0A"));
    // Nothing read yet: no grids, nothing to write.
    QVERIFY(!p->isdnAdvSG2()->isVisible());
    QVERIFY(!p->isdnSBwrite()->isEnabled());

    clickWhenEnabled(p->isdnSBread());
    QTRY_VERIFY_WITH_TIMEOUT(p->isdnAdvSG2()->isVisible(), kWait);
    QCOMPARE(p->Label38()->text(), QStringLiteral("Чтение данных завершено.\n\rПолучено 1336 byte."));
    QVERIFY(p->GroupBox2()->isVisible());
    QCOMPARE(p->isdnAdvSG2()->item(5, 0)->text(), QStringLiteral("4567805"));
    QCOMPARE(p->isdnAdvSG4()->item(0, 0)->text(), QStringLiteral("4567"));
    QCOMPARE(p->isdnAdvSG2()->item(30, 4)->checkState(), Qt::Unchecked);   // inactive, shown red
    QCOMPARE(p->isdnAdvSG2()->item(30, 4)->foreground().color(), QColor(Qt::red));
    grab(form_.get(), QStringLiteral("isdn-tab"));

    // Subscriber 5: call hold ticked brings call forwarding.
    p->isdnAdvSG2()->setCurrentCell(5, 0);
    QCOMPARE(p->isdnAdvSG3()->item(1, 0)->checkState(), Qt::Unchecked);
    // Ticking row 1 also ticks row 0 of isdnAdvSG3 and columns 7 and 6 of the subscriber grid.
    p->isdnAdvSG3()->item(1, 0)->setCheckState(Qt::Checked);
    QCOMPARE(p->isdnAdvSG3()->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(p->isdnAdvSG2()->item(5, 7)->checkState(), Qt::Checked);
    QCOMPARE(p->isdnAdvSG2()->item(5, 6)->checkState(), Qt::Checked);
    // A CLIR of 3 is refused and the value stays.
    p->isdnAdvSG3()->item(4, 0)->setText(QStringLiteral("3"));
    QCOMPARE(p->isdnAdvSG3()->item(4, 0)->text(), QStringLiteral("0"));
    QVERIFY(p->Label38()->text().contains(QStringLiteral("\"3\"")));

    // The module's copy before the write, for the comparison below.
    const QByteArray before = simBlock(9);
    clickWhenEnabled(p->isdnSBwrite());
    QTRY_COMPARE_WITH_TIMEOUT(p->Label38()->text(), QStringLiteral("Записано успешно"), kWait);
    const QByteArray after = simBlock(9);
    // Byte 428 becomes 0Fh, while the first 400 bytes behind the header stay as they were.
    QCOMPARE(quint8(after[408 + 20]), quint8(0x0F));
    QCOMPARE(after.mid(8, 400), before.mid(8, 400));

    // Read back: the grid shows the module's block.
    clickWhenEnabled(p->isdnSBread());
    QTRY_COMPARE_WITH_TIMEOUT(p->Label38()->text(), QStringLiteral("Чтение данных завершено.\n\rПолучено 1336 byte."), kWait);
    QCOMPARE(station_->isdn().object(index_, 9)->data(), after);
    QCOMPARE(p->isdnAdvSG2()->item(5, 7)->checkState(), Qt::Checked);
}

void IsdnPageSimTest::rawWindowFiles()
{
    IsdnPage *p = page();
    clickWhenEnabled(p->isdnSBread());
    QTRY_VERIFY_WITH_TIMEOUT(p->isdnAdvSG2()->isVisible(), kWait);
    const QByteArray block = simBlock(9);

    TIsdnRawForm *raw = p->isdnSForm1();
    clickWhenEnabled(p->isdnSBRaw());
    QVERIFY(raw->isVisible());
    // 167 rows of 8 bytes cover the 1336-byte block; the length field shows 00A6 and the packet
    // field 09.
    QCOMPARE(raw->isdnAdvSG1()->rowCount(), 167);
    QVERIFY(raw->typeBri()->isChecked());
    QCOMPARE(raw->isdnLenEdt()->text(), QStringLiteral("00A6"));
    QCOMPARE(raw->isdnPckEdt()->text(), QStringLiteral("09"));
    grab(raw, QStringLiteral("isdn-raw"));

    // Save, then open the file again: the same bytes.
    QTemporaryDir files;
    const QString text = files.filePath(QStringLiteral("packet9.hex"));
    // The hook returns a fixed path in place of the file dialog.
    raw->askSaveName = [&] { return text; };
    raw->findChild<QToolButton *>(QStringLiteral("isdnSBsave"))->click();
    QFile f(text);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on newline gives 168 pieces, since the file ends with a newline after its 167
    // rows.
    QCOMPARE(lines.size(), 168);   // 167 lines and the end
    f.close();
    // Sixteen zero bytes blank the rows, so the load must restore them.
    raw->fill(QByteArray(16, '\0'));
    raw->askOpenName = [&] { return text; };
    raw->findChild<QToolButton *>(QStringLiteral("isdnSBLoad"))->click();
    // The rows, joined, equal the whole block as uppercase hex, header included.
    QCOMPARE(raw->rowTexts().join(QString()).toLatin1(), block.toHex().toUpper());

    // Import a HEX file whose block gives subscriber 6 call forwarding, take it and write it.
    QByteArray changed = block;
    // Byte 432 becomes 07h; only the bytes behind the 8-byte header go into the HEX file.
    changed[408 + 24] = 0x07;
    const QString hex = files.filePath(QStringLiteral("packet9-import.hex"));
    {
        QFile h(hex);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write(isdntest::intelHex(changed.mid(8)));
    }
    raw->askOpenName = [&] { return hex; };
    // The import rebuilds the header, so the BRI type and the length 00A6 come back and
    // isdnVklChBox is ticked.
    raw->findChild<QToolButton *>(QStringLiteral("isdnSBImport"))->click();
    QVERIFY(raw->typeBri()->isChecked());
    QCOMPARE(raw->isdnLenEdt()->text(), QStringLiteral("00A6"));
    QVERIFY(raw->isdnVklChBox()->isChecked());
    // This button hands the imported block to the exchange's object, which analyses it, and the
    // subscriber grid follows.
    raw->findChild<QPushButton *>(QStringLiteral("isdnHTMLButton6"))->click();
    auto *bri = dynamic_cast<TISDNBRI *>(station_->isdn().object(index_, 9));
    QVERIFY(bri);
    QVERIFY(bri->complete());
    QVERIFY(bri->subscriber(6).CF1);
    QCOMPARE(p->isdnAdvSG2()->item(6, 6)->checkState(), Qt::Checked);
    clickWhenEnabled(p->isdnSBwrite());
    QTRY_COMPARE_WITH_TIMEOUT(p->Label38()->text(), QStringLiteral("Записано успешно"), kWait);
    QCOMPARE(quint8(simBlock(9)[408 + 24]), quint8(0x07));

    // A HEX file with a wrong checksum on line 3: told with its line, nothing taken.
    QByteArray broken = isdntest::intelHex(QByteArray(64, '\x11'));
    const int third = int(broken.indexOf('\n', broken.indexOf('\n') + 1)) + 1;
    broken[third + 41] = broken[third + 41] == '0' ? '1' : '0';
    {
        QFile h(hex);
        QVERIFY(h.open(QIODevice::WriteOnly | QIODevice::Truncate));
        h.write(broken);
    }
    // Kept to show that the failed import leaves the rows as they were.
    const QStringList shown = raw->rowTexts();
    raw->findChild<QToolButton *>(QStringLiteral("isdnSBImport"))->click();
    QMessageBox *box = nullptr;
    // QTRY polls until the page has a message box named IsdnFileError.
    QTRY_VERIFY((box = p->findChild<QMessageBox *>(QStringLiteral("IsdnFileError"))) != nullptr);
    QVERIFY2(box->text().startsWith(QStringLiteral("Файл packet9-import.hex, строка 3: контрольная сумма")), qPrintable(box->text()));
    box->close();
    QCOMPARE(raw->rowTexts(), shown);
}

QTEST_MAIN(IsdnPageSimTest)
#include "IsdnPageSimTest.moc"
