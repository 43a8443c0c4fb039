#pragma once

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>

class KitTracing;
class ModuleRegistry;
class QComboBox;
class QMenu;
class QSpinBox;
class QTableWidget;
class TTraceLogForm;

// The tab "Трассировка": the module, kind, start and count boxes, the watched grid (acgPaintStat)
// above the kit grid (acgPaint), and the trace log window of the watched kits. A row of the kit grid
// dragged onto the watched grid watches that kit; "Очистить" of the watched grid's popup ends every
// watch. What the grids show is kit tracing's; they are repainted at most once a frame however fast
// the samples come. While the tab is hidden only the watched kits are polled.
class TracingPage : public QWidget {
    Q_OBJECT
public:
    TracingPage(KitTracing &tracing, ModuleRegistry &registry, QWidget *parent = nullptr);

    QComboBox *moduleBox() const { return cbxPaintModule_; }
    QComboBox *kindBox() const { return cbxPaintCompl_; }
    QComboBox *startBox() const { return cbxPaintFrom_; }
    QSpinBox *countBox() const { return spePaintCount_; }
    QTableWidget *kitGrid() const { return acgPaint_; }
    QTableWidget *watchedGrid() const { return acgPaintStat_; }
    QMenu *watchedMenu() const { return watched_menu_; }
    // The trace log window (made at its first opening).
    TTraceLogForm *traceLogForm() const { return trace_log_; }

    // How a refusal is told (tests answer it).
    std::function<void(const QString &)> showMessage;
    // How the trace log window is opened (modally by default).
    std::function<void(TTraceLogForm *)> openTraceLog;

public Q_SLOTS:
    // The module selectors were refilled: the traced module is chosen again while it is listed;
    // else the module the box now names is traced.
    void selectorsRefilled();
    // A drag begins on data row `row` of the kit grid (-1: outside the data rows).
    void beginDrag(int row);
    // The drag is dropped on the watched grid.
    void dropOnWatched();
    // "Очистить" of the watched grid.
    void clearWatched();
    // The "log" button of watched row `row` (1-based).
    void showTraceLog(int row);
    // The grids' cells as kit tracing holds them (the frame timer's handler).
    void repaintCells();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void moduleChosen();
    void rebuild();
    void setUpGrid(QTableWidget *grid, bool withLog);
    void fillRow(QTableWidget *grid, int row, const QStringList &cells);

    KitTracing &tracing_;
    ModuleRegistry &registry_;
    QComboBox *cbxPaintModule_;
    QComboBox *cbxPaintCompl_;
    QComboBox *cbxPaintFrom_;
    QSpinBox *spePaintCount_;
    QTableWidget *acgPaintStat_;
    QTableWidget *acgPaint_;
    QMenu *watched_menu_;
    TTraceLogForm *trace_log_ = nullptr;
    QTimer frame_;
    QPoint press_;
    int drag_kit_ = -1;
    QString drag_kind_;
};
