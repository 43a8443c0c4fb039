/*
 * Builds the editor's main window and routes every operator action to the RackEditor, which holds
 * the document and its undo stack. The constructor loads the language and catalogue before
 * building widgets, since type names and board names come from them, then connects the editor's
 * signals so that updateWidgets rebuilds counters, lists, the front and the packet labels after
 * every change. Widgets report back to the editor through small slots, and signal blockers keep
 * those rebuilds from echoing back as new selections. File commands go through maybeSave, askFile
 * and saveAs; closing with unsaved changes asks first unless a termination request set
 * close_without_questions_.
 */
#include "TStationForm.h"

#include "BlockStripPainter.h"
#include "CatalogueGrid.h"
#include "FrontGrid.h"
#include "RackColumns.h"
#include "equipment/ui/FrontSheetPainter.h"
#include "front_editor/BlockPresets.h"
#include "front_editor/EditorLanguage.h"
#include "front_editor/EditorStrings.h"
#include "front_editor/RackDocumentStrings.h"
#include "front_editor/RackEditor.h"
#include "platform/LanguageFile.h"
#include "platform/ui/Named.h"
#include "platform/ui/Translator.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#ifndef PANORAL_VERSION
// Without a defined version the about text shows "0".
#define PANORAL_VERSION "0"
#endif

