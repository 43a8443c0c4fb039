#pragma once

#include <QObject>

class QWidget;

// Small windows sized to their titles: a dialog or tool window whose title bar would cut its
// caption is widened when it is shown (the message boxes size themselves). Installed on the
// application by the program's start-up; the helpers serve windows that place themselves.
class TitleFitter : public QObject {
    Q_OBJECT
public:
    explicit TitleFitter(QObject *parent = nullptr) : QObject(parent) {}

    // The width the window's frame needs so that the title bar shows its whole caption beside the
    // window's icon and buttons.
    static int titleWidth(const QWidget *window);
    // Widens the window to its title (never narrower than its layout wants).
    static void fit(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
