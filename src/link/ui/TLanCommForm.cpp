/*
 * Builds the link window and keeps it in step with the server link. The link's signals feed the
 * traffic log, the plain log and the button states, while the check boxes and buttons call
 * straight back into the link. The memory view is filled lazily: setMemoryImage stores the image
 * and marks it pending, and showMemoryImage renders it at once if the view is visible, or else
 * from the event filter when the view is next shown. Sending a hand-written packet needs a module
 * target, set from outside, that turns the chosen module name into a server index and module
 * number.
 */
#include "TLanCommForm.h"

#include <QEvent>

#include "link/ServerLink.h"
#include "link/TSrvRecord.h"
#include "platform/HexDump.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The traffic log is a debugging aid; past this many lines its oldest lines go.
constexpr int kMaxLogLines = 20000;

// A read-only, unwrapped, fixed-pitch view that drops its oldest lines once it holds kMaxLogLines.
QPlainTextEdit *makeMemo(const QString &name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setMaximumBlockCount(kMaxLogLines);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

// Wraps one view in a page without margins so that the view fills its tab.
QWidget *page(const QString &name, QWidget *content)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    return w;
}

} // namespace

TLanCommForm::TLanCommForm(ServerLink &link, QWidget *parent) : QWidget(parent, Qt::Window), link_(link)
{
    setObjectName(QStringLiteral("TLanCommForm"));
    setWindowTitle(QStringLiteral("LanComm"));
    resize(820, 560);

    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName(QStringLiteral("PageControl1"));
    Memo2_ = makeMemo(QStringLiteral("Memo2"), this);
    Memo1_ = makeMemo(QStringLiteral("Memo1"), this);
    HexEditor1_ = makeMemo(QStringLiteral("HexEditor1"), this);
    // Zero lifts the line limit that makeMemo set, so a large memory image is never cut at its
    // start.
    HexEditor1_->setMaximumBlockCount(0);
    // The filter catches the view's show event, which is when a pending memory image gets
    // rendered.
    HexEditor1_->installEventFilter(this);
    PageControl1_->addTab(page(QStringLiteral("TabSheet1"), Memo2_), QStringLiteral("Packets"));
    PageControl1_->addTab(page(QStringLiteral("TabSheet2"), Memo1_), QStringLiteral("Log"));
    PageControl1_->addTab(page(QStringLiteral("TabSheet3"), HexEditor1_), QStringLiteral("Memory"));

    CheckBox1_ = new QCheckBox(QStringLiteral("Show Packets"), this);
    CheckBox1_->setObjectName(QStringLiteral("CheckBox1"));
    cbxDropOut_ = new QCheckBox(QStringLiteral("DropoutPackets"), this);
    cbxDropOut_->setObjectName(QStringLiteral("cbxDropOut"));
    Button1_ = new QPushButton(QStringLiteral("Log ON"), this);
    Button1_->setObjectName(QStringLiteral("Button1"));
    Button3_ = new QPushButton(QStringLiteral("Log OFF"), this);
    Button3_->setObjectName(QStringLiteral("Button3"));
    Button2_ = new QPushButton(QStringLiteral("clear"), this);
    Button2_->setObjectName(QStringLiteral("Button2"));
    btnSend_ = new QPushButton(QStringLiteral("Send packet"), this);
    btnSend_->setObjectName(QStringLiteral("btnSend"));
    edtPacket_ = new QLineEdit(this);
    edtPacket_->setObjectName(QStringLiteral("edtPacket"));
    cbxModule2_ = new QComboBox(this);
    cbxModule2_->setObjectName(QStringLiteral("cbxModule2"));
    cbxModule2_->setMinimumContentsLength(20);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row1 = new QHBoxLayout;
    row1->addWidget(CheckBox1_);
    row1->addWidget(cbxDropOut_);
    row1->addStretch();
    row1->addWidget(Button1_);
    row1->addWidget(Button3_);
    row1->addWidget(Button2_);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(cbxModule2_);
    row2->addWidget(edtPacket_, 1);
    row2->addWidget(btnSend_);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(row1);
    panelLayout->addLayout(row2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1_, 1);
    layout->addWidget(panel);

    connect(CheckBox1_, &QCheckBox::toggled, this, &TLanCommForm::CheckBox1Click);
    connect(cbxDropOut_, &QCheckBox::toggled, this, &TLanCommForm::cbxDropOutClick);
    connect(Button1_, &QPushButton::clicked, this, &TLanCommForm::Button1Click);
    connect(Button3_, &QPushButton::clicked, this, &TLanCommForm::Button3Click);
    connect(Button2_, &QPushButton::clicked, this, &TLanCommForm::Button2Click);
    connect(btnSend_, &QPushButton::clicked, this, &TLanCommForm::btnSendClick);
    connect(edtPacket_, &QLineEdit::returnPressed, this, &TLanCommForm::btnSendClick);
    connect(&link_, &ServerLink::trafficLogLine, this, &TLanCommForm::addTrafficLine);
    connect(&link_, &ServerLink::memo1Line, this, &TLanCommForm::addMemo1Line);
    // Link errors land in the plain log beside its other lines.
    connect(&link_, &ServerLink::linkError, this, &TLanCommForm::addMemo1Line);
    // Each server state change re-decides whether the log switch buttons are enabled.
    connect(&link_, &ServerLink::serverStateChanged, this, &TLanCommForm::updateWidgets);

    // The boxes start from the link's current settings; their toggled signals are already
    // connected, so a change here only writes the same value back to the link.
    CheckBox1_->setChecked(link_.showPackets());
    cbxDropOut_->setChecked(link_.dropOutPackets());
    updateWidgets();
}