namespace {

// Rows are taken as 19 pixels high when lists are sized to their entries.
constexpr int kListRowHeight = 19;

QToolButton *arrowButton(QWidget *parent, const char *name, Qt::ArrowType arrow)
{
    auto *b = named(new QToolButton(parent), name);
    b->setArrowType(arrow);
    // Fixed at 22 × 18 so an up and a down button stack beside a counter.
    b->setFixedSize(22, 18);
    return b;
}

QLabel *counterField(QWidget *parent, const char *name)
{
    auto *l = named(new QLabel(parent), name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(48);
    l->setAutoFillBackground(true);
    // The Base role with auto fill gives the read-only number an input field's background.
    l->setBackgroundRole(QPalette::Base);
    return l;
}

// A group box with a read-only number and its up and down buttons.
QGroupBox *counterGroup(QWidget *parent, const char *name, const QString &title, QLabel *field, QToolButton *up,
                        QToolButton *down)
{
    auto *g = named(new QGroupBox(title, parent), name);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(up);
    buttons->addWidget(down);
    auto *row = new QHBoxLayout(g);
    row->setContentsMargins(6, 2, 6, 4);
    // The stretch factor 1 lets the number take the row's free width while the buttons keep their
    // fixed size.
    row->addWidget(field, 1);
    row->addLayout(buttons);
    return g;
}

void fitListHeight(QListWidget *list, int rows)
{
    // The height fits the rows plus both frames and two spare pixels: 5 rows with a 1-pixel frame
    // give 99, and 0 rows are sized as 1.
    list->setFixedHeight(std::max(1, rows) * kListRowHeight + 2 * list->frameWidth() + 2);
}

// Two upper-case hex digits: 10 gives "0A", 255 gives "FF"; larger values give more digits.
QString hexByte(int v) { return QString::number(v, 16).toUpper().rightJustified(2, u'0'); }

} // namespace

TStationForm::TStationForm(const ProgramDir &dir, QWidget *parent)
    : QMainWindow(parent), dir_(dir), editor_(new RackEditor(dir, this)), pictures_(dir)
{
    setObjectName(QStringLiteral("TStationForm"));
    // The named strings, so that the language file can replace them.
    StringRegistry::instance().registerKeys(front_editor::kEditorTexts, std::size(front_editor::kEditorTexts));
    // Both key sets are registered before the language file is applied, so its translations find
    // these keys.
    StringRegistry::instance().registerKeys(front_editor::kRackDocumentTexts, std::size(front_editor::kRackDocumentTexts));

    // The language first: the named strings name the type list and the catalogue's boards.
    std::optional<LanguageFile> language;
    const QString languagePath = EditorLanguage::filePath(dir_);
    if (!languagePath.isEmpty())
        language = LanguageFile::load(languagePath);
    // No language path or a failed load leaves language empty, and the registry drops any
    // translation for the built-in strings.
    if (language)
        language->applyToRegistry();
    else
        StringRegistry::instance().clearTranslation();
    // The catalogue's message is kept and shown once the window appears, not here before it
    // exists.
    catalogue_message_ = catalogue_.load(dir_);

    buildMenus();
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    columns->setContentsMargins(6, 6, 6, 6);
    columns->setSpacing(8);
    columns->addWidget(buildLeftColumn(), 0, Qt::AlignTop);
    columns->addWidget(buildMiddleColumn(), 0, Qt::AlignTop);
    columns->addWidget(buildCatalogue(), 1, Qt::AlignTop);
    setCentralWidget(central);
    buildPacketPanel();
    buildAbout();
    // The catalogue frame is shown only when the catalogue asks for it; hidden, it takes no room
    // in the layout.
    TFrame1_->setVisible(catalogue_.showsSelector());
    fillTypeList();
    // The translator works on the finished widget tree, so it runs after every build step;
    // applyLanguage then sets the texts that come from named strings.
    if (language)
        Translator::applyToWindow(*language, this);
    applyLanguage();

    connect(editor_, &RackEditor::documentChanged, this, &TStationForm::updateWidgets);
    connect(editor_, &RackEditor::selectionChanged, this, &TStationForm::updateWidgets);
    connect(editor_, &RackEditor::fileNameChanged, this, &TStationForm::updateCaption);
    connect(editor_, &RackEditor::modifiedChanged, this, &TStationForm::updateCaption);
    connect(CasAdv_, &FrontGrid::boardDropped, this, &TStationForm::CasAdvDragDrop);
    connect(CasAdv_, &FrontGrid::removeRequested, this, &TStationForm::CasAdvKeyDown);
    connect(advcg_, &RackColumns::rackClicked, editor_, &RackEditor::selectRack);
    // The row check stops a list rebuild that reselects the current rack from calling selectRack
    // again.
    connect(StativListbox_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != editor_->currentRack())
            editor_->selectRack(row);
    });
    connect(BlokListbox_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != editor_->currentBlock())
            editor_->selectBlock(row);
    });
    // itemClicked rather than a row change, so clicking the already marked type still applies it.
    connect(teztype_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { teztypeClick(teztype_->row(item)); });

    // The file dialog is a replaceable member; it returns an empty string on cancel or when
    // nothing is selected.
    choose_file_ = [](QWidget *parent, bool save, const QString &filter, const QString &directory) {
        QFileDialog dialog(parent, QString(), directory, filter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
    };

    // The main window takes its layout's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Called once here because the editor's signals have not fired yet.
    updateWidgets();
    updateCaption();
}

TStationForm::~TStationForm() = default;

void TStationForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = named(bar->addMenu(QStringLiteral("Файл")), "File1");
    N1_ = named(file->addAction(QStringLiteral("Новый")), "N1");
    N1_->setShortcut(QKeySequence::New);
    N2_ = named(file->addAction(QStringLiteral("Открыть...")), "N2");
    N2_->setShortcut(QKeySequence::Open);
    N3_ = named(file->addAction(QStringLiteral("Сохранить")), "N3");
    N3_->setShortcut(QKeySequence::Save);
    N4_ = named(file->addAction(QStringLiteral("Сохранить копию...")), "N4");
    file->addSeparator();
    ExportSvg1_ = named(file->addAction(QStringLiteral("Экспорт фасадов в SVG...")), "ExportSvg1");
    ExportPdf1_ = named(file->addAction(QStringLiteral("Экспорт фасадов в PDF...")), "ExportPdf1");
    file->addSeparator();
    N7_ = named(file->addAction(QStringLiteral("О программе")), "N7");
    N6_ = named(file->addAction(QStringLiteral("Закрыть")), "N6");

    QMenu *edit = named(bar->addMenu(QStringLiteral("Правка")), "Edit1");
    // Undo and redo come from the editor's stack, which enables them only while there is something
    // to undo or redo.
    Undo1_ = named(editor_->undoStack().createUndoAction(this, S(front_editor::kUndo)), "Undo1");
    Undo1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1_ = named(editor_->undoStack().createRedoAction(this, S(front_editor::kRedo)), "Redo1");
    Redo1_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addAction(Undo1_);
    edit->addAction(Redo1_);

    connect(N1_, &QAction::triggered, this, &TStationForm::N1Click);
    connect(N2_, &QAction::triggered, this, &TStationForm::N2Click);
    connect(N3_, &QAction::triggered, this, &TStationForm::N3Click);
    connect(N4_, &QAction::triggered, this, &TStationForm::N4Click);
    connect(N6_, &QAction::triggered, this, &TStationForm::N6Click);
    connect(N7_, &QAction::triggered, this, &TStationForm::N7Click);
    connect(ExportSvg1_, &QAction::triggered, this, &TStationForm::ExportSvg1Click);
    connect(ExportPdf1_, &QAction::triggered, this, &TStationForm::ExportPdf1Click);

    QToolBar *tools = named(addToolBar(QString()), "ToolBar1");
    tools->setMovable(false);
    tools->setFloatable(false);
    // The toolbar can be neither moved, floated nor hidden from the context menu.
    tools->toggleViewAction()->setEnabled(false);
    auto toolButton = [this, tools](const char *name, QStyle::StandardPixmap icon, QAction *action) {
        auto *b = named(new QToolButton(tools), name);
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(icon));
        // Each tool button triggers its menu action, so the toolbar and the menu run the same
        // handler.
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        tools->addWidget(b);
        return b;
    };
    SpeedButton3_ = toolButton("SpeedButton3", QStyle::SP_FileIcon, N1_);
    SpeedButton1_ = toolButton("SpeedButton1", QStyle::SP_DialogOpenButton, N2_);
    SpeedButton2_ = toolButton("SpeedButton2", QStyle::SP_DialogSaveButton, N3_);
}

QWidget *TStationForm::buildLeftColumn()
{
    auto *column = new QWidget(this);
    column->setFixedWidth(150);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    teztype_ = named(new QListWidget(column), "teztype");
    teztype_->setSelectionMode(QAbstractItemView::SingleSelection);
    teztype_->setUniformItemSizes(true);
    // The type list is as tall as the whole preset list, so it never scrolls.
    fitListHeight(teztype_, int(BlockPresets::kTypeList.size()));
    v->addWidget(teztype_);

    rackCount_ = counterField(column, "edtRackCount");
    BitBtn5_ = arrowButton(column, "BitBtn5", Qt::UpArrow);
    BitBtn6_ = arrowButton(column, "BitBtn6", Qt::DownArrow);
    GroupBox3_ = counterGroup(column, "GroupBox3", QStringLiteral("Количество стативов"), rackCount_, BitBtn5_, BitBtn6_);
    v->addWidget(GroupBox3_);

    blockCount_ = counterField(column, "edtBlockCount");
    BitBtn3_ = arrowButton(column, "BitBtn3", Qt::UpArrow);
    BitBtn4_ = arrowButton(column, "BitBtn4", Qt::DownArrow);
    GroupBox2_ = counterGroup(column, "GroupBox2", QStringLiteral("Количество блоков"), blockCount_, BitBtn3_, BitBtn4_);
    v->addWidget(GroupBox2_);

    moduleNumber_ = counterField(column, "edtModuleNumber");
    BitBtn9_ = arrowButton(column, "BitBtn9", Qt::UpArrow);
    BitBtn10_ = arrowButton(column, "BitBtn10", Qt::DownArrow);
    GroupBox4_ = counterGroup(column, "GroupBox4", QStringLiteral("Номер модуля"), moduleNumber_, BitBtn9_, BitBtn10_);
    v->addWidget(GroupBox4_);

    GroupBox5_ = named(new QGroupBox(column), "GroupBox5");
    auto *blocks = new QVBoxLayout(GroupBox5_);
    blocks->setContentsMargins(6, 2, 6, 6);
    BlokListbox_ = named(new QListWidget(GroupBox5_), "BlokListbox");
    BlokListbox_->setUniformItemSizes(true);
    blocks->addWidget(BlokListbox_);
    v->addWidget(GroupBox5_);
    v->addStretch(1);

    // One entry per rack; the rack selector above the front is what the operator sees.
    StativListbox_ = named(new QListWidget(column), "StativListbox");
    // Hidden but still filled by updateWidgets, so it mirrors the current rack.
    StativListbox_->hide();

    // The window keeps its size: room for a rack of the most blocks, and the module number's
    // place kept while the group is hidden.
    QSizePolicy keep = GroupBox4_->sizePolicy();
    // A hidden module-number group keeps its height, so the block list below does not move.
    keep.setRetainSizeWhenHidden(true);
    GroupBox4_->setSizePolicy(keep);
    fitListHeight(BlokListbox_, RackDocument::kMaxBlocks);
    // The column's minimum height is fixed while the block list is sized for kMaxBlocks, so the
    // column keeps that height when the list later shrinks to fewer blocks.
    column->setMinimumHeight(column->sizeHint().height());

    connect(BitBtn5_, &QToolButton::clicked, this, &TStationForm::BitBtn5Click);
    connect(BitBtn6_, &QToolButton::clicked, this, &TStationForm::BitBtn6Click);
    connect(BitBtn3_, &QToolButton::clicked, this, &TStationForm::BitBtn3Click);
    connect(BitBtn4_, &QToolButton::clicked, this, &TStationForm::BitBtn4Click);
    connect(BitBtn9_, &QToolButton::clicked, this, &TStationForm::BitBtn9Click);
    connect(BitBtn10_, &QToolButton::clicked, this, &TStationForm::BitBtn10Click);
    return column;
}

