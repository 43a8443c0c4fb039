#pragma once

#include <QApplication>

// The rack front editor's application object: no exception may cross the event loop, so one that
// reaches the dispatch is shown in an error box and the editor goes on.
class PanoralApplication : public QApplication {
    Q_OBJECT
public:
    PanoralApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The whole editor: "--version", the station directory ("--home DIR"), one running copy per user
// and station (a second start brings the first to the front and ends), the window, the event loop.
int runPanoral(int argc, char **argv);