void TLanCommForm::updateWidgets()
{
    // The count check keeps server(0) from being asked for when no server is known; the log switch
    // buttons act only while server 0 is connected.
    const bool serverZeroUp = link_.serverCount() > 0 && link_.server(0).state == SrvState::Connected;
    Button1_->setEnabled(serverZeroUp);
    Button3_->setEnabled(serverZeroUp);
    // Sending needs a module to choose, so the button stays disabled until a module list with at
    // least one name arrives.
    btnSend_->setEnabled(cbxModule2_->count() > 0);
}

void TLanCommForm::setModuleNames(const QStringList &names)
{
    // The selected name is kept rather than the index, because the new list may order or drop
    // names differently; if the old name is gone, the combo box's own choice after filling stands.
    const QString current = cbxModule2_->currentText();
    cbxModule2_->clear();
    cbxModule2_->addItems(names);
    const int keep = cbxModule2_->findText(current);
    if (keep >= 0)
        cbxModule2_->setCurrentIndex(keep);
    // The module count may have changed, and it decides the send button.
    updateWidgets();
}

void TLanCommForm::setMemoryImage(const QByteArray &image)
{
    memory_image_ = image;
    // The pending flag stays set until a rendering, so an image that arrives while the tab is
    // hidden is drawn when the tab is opened.
    memory_image_pending_ = true;
    if (HexEditor1_->isVisible())
        showMemoryImage();
}

void TLanCommForm::showMemoryImage()
{
    // Cleared first so that the event filter does not render the same image again on the next
    // show.
    memory_image_pending_ = false;
    const QByteArray &image = memory_image_;
    QString text;
    // Reserving room for the whole text spares repeated growth of the string for large images.
    text.reserve(image.size() / 16 * 76);
    for (qsizetype at = 0; at < image.size(); at += 16) {
        if (at > 0)
            text += u'\n';
        // Each row starts with its byte offset as five upper-case hexadecimal digits: the row at
        // byte 32 starts "00020:".
        text += QStringLiteral("%1:").arg(at, 5, 16, QLatin1Char('0')).toUpper();
        // The last row takes only the bytes that are left: a 40-byte image gives rows at 0, 16 and
        // 32, the last with 8 bytes.
        text += hexDump(QByteArrayView(image).sliced(at, qMin<qsizetype>(16, image.size() - at)));
    }
    HexEditor1_->setPlainText(text);
}

bool TLanCommForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the memory view is acted on here; the event is passed on unchanged, so the view still
    // shows normally.
    if (watched == HexEditor1_ && event->type() == QEvent::Show && memory_image_pending_)
        showMemoryImage();
    return QWidget::eventFilter(watched, event);
}

void TLanCommForm::addMemo1Line(const QString &line) { Memo1_->appendPlainText(line); }

void TLanCommForm::addTrafficLine(const QString &line)
{
    QString text = line;
    // Every CR LF pair inside the line becomes a single LF before the line is appended.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Memo2_->appendPlainText(text);
}

// The check box handlers pass the new ticked state to the link; the log buttons ask the link to
// switch logging on or off, and clear empties only the packet log.
void TLanCommForm::CheckBox1Click() { link_.setShowPackets(CheckBox1_->isChecked()); }
void TLanCommForm::cbxDropOutClick() { link_.setDropOutPackets(cbxDropOut_->isChecked()); }
void TLanCommForm::Button1Click() { link_.sendLogSwitch(true); }
void TLanCommForm::Button3Click() { link_.sendLogSwitch(false); }
void TLanCommForm::Button2Click() { Memo2_->clear(); }

void TLanCommForm::btnSendClick()
{
    int server = -1, module = -1;
    // Without a target resolver, without a selection, or with a name the resolver rejects, the
    // press does nothing; server and module are used only after the resolver has filled them.
    if (!target_ || cbxModule2_->currentIndex() < 0 || !target_(cbxModule2_->currentText(), &server, &module))
        return;
    // The line edit's text goes to the link as typed; the link turns it into the packet.
    link_.sendHexPacket(server, module, edtPacket_->text());
}