QWidget *TStationForm::buildMiddleColumn()
{
    auto *column = new QWidget(this);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    advcg_ = new RackColumns(column);
    v->addWidget(advcg_, 0, Qt::AlignLeft);
    // Room for the largest front (25 slots, full height), so that the window keeps its size.
    auto *frontArea = new QWidget(column);
    // 25 slots × 20 + 1 = 501 wide and 20 + 250 + 55 + 1 = 326 high.
    frontArea->setFixedSize(25 * BlockStripPainter::kColumnWidth + 1,
                            BlockStripPainter::kHeaderHeight + 250 + BlockStripPainter::kNameRowHeight + 1);
    // The front grid is a child of the fixed area, outside any layout, and sets its own size from
    // the block in refresh.
    CasAdv_ = new FrontGrid(*editor_, pictures_, frontArea);
    v->addWidget(frontArea, 0, Qt::AlignLeft);
    auto *packets = new QHBoxLayout;
    Panel3_ = named(new QLabel(column), "Panel3");
    Panel4_ = named(new QLabel(column), "Panel4");
    for (QLabel *panel : {Panel3_, Panel4_}) {
        QSizePolicy keep = panel->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        panel->setSizePolicy(keep);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setMinimumWidth(150);
        // The panels get their double clicks through eventFilter, which opens the packet panel for
        // their slot.
        panel->installEventFilter(this);
    }
    packets->addWidget(Panel3_);
    packets->addStretch(1);
    packets->addWidget(Panel4_);
    v->addLayout(packets);
    v->addStretch(1);
    return column;
}

QWidget *TStationForm::buildCatalogue()
{
    TFrame1_ = named(new QFrame(this), "TFrame1");
    TFrame1_->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(TFrame1_);
    v->setContentsMargins(2, 2, 2, 2);
    SelectorAdv_ = new CatalogueGrid(catalogue_, pictures_, TFrame1_);
    auto *scroll = named(new QScrollArea(TFrame1_), "SelectorScroll");
    scroll->setWidget(SelectorAdv_);
    scroll->setWidgetResizable(false);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Fixed at 320 wide and tall enough for the largest picture row, the name row and a horizontal
    // scroll bar, so the window does not change size with the catalogue.
    scroll->setFixedSize(320, 250 + CatalogueGrid::kNameRowHeight + 2 + scroll->horizontalScrollBar()->sizeHint().height() + 4);
    v->addWidget(scroll);
    return TFrame1_;
}

