/*
 * Builds the modal comment dialog used when re-crossing: one length-limited line edit above a
 * right-aligned OK button that accepts. prepare resets the field before each showing, and comment
 * reads the text back once exec returns.
 */
#include "CrossDlg.h"

#include "subscribers/CrossJournal.h"
#include "subscribers/SubscribersStrings.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CrossDlg::CrossDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CrossDlg"));
    setWindowTitle(QStringLiteral("Комментарий"));
    setModal(true);
    edtCrossComment_ = new QLineEdit(this);
    edtCrossComment_->setObjectName(QStringLiteral("edtCrossComment"));
    // The field holds at most CrossJournal::kCommentLength characters, so the text from comment()
    // never exceeds that length.
    edtCrossComment_->setMaxLength(CrossJournal::kCommentLength);
    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    // OK is the default button, so Enter in the line edit accepts the dialog.
    btnOk_->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edtCrossComment_);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
}

void CrossDlg::prepare()
{
    edtCrossComment_->setText(S(subscribersText::kComment));
    // Selecting the whole preset text lets the first key typed replace it rather than add to it.
    edtCrossComment_->selectAll();
    edtCrossComment_->setFocus();
}

QString CrossDlg::comment() const { return edtCrossComment_->text(); }
