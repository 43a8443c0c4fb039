#pragma once

#include <QLineEdit>

// A password field: its characters are shown as "*".
inline void maskPasswordEdit(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}