void TStationForm::buildPacketPanel()
{
    // The panel is a free child of the central widget, outside any layout, placed by
    // openPacketPanel below the front.
    Panel6_ = named(new QFrame(centralWidget()), "Panel6");
    Panel6_->setFrameShape(QFrame::Panel);
    Panel6_->setFrameShadow(QFrame::Raised);
    Panel6_->setAutoFillBackground(true);
    Label2_ = named(new QLabel(QStringLiteral("Номер пакета: "), Panel6_), "Label2");
    AdvSpinEdit6_ = named(new QSpinBox(Panel6_), "AdvSpinEdit6");
    // Packet numbers run from 0 to 0x7F and are shown in hex with a 0x prefix.
    AdvSpinEdit6_->setRange(0, 0x7F);
    AdvSpinEdit6_->setDisplayIntegerBase(16);
    AdvSpinEdit6_->setPrefix(QStringLiteral("0x"));
    BitBtn8_ = named(new QToolButton(Panel6_), "BitBtn8");
    BitBtn8_->setText(QStringLiteral("OK"));
    BitBtn7_ = named(new QToolButton(Panel6_), "BitBtn7");
    BitBtn7_->setText(QStringLiteral("Закрыть"));
    auto *row = new QHBoxLayout(Panel6_);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(Label2_);
    row->addWidget(AdvSpinEdit6_);
    row->addWidget(BitBtn8_);
    row->addWidget(BitBtn7_);
    Panel6_->adjustSize();
    Panel6_->hide();
    connect(BitBtn8_, &QToolButton::clicked, this, &TStationForm::BitBtn8Click);
    connect(BitBtn7_, &QToolButton::clicked, this, &TStationForm::BitBtn7Click);
}

void TStationForm::buildAbout()
{
    SpeedForm1_ = named(new QDialog(this), "SpeedForm1");
    SpeedForm1_->setModal(true);
    aboutText_ = named(new QLabel(SpeedForm1_), "lblAbout");
    aboutText_->setAlignment(Qt::AlignCenter);
    aboutText_->setMargin(12);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, SpeedForm1_);
    connect(buttons, &QDialogButtonBox::accepted, SpeedForm1_, &QDialog::accept);
    auto *v = new QVBoxLayout(SpeedForm1_);
    v->addWidget(aboutText_);
    v->addWidget(buttons);
}

void TStationForm::applyLanguage()
{
    // What the named strings give, now that they are the language's.
    SpeedForm1_->setWindowTitle(S(front_editor::kAboutCaption));
    const QString about = S(front_editor::kAboutText);
    // The version goes in only where the about text has a %1; a text without it stays as written.
    aboutText_->setText(about.contains(QLatin1String("%1")) ? about.arg(QLatin1String(PANORAL_VERSION)) : about);
    Undo1_->setText(S(front_editor::kUndo));
    Redo1_->setText(S(front_editor::kRedo));
    // The toolbar's hints are the captions of the menu items.
    SpeedButton3_->setToolTip(N1_->text());
    SpeedButton1_->setToolTip(N2_->text());
    SpeedButton2_->setToolTip(N3_->text());
}

void TStationForm::fillTypeList()
{
    teztype_->clear();
    for (quint8 code : BlockPresets::kTypeList)
        teztype_->addItem(BlockPresets::typeName(code));
}

void TStationForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Later shows, such as after minimizing, repeat nothing.
    if (shown_once_)
        return;
    // The flag is set first; the zero timer then runs the warning after the show has been handled,
    // so the box opens over a visible window.
    shown_once_ = true;
    // The catalogue's trouble is told once the window stands.
    if (!catalogue_message_.isEmpty())
        QTimer::singleShot(0, this, [this] { QMessageBox::warning(this, S(front_editor::kWarning), catalogue_message_); });
}

