#pragma once

#include <QApplication>

// The application object: no exception may cross the event loop, so one that reaches the
// dispatch is shown in an error box and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The whole program: single running copy, station, main window, login, event loop, close.
int runZelvar(int argc, char **argv);
