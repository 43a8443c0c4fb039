#pragma once

#include <QString>

class QBoxLayout;
class QDialog;

// The row that ends the small dialogs: "btnOk" (the default button, accepts) and "btnCancel"
// (rejects), right-aligned, appended to the dialog's layout.
void addOkCancelRow(QDialog *dialog, QBoxLayout *layout, const QString &okCaption);