void TStationForm::updateCaption()
{
    const QString name = editor_->fileName().isEmpty() ? S(front_editor::kUntitled) : QDir::toNativeSeparators(editor_->fileName());
    // The trailing star marks unsaved changes.
    setWindowTitle(editor_->isModified() ? name + QStringLiteral(" *") : name);
}

QString TStationForm::packetCaption(int slot) const
{
    const RackBlock &b = editor_->block();
    // A slot past the block's end reads as 0xFF; a facil of 5 gives the label's trimmed text
    // followed by " 0x05".
    const int facil = slot < b.slotCount() ? b.slotRecords[size_t(slot)].facil : 0xFF;
    // The label's caption ends in a space (language files lose trailing blanks).
    return Label2_->text().trimmed() + QStringLiteral(" 0x") + hexByte(facil);
}

void TStationForm::updateWidgets()
{
    const RackDocument &doc = editor_->document();
    const int racks = int(doc.racks.size());
    QStringList rackNames;
    for (int i = 0; i < racks; ++i)
        rackNames << S(front_editor::kRackPrefix) + QString::number(i);
    advcg_->setRacks(rackNames, editor_->currentRack());
    {
        // Blockers stop clear and setCurrentRow from firing currentRowChanged, which would call
        // back into the editor during a rebuild.
        const QSignalBlocker blocker(StativListbox_);
        StativListbox_->clear();
        StativListbox_->addItems(rackNames);
        StativListbox_->setCurrentRow(editor_->currentRack());
    }
    rackCount_->setText(QString::number(racks));
    // The buttons grey out at the limits: at most kMaxRacks racks, at least one.
    BitBtn5_->setEnabled(racks < RackDocument::kMaxRacks);
    BitBtn6_->setEnabled(racks > 1);

    GroupBox5_->setTitle(rackNames.value(editor_->currentRack()));
    const int blocks = int(editor_->rack().blocks.size());
    {
        const QSignalBlocker blocker(BlokListbox_);
        BlokListbox_->clear();
        for (int i = 0; i < blocks; ++i)
            BlokListbox_->addItem(S(front_editor::kBlockPrefix) + QString::number(i));
        BlokListbox_->setCurrentRow(editor_->currentBlock());
        // The block list is refitted to the current rack's blocks, within the room reserved for
        // kMaxBlocks.
        fitListHeight(BlokListbox_, blocks);
    }
    blockCount_->setText(QString::number(blocks));
    BitBtn3_->setEnabled(blocks < RackDocument::kMaxBlocks);
    BitBtn4_->setEnabled(blocks > 1);

    const RackBlock &block = editor_->block();
    GroupBox4_->setVisible(RackEditor::showsModuleNumber(block));
    moduleNumber_->setText(QString::number(block.moduleNumber));
    // The module number stays within 0 to 255.
    BitBtn9_->setEnabled(block.moduleNumber < 255);
    BitBtn10_->setEnabled(block.moduleNumber > 0);

    {
        const QSignalBlocker blocker(teztype_);
        const auto it = std::find(BlockPresets::kTypeList.begin(), BlockPresets::kTypeList.end(), block.type);
        // A type outside the preset list leaves the list without a selection.
        if (it == BlockPresets::kTypeList.end())
            teztype_->setCurrentRow(-1);
        else
            teztype_->setCurrentRow(int(it - BlockPresets::kTypeList.begin()));
    }

    // The front follows the current block before the packet labels read its slots.
    CasAdv_->refresh();
    const bool packets = RackEditor::showsPackets(block);
    Panel3_->setVisible(packets);
    Panel4_->setVisible(packets);
    if (packets) {
        // Slots 11 and 12 give the packet numbers shown on the left and right panels.
        Panel3_->setText(packetCaption(11));
        Panel4_->setText(packetCaption(12));
    } else {
        // A block without packets also closes any open packet panel, whose slot would no longer
        // apply.
        Panel6_->hide();
    }
    updateCaption();
}

