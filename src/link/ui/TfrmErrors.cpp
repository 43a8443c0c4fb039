/*
 * Shows the run's error lines in a red, read-only view. The lines the error list already holds are
 * copied in when the window is built, and each later line arrives through the list's lineAdded
 * signal, so the window fills even while it is hidden.
 */
#include "TfrmErrors.h"

#include "link/ErrorList.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmErrors::TfrmErrors(ErrorList &errors, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmErrors"));
    setWindowTitle(QStringLiteral("Ошибки"));
    resize(640, 360);
    memErrors_ = new QPlainTextEdit(this);
    memErrors_->setObjectName(QStringLiteral("memErrors"));
    memErrors_->setReadOnly(true);
    // The window shows what the list keeps: the newest lines.
    memErrors_->setMaximumBlockCount(errors.maxLines());
    QPalette p = memErrors_->palette();
    p.setColor(QPalette::Text, Qt::red);
    memErrors_->setPalette(p);
    btnClose_ = new QPushButton(QStringLiteral("&Close"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memErrors_);
    layout->addLayout(buttons);
    connect(btnClose_, &QPushButton::clicked, this, &TfrmErrors::btnCloseClick);

    // Replaying the kept lines before connecting puts the list's present contents first; later
    // lines are appended after them.
    for (const QString &line : errors.lines())
        addLine(line);
    connect(&errors, &ErrorList::lineAdded, this, &TfrmErrors::addLine);
}

void TfrmErrors::addLine(const QString &line) { memErrors_->appendPlainText(line); }

// Closes the dialog with the accepted result, which ends its modal run.
void TfrmErrors::btnCloseClick() { accept(); }
