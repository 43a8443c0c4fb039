#pragma once

#include <QByteArray>
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The "RAW Data" window (isdnSForm1): the bytes of a block in a grid of eight columns, its header
// fields in boxes, rows added and removed from the grid's pop-up menu, the bytes saved to and
// opened from text files, imported from Intel HEX files, and taken into the packet's block with
// OK. A floating window that stays on top; the ISDN tab owns it and takes its OK.
class TIsdnRawForm : public QDialog {
    Q_OBJECT
public:
    explicit TIsdnRawForm(QWidget *parent = nullptr);

    QTableWidget *isdnAdvSG1() const { return isdnAdvSG1_; }
    QRadioButton *typePri() const { return typePri_; }
    QRadioButton *typeBri() const { return typeBri_; }
    QLineEdit *isdnVerEdt() const { return isdnVerEdt_; }
    QLineEdit *isdnLenEdt() const { return isdnLenEdt_; }
    QLineEdit *isdnChSum() const { return isdnChSum_; }
    QLineEdit *isdnPckEdt() const { return isdnPckEdt_; }
    QCheckBox *isdnVklChBox() const { return isdnVklChBox_; }

    // Fills the grid and the boxes from a block. afterRead: a type byte other than 1 or 2 selects
    // no type, and the checksum box shows byte 2 alone.
    void fill(const QByteArray &block, bool afterRead = false);
    // The bytes of the grid's rows, as OK takes them: cells in order while not empty, up to the
    // limit of the type and length boxes, with the header cells set from the boxes. Nothing, with
    // the reason, when a cell or box is not hexadecimal.
    std::optional<QByteArray> collect(QString *error);
    // The digits of each row, as Save writes them.
    QStringList rowTexts() const;
    // Shows the checksum of the taken block in its cells and its box.
    void showChecksum(const QByteArray &block);

    // The file names are asked for by these (replaced in tests); empty: cancelled.
    std::function<QString()> askSaveName;
    std::function<QString()> askOpenName;
    // The packet selected on the tab, for the import.
    std::function<int()> selectedPacket;

public Q_SLOTS:
    void isdnSBsaveClick();
    void isdnSBLoadClick();
    void isdnSBImportClick();
    void isdnVklChBoxClick(bool on);
    void insertRow(bool after);
    void deleteRow();

Q_SIGNALS:
    // OK was pressed (isdnHTMLButton6).
    void okClicked();
    // A file could not be read or written: the text names the file, line and fault.
    void fileFailed(const QString &text);

private:
    void renumberRows();
    void setCell(int byteIndex, const QString &text);
    QString cell(int byteIndex) const;

    QTableWidget *isdnAdvSG1_;
    QRadioButton *typePri_;
    QRadioButton *typeBri_;
    QLineEdit *isdnVerEdt_;
    QLineEdit *isdnLenEdt_;
    QLineEdit *isdnChSum_;
    QLineEdit *isdnPckEdt_;
    QCheckBox *isdnVklChBox_;
    QMenu *isdnMenu1_;
};
