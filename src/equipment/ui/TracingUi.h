#pragma once

#include <QObject>

class Station;
class TMainForm;
class TracingPage;

// The main window's side of kit tracing: the tab "Трассировка" with its page, fed by the station's
// kit tracing, whose module box the module selectors refill with the others. The tab is enabled
// here: kit tracing comes with the link. Created by the start-up after the link; lives for the run.
class TracingUi : public QObject {
    Q_OBJECT
public:
    TracingUi(TMainForm &main, Station &station);

    TracingPage *page() const { return page_; }

private:
    TracingPage *page_ = nullptr;
};
