#pragma once

#include "PictureCache.h"
#include "front_editor/BoardCatalogue.h"
#include "platform/ProgramDir.h"

#include <QMainWindow>
#include <functional>

class CatalogueGrid;
class FrontGrid;
class QAction;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QToolButton;
class RackColumns;
class RackEditor;

// The rack front editor's window: the menu "Файл" (and "Правка" with undo and redo), the toolbar,
// the type list, the catalogue, the rack and block lists with their counters, the module number,
// the front of the current block with its packet numbers, and the packet panel. It shows the
// editor's document and hands every command to the editor (RackEditor); the questions, file
// dialogs and messages are its own. Created by the start-up; lives for the whole run.
class TStationForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TStationForm(const ProgramDir &dir, QWidget *parent = nullptr);
    ~TStationForm() override;

    RackEditor &editor() { return *editor_; }
    const BoardCatalogue &catalogue() const { return catalogue_; }
    // The catalogue's message of the start (a missing folder, a picture that did not load).
    const QString &catalogueMessage() const { return catalogue_message_; }
    FrontGrid *front() const { return CasAdv_; }
    CatalogueGrid *selector() const { return SelectorAdv_; }
    RackColumns *rackColumns() const { return advcg_; }
    QDialog *aboutPanel() const { return SpeedForm1_; }

    // The file dialogs (replaced by tests): the chosen path, empty when cancelled. save asks with
    // the save dialog, which confirms overwriting.
    using FileChooser = std::function<QString(QWidget *parent, bool save, const QString &filter, const QString &directory)>;
    void setFileChooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

    // Closes without the unsaved-changes question (a termination signal).
    void closeWithoutQuestions();

public Q_SLOTS:
    void N1Click();  // new
    void N2Click();  // open
    void N3Click();  // save
    void N4Click();  // save a copy
    void N6Click();  // close
    void N7Click();  // about
    void ExportSvg1Click();
    void ExportPdf1Click();
    void BitBtn5Click();  // add rack
    void BitBtn6Click();  // remove the last rack
    void BitBtn3Click();  // add block
    void BitBtn4Click();  // remove the last block
    void BitBtn9Click();  // module number up
    void BitBtn10Click(); // module number down
    void BitBtn8Click();  // confirm the packet number
    void BitBtn7Click();  // close the packet panel
    void teztypeClick(int entry);
    void CasAdvDragDrop(int catalogueIndex, int column);
    void CasAdvKeyDown(int column);
    // Opens the packet panel for slot 11 (left) or 12 (right).
    void openPacketPanel(int slot);
    // Shows the editor's document, rack and block.
    void updateWidgets();

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildMenus();
    QWidget *buildLeftColumn();
    QWidget *buildMiddleColumn();
    QWidget *buildCatalogue();
    void buildPacketPanel();
    void buildAbout();
    // The texts that follow from the named strings and the menu captions.
    void applyLanguage();
    void fillTypeList();
    void updateCaption();
    // Asks whether to save a changed document: false when the operator cancels (or saving failed).
    bool maybeSave();
    // Saves under the document's name, asking for one when it has none; false when nothing was saved.
    bool saveDocument();
    bool saveAs(const QString &path);
    QString askFile(bool save, const QString &filter, const QString &suffix);
    void exportFronts(bool pdf);
    QString packetCaption(int slot) const;

    ProgramDir dir_;
    RackEditor *editor_;
    BoardCatalogue catalogue_;
    QString catalogue_message_;
    PictureCache pictures_;
    FileChooser choose_file_;
    bool close_without_questions_ = false;
    bool shown_once_ = false;
    int packet_slot_ = 11;

    QAction *N1_, *N2_, *N3_, *N4_, *N6_, *N7_, *ExportSvg1_, *ExportPdf1_, *Undo1_, *Redo1_;
    QToolButton *SpeedButton3_, *SpeedButton1_, *SpeedButton2_;
    QListWidget *teztype_;
    QFrame *TFrame1_;
    CatalogueGrid *SelectorAdv_;
    QGroupBox *GroupBox3_, *GroupBox2_, *GroupBox4_, *GroupBox5_;
    QLabel *rackCount_, *blockCount_, *moduleNumber_;
    QToolButton *BitBtn5_, *BitBtn6_, *BitBtn3_, *BitBtn4_, *BitBtn9_, *BitBtn10_;
    RackColumns *advcg_;
    QListWidget *StativListbox_;
    QListWidget *BlokListbox_;
    FrontGrid *CasAdv_;
    QLabel *Panel3_, *Panel4_;
    QFrame *Panel6_;
    QLabel *Label2_;
    QSpinBox *AdvSpinEdit6_;
    QToolButton *BitBtn8_, *BitBtn7_;
    QDialog *SpeedForm1_;
    QLabel *aboutText_;
};
