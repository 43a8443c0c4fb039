#pragma once

#include <QDialog>

class DiagResultCodes;
class QPrinter;
class QPushButton;
class QTableWidget;
class TDiagItem;

// The window "Результаты диагностики": one finished diagnosis with its server, module, kind of
// test, packet, line and directory number, then one row per finding with its time, description,
// limits and measured value. "Печать" prints the grid through the print preview (which also saves
// PDF); "Сохранить в CVS" writes every cell of the grid, semicolon-separated. Opened by a double
// click in the results grid; one window per result.
class TfrmDiagResult : public QDialog {
    Q_OBJECT
public:
    TfrmDiagResult(const TDiagItem &result, const DiagResultCodes *codes, QWidget *parent = nullptr);

    QTableWidget *grid() const { return sgdResult_; }
    // The grid's cells, row by row.
    QList<QStringList> cells() const;
    // The grid as an HTML table under the window's caption.
    QString html() const;

    // Paints the grid on the printer, "Стр. N" at the foot of every page; false when the printer
    // cannot be painted on.
    bool printTo(QPrinter *printer) const;
    bool printToPdf(const QString &path, QString *error = nullptr) const;
    // UTF-8 with a byte-order mark, values separated by ";", CR LF; written in one piece.
    bool saveCsv(const QString &path, QString *error = nullptr) const;

public Q_SLOTS:
    void btnPrintClick();
    void btnSaveCsvClick();

private:
    QTableWidget *sgdResult_;
    QPushButton *btnPrint_, *btnSaveCsv_, *btnClose_;
};
