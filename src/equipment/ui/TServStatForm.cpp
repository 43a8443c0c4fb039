#include "TServStatForm.h"

#include "app/AppStrings.h"
#include "app/RegistryStrings.h"
#include "equipment/EquipmentStrings.h"
#include "equipment/RackFile.h"
#include "equipment/RackFileStrings.h"
#include "events/EventLog.h"
#include "link/LinkStrings.h"
#include "link/ServerLink.h"
#include "link/ServersFile.h"
#include "xml/XmlError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TServStatForm::TServStatForm(ServerLink &link, EventLog &events, const ProgramDir &dir, QWidget *parent)
    : QDialog(parent), link_(link), events_(events), dir_(dir)
{
    setObjectName(QStringLiteral("TServStatForm"));
    setWindowTitle(QStringLiteral("Stativs"));
    resize(520, 300);

    asgXml_ = new QTableWidget(this);
    asgXml_->setObjectName(QStringLiteral("asgXml"));
    asgXml_->setColumnCount(2);
    asgXml_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    asgXml_->setSelectionMode(QAbstractItemView::SingleSelection);
    asgXml_->horizontalHeader()->setStretchLastSection(true);
    asgXml_->setColumnWidth(0, 220);

    btnNew_ = new QPushButton(QStringLiteral("New"), this);
    btnNew_->setObjectName(QStringLiteral("btnNew"));
    btnChange_ = new QPushButton(QStringLiteral("Change"), this);
    btnChange_->setObjectName(QStringLiteral("btnChange"));
    btnClose_ = new QPushButton(QStringLiteral("Close"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNew_);
    buttons->addWidget(btnChange_);
    buttons->addStretch(1);
    buttons->addWidget(btnClose_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(asgXml_);
    layout->addLayout(buttons);

    connect(btnChange_, &QPushButton::clicked, this, &TServStatForm::btnChange_Click);
    connect(btnNew_, &QPushButton::clicked, this, &TServStatForm::btnNew_Click);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);

    choose_file_ = [](QWidget *parent, const QString &directory, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, QString(), directory, filter);
    };
}

QString TServStatForm::editorPath() const
{
    if (!editor_path_.isEmpty())
        return editor_path_;
    // The editor stands in the program directory; a station kept apart from the programs (--home)
    // has it beside the workstation's own executable.
    const QString inStation = dir_.root() + QStringLiteral("panoral");
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/panoral");
    if (!QFileInfo(inStation).isExecutable() && QFileInfo(besideProgram).isExecutable())
        return besideProgram;
    return inStation;
}

void TServStatForm::showEvent(QShowEvent *e)
{
    fillGrid();
    // "New" starts the rack front editor: without it in the program directory there is nothing to
    // start, and the button says so instead of doing nothing.
    const bool editor = QFileInfo(editorPath()).isExecutable();
    btnNew_->setEnabled(editor);
    btnNew_->setToolTip(editor ? QString() : S(equipment::kEditorMissing).arg(editorPath()));
    QDialog::showEvent(e);
}

void TServStatForm::fillGrid()
{
    asgXml_->setHorizontalHeaderLabels({S(equipment::kServerNameHeader), S(equipment::kStativFileHeader)});
    asgXml_->setRowCount(link_.serverCount());
    for (int i = 0; i < link_.serverCount(); ++i) {
        const TSrvRecord &s = link_.server(i);
        asgXml_->setItem(i, 0, new QTableWidgetItem(s.name));
        asgXml_->setItem(i, 1, new QTableWidgetItem(s.rackFile.isEmpty() ? QString() : QFileInfo(s.rackFile).fileName()));
    }
}

void TServStatForm::showError(const QString &text) { QMessageBox::critical(this, S(app::kError), text); }

void TServStatForm::btnChange_Click()
{
    const int row = asgXml_->currentRow();
    if (row < 0 || row >= link_.serverCount() || !asgXml_->currentItem())
        return;
    const QString chosen = choose_file_(this, dir_.root(), S(equipment::kXmlFilter));
    if (chosen.isEmpty())
        return;

    // Rack files live in the program directory, where the servers file names them without a
    // folder; a file elsewhere would be looked for there under its bare name.
    const QFileInfo info(chosen);
    if (QDir(info.absolutePath()).canonicalPath() != QDir(dir_.root()).canonicalPath()) {
        showError(S(equipment::kNotInProgramDir).arg(QDir::toNativeSeparators(dir_.root())));
        return;
    }
    const QString name = info.fileName();
    const QString path = dir_.file(name);
    if (!QFileInfo::exists(path)) {
        showError(S(rackfile::kFileNotFound));
        return;
    }

    // The server keeps its rack until the new file has been read completely.
    auto rack = std::make_shared<TStativ>();
    rack->serverIndex = row;
    try {
        RackFile::LoadRackFile(*rack, path);
    } catch (const XmlError &e) {
        const QString text = S(linkstr::kRackFileError).arg(name, e.message());
        events_.AddServerEvent(1, 3, row, text);
        showError(text);
        return;
    }
    link_.setRack(row, std::move(rack), path);
    asgXml_->setItem(row, 1, new QTableWidgetItem(name));
    QString error;
    if (!ServersFile::writeString(link_.serversFilePath(), link_.server(row).name, QStringLiteral("StativFile"), name,
                                  &error))
        showError(S(registry::kSaveFailed).arg(link_.serversFilePath(), error));
    Q_EMIT rackChanged(row);
}

void TServStatForm::btnNew_Click()
{
    // Started by its full path with no shell, on this station; the two programs then run on their
    // own.
    QProcess editor;
    editor.setProgram(editorPath());
    editor.setArguments({QStringLiteral("--home"), dir_.root()});
    editor.setWorkingDirectory(dir_.root());
    if (!editor.startDetached(&editor_pid_))
        events_.AddEvent(2, 2, -1, -1, S(equipment::kEditorNotStarted).arg(editorPath(), editor.errorString()));
}