bool TStationForm::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == Panel3_) {
            openPacketPanel(11);
            // The double click is consumed so the label does nothing else with it.
            return true;
        }
        if (watched == Panel4_) {
            openPacketPanel(12);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TStationForm::openPacketPanel(int slot)
{
    packet_slot_ = slot;
    // Left under the front for slot 11, right for slot 12.
    const QPoint front = CasAdv_->mapTo(centralWidget(), QPoint(0, CasAdv_->height()));
    Panel6_->adjustSize();
    // 16 pixels in for slot 11, 264 for slot 12, and 4 pixels below the front.
    Panel6_->move(front.x() + (slot == 11 ? 16 : 264), front.y() + 4);
    AdvSpinEdit6_->setValue(editor_->packetStartValue(slot));
    Panel6_->show();
    Panel6_->raise();
    AdvSpinEdit6_->setFocus();
    // Focus and selection let the operator type a new number at once.
    AdvSpinEdit6_->selectAll();
}

void TStationForm::BitBtn8Click()
{
    switch (editor_->setPacketNumber(packet_slot_, AdvSpinEdit6_->value())) {
    case RackEditor::PacketResult::Conflict:
        // On a conflict the panel stays open so another number can be tried.
        QMessageBox::warning(this, S(front_editor::kWarning), S(front_editor::kPacketConflict));
        return;
    case RackEditor::PacketResult::Set:
    case RackEditor::PacketResult::NoBoard:
    // Any other outcome closes the panel; the editor has already made or refused the change.
    case RackEditor::PacketResult::OutOfRange:
        Panel6_->hide();
        return;
    }
}

void TStationForm::BitBtn7Click() { Panel6_->hide(); }

void TStationForm::teztypeClick(int entry)
{
    const quint8 code = RackEditor::typeOfListEntry(entry);
    // A code of 0 from the list changes nothing.
    if (code != 0)
        editor_->chooseBlockType(code);
}

void TStationForm::CasAdvDragDrop(int catalogueIndex, int column)
{
    // Guards against an index beyond the catalogue, which the drag payload decoder does not check.
    if (catalogueIndex < 0 || catalogueIndex >= catalogue_.size())
        return;
    // The rules refuse silently; the front shows what was placed.
    editor_->placeBoard(catalogue_.entry(catalogueIndex), column);
}

void TStationForm::CasAdvKeyDown(int column) { editor_->removeBoard(column); }

void TStationForm::BitBtn5Click() { editor_->addRack(); }
void TStationForm::BitBtn6Click() { editor_->removeLastRack(); }
void TStationForm::BitBtn3Click() { editor_->addBlock(); }
void TStationForm::BitBtn4Click() { editor_->removeLastBlock(); }
void TStationForm::BitBtn9Click() { editor_->moduleNumberUp(); }
void TStationForm::BitBtn10Click() { editor_->moduleNumberDown(); }

QString TStationForm::askFile(bool save, const QString &filter, const QString &suffix)
{
    // The dialog opens in the station's root directory.
    QString path = choose_file_(this, save, filter, dir_.root());
    // A cancelled dialog gives an empty path; otherwise a name typed without extension gets the
    // default one, so "rack" becomes "rack.xml".
    if (path.isEmpty())
        return {};
    // The default extension of the save dialogs.
    if (save && QFileInfo(path).suffix().isEmpty())
        path += suffix;
    return path;
}

bool TStationForm::maybeSave()
{
    // With nothing unsaved, or after a termination request, the action goes on without asking.
    if (!editor_->isModified() || close_without_questions_)
        return true;
    const QString name = editor_->fileName().isEmpty() ? S(front_editor::kUntitled) : QFileInfo(editor_->fileName()).fileName();
    const auto answer = QMessageBox::question(this, windowTitle(), S(front_editor::kSaveChanges).arg(name),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // A save that fails or is cancelled returns false, so the caller stops too.
    if (answer == QMessageBox::Save)
        return saveDocument();
    // Cancel returns false and stops the caller; Discard lets it go on with the changes lost.
    return answer == QMessageBox::Discard;
}

bool TStationForm::saveAs(const QString &path)
{
    const QStringList problems = editor_->checksBeforeSave();
    // The check's problems are listed with a question; the default No keeps a quick Enter from
    // saving a flawed document.
    if (!problems.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, S(front_editor::kCheckCaption), problems.join(u'\n') + QStringLiteral("\n\n") + S(front_editor::kCheckQuestion),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return false;
    }
    QString error;
    // On failure the path and the editor's error text are shown and false is returned.
    if (!editor_->save(path, &error)) {
        QMessageBox::critical(this, S(front_editor::kError), S(front_editor::kSaveFailed).arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}

bool TStationForm::saveDocument()
{
    QString path = editor_->fileName();
    // An untitled document asks for a path, with .xml as the default extension.
    if (path.isEmpty())
        path = askFile(true, S(front_editor::kXmlFilter), QStringLiteral(".xml"));
    return !path.isEmpty() && saveAs(path);
}

void TStationForm::N1Click()
{
    // The operator confirms a new document before the unsaved-changes question comes.
    if (QMessageBox::question(this, windowTitle(), S(front_editor::kCreateNew), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!maybeSave())
        return;
    Panel6_->hide();
    // The packet panel is closed first because its slot belongs to the old document.
    editor_->newDocument();
}

void TStationForm::N2Click()
{
    if (!maybeSave())
        return;
    const QString path = askFile(false, S(front_editor::kXmlFilter), QString());
    if (path.isEmpty())
        return;
    QString error;
    QStringList warnings;
    if (!editor_->open(path, &error, &warnings)) {
        // The document on screen stays as it was.
        QMessageBox::critical(this, S(front_editor::kError), error);
        return;
    }
    Panel6_->hide();
    // Cached pictures are dropped only after a successful open, so the new document's pictures
    // load afresh.
    pictures_.clear();
    // Warnings do not undo the open; they are listed after it.
    if (!warnings.isEmpty())
        QMessageBox::warning(this, S(front_editor::kWarning), warnings.join(u'\n'));
}

void TStationForm::N3Click() { saveDocument(); }

void TStationForm::N4Click()
{
    // A copy under another name; a cancelled dialog leaves the document's own name.
    const QString path = askFile(true, S(front_editor::kXmlFilter), QStringLiteral(".xml"));
    if (!path.isEmpty())
        saveAs(path);
}

void TStationForm::N6Click() { close(); }

void TStationForm::N7Click() { SpeedForm1_->exec(); }

void TStationForm::ExportSvg1Click() { exportFronts(false); }

void TStationForm::ExportPdf1Click() { exportFronts(true); }

void TStationForm::exportFronts(bool pdf)
{
    // The filter and default extension follow the chosen format.
    const QString path = askFile(true, S(pdf ? front_editor::kPdfFilter : front_editor::kSvgFilter), pdf ? QStringLiteral(".pdf") : QStringLiteral(".svg"));
    if (path.isEmpty())
        return;
    // The sheet's title is the file name without its folder, or the untitled text.
    const QString title = editor_->fileName().isEmpty() ? S(front_editor::kUntitled) : QFileInfo(editor_->fileName()).fileName();
    // The document goes through the same painter as the front grid, so the export matches the
    // screen.
    const FrontSheet sheet = BlockStripPainter::sheetOf(editor_->document(), pictures_, title);
    QString error;
    const bool written = pdf ? FrontSheetPainter::exportPdf(sheet, path, &error) : FrontSheetPainter::exportSvg(sheet, path, &error);
    if (!written)
        QMessageBox::critical(this, S(front_editor::kError), S(front_editor::kExportFailed).arg(QDir::toNativeSeparators(path), error));
}

void TStationForm::closeWithoutQuestions()
{
    // The flag makes maybeSave answer true at once, so closeEvent accepts without a question.
    close_without_questions_ = true;
    close();
}

void TStationForm::closeEvent(QCloseEvent *e)
{
    // Cancelling the question, or a save that fails or is refused, keeps the window open.
    if (!maybeSave()) {
        e->ignore();
        return;
    }
    e->accept();
}
