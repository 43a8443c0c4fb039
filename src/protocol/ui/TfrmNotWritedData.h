#pragma once

#include <QWidget>
#include <functional>

class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class Station;

// The window of unwritten data "Данные не записаны": a small tool window, beside the main window
// or over its bottom left corner, that lists the modules whose data were changed and not yet written (data state 3), with the
// buttons "Записать" and "Отменить" for the chosen module and, for an LBR8 module, the choice of
// RAM or ROM. It also keeps the main window's caption: "  (ДАННЫЕ НЕ ЗАПИСАНЫ)" is added while a
// module has data state 3 or 4. Created with the main window for the whole run; it follows the
// module registry's UpdateModuleData and the refresh of every module's node.
class TfrmNotWritedData : public QWidget {
    Q_OBJECT
public:
    // Writes an LBR8 module's changes into RAM (toRom false) or ROM; the station's LBR8 protocol
    // unless replaced.
    using Lbr8Writer = std::function<void(int moduleIndex, bool toRom)>;

    TfrmNotWritedData(Station &station, QWidget *mainWindow, int checkIntervalMs = 100);

    void setLbr8Writer(Lbr8Writer writer) { lbr8_writer_ = std::move(writer); }

    QListWidget *lstWrite() const { return lstWrite_; }
    QPushButton *btnWrite() const { return btnWrite_; }
    QPushButton *btnCancelWrite() const { return btnCancelWrite_; }
    QGroupBox *rgpToWrite() const { return rgpToWrite_; }
    QRadioButton *rgpToWriteRam() const { return ram_; }
    QRadioButton *rgpToWriteRom() const { return rom_; }
    QTimer *tmrCheck() const { return tmrCheck_; }
    // The module index of a row of the list.
    int moduleAt(int row) const;
    // Where the window goes: beside the main window when the screen has room (right, else left),
    // top aligned; otherwise in the main window's bottom left corner above the status bar, over the
    // last rows of its lists; always inside the screen.
    static QPoint placement(const QRect &mainFrame, const QRect &mainClient, int statusBarHeight,
                            const QSize &frameSize, const QRect &screen);

public Q_SLOTS:
    // The module's data changed or its data state did: a module with data state 3 (and no write
    // under way) is listed, the window shown where it hides none of the main window's commands; items of modules no
    // longer changed go; the main window's caption follows. Nothing happens while the program is
    // closing.
    void UpdateModuleData(int moduleIndex);
    // The same for every module (the refresh of every module's node).
    void updateAllModules();
    // "Записать данные" of the equipment tree for an MTX module: its changes are written and the
    // module leaves the list (RemoveModule).
    void WriteModuleChanges(int moduleIndex);
    // The removal from the list of unwritten changes that follows the tree's write commands: the
    // module's item goes, the RAM/ROM choice is hidden and reset, "Записать" is disabled and the
    // window closes when the list is empty.
    void RemoveModule(int moduleIndex);
    // Handlers.
    void lstWriteClick();
    void btnWriteClick();
    void btnCancelWriteClick();
    void tmrCheckTimer();
    // The program closes: the timer stops, the window closes and stays closed.
    void programClosing();

private:
    int rowOf(int moduleIndex) const;
    void listModule(int moduleIndex);
    void removeRow(int row);
    void afterCommand();
    void check();
    void updateCaption();
    void placeAtMainWindow();
    void resetChoice();
    bool closing() const;

    Station &station_;
    QWidget *main_;
    QListWidget *lstWrite_;
    QPushButton *btnWrite_, *btnCancelWrite_;
    QGroupBox *rgpToWrite_;
    QRadioButton *ram_, *rom_;
    QTimer *tmrCheck_;
    Lbr8Writer lbr8_writer_;
    int length_before_removal_ = -1;
    bool closing_ = false;
};
