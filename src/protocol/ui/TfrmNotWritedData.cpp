/*
 * Keeps a tool window that lists modules in data state 3 and lets the operator write or cancel
 * each module's changes. Registry signals reach UpdateModuleData and updateAllModules. These list
 * qualifying modules through listModule, which shows and places the window when it is hidden,
 * prune rows through check, and refresh the main window's caption. Write and cancel first remove
 * the chosen row, then call the LBR8 protocol or the MTX32 writer by module family. afterCommand
 * then restarts tmrCheck_, whose handler compares the list length with length_before_removal_.
 */
#include "TfrmNotWritedData.h"

#include "app/AppStrings.h"
#include "app/ModuleRegistry.h"
#include "app/Station.h"
#include "protocol/Lbr8Protocol.h"
#include "protocol/Mtx32Writer.h"
#include "protocol/ProtocolStrings.h"
#include "platform/ui/TitleFitter.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TfrmNotWritedData::TfrmNotWritedData(Station &station, QWidget *mainWindow, int checkIntervalMs)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), station_(station), main_(mainWindow)
{
    setObjectName(QStringLiteral("TfrmNotWritedData"));
    setWindowTitle(QStringLiteral("Данные не записаны"));

    lstWrite_ = new QListWidget(this);
    lstWrite_->setObjectName(QStringLiteral("lstWrite"));
    btnWrite_ = new QPushButton(QStringLiteral("Записать"), this);
    btnWrite_->setObjectName(QStringLiteral("btnWrite"));
    btnCancelWrite_ = new QPushButton(QStringLiteral("Отменить"), this);
    btnCancelWrite_->setObjectName(QStringLiteral("btnCancelWrite"));
    rgpToWrite_ = new QGroupBox(QStringLiteral("Записать в "), this);
    rgpToWrite_->setObjectName(QStringLiteral("rgpToWrite"));
    ram_ = new QRadioButton(QStringLiteral("ОЗУ"), rgpToWrite_);
    ram_->setObjectName(QStringLiteral("rgpToWriteRam"));
    rom_ = new QRadioButton(QStringLiteral("ПЗУ"), rgpToWrite_);
    rom_->setObjectName(QStringLiteral("rgpToWriteRom"));
    auto *choice = new QHBoxLayout(rgpToWrite_);
    choice->addWidget(ram_);
    choice->addWidget(rom_);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnWrite_);
    buttons->addWidget(btnCancelWrite_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstWrite_, 1);
    layout->addWidget(rgpToWrite_);
    layout->addLayout(buttons);
    // The list is as high as its modules, at least three of them; the window never cuts its title.
    lstWrite_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Example: a font height of 16 and a frame width of 1 give 48 + 2 + 6 = 56 pixels.
    lstWrite_->setMinimumHeight(lstWrite_->fontMetrics().height() * 3 + 2 * lstWrite_->frameWidth() + 6);

    tmrCheck_ = new QTimer(this);
    tmrCheck_->setObjectName(QStringLiteral("tmrCheck"));
    tmrCheck_->setInterval(checkIntervalMs);

    // Until lstWriteClick sees a chosen row, the buttons stay disabled and the RAM/ROM choice
    // stays hidden.
    resetChoice();
    btnWrite_->setEnabled(false);
    btnCancelWrite_->setEnabled(false);

    connect(lstWrite_, &QListWidget::currentRowChanged, this, &TfrmNotWritedData::lstWriteClick);
    connect(btnWrite_, &QPushButton::clicked, this, &TfrmNotWritedData::btnWriteClick);
    connect(btnCancelWrite_, &QPushButton::clicked, this, &TfrmNotWritedData::btnCancelWriteClick);
    connect(tmrCheck_, &QTimer::timeout, this, &TfrmNotWritedData::tmrCheckTimer);
    ModuleRegistry &registry = station_.modules();
    connect(&registry, &ModuleRegistry::moduleDataUpdated, this, &TfrmNotWritedData::UpdateModuleData);
    connect(&registry, &ModuleRegistry::moduleNodesRefreshRequested, this, &TfrmNotWritedData::updateAllModules);
    connect(&station_, &Station::closingStarted, this, &TfrmNotWritedData::programClosing);
    // LBR8 modules write into RAM or ROM by their own protocol.
    lbr8_writer_ = [this](int moduleIndex, bool toRom) {
        if (toRom)
            station_.lbr8().WriteLbr8ToRom(moduleIndex);
        else
            station_.lbr8().WriteLbr8ToRam(moduleIndex);
    };
}

// True once programClosing has run or the station or module registry reports closing; every update
// slot checks it first.
bool TfrmNotWritedData::closing() const { return closing_ || station_.closing() || station_.modules().closing(); }

int TfrmNotWritedData::moduleAt(int row) const
{
    const QListWidgetItem *item = lstWrite_->item(row);
    // Each item keeps its module index under Qt::UserRole. A row with no item, such as -1 for no
    // current row, gives -1.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int TfrmNotWritedData::rowOf(int moduleIndex) const
{
    // A linear scan that returns -1 when the module is not listed; listModule relies on it to
    // avoid duplicate rows.
    for (int row = 0; row < lstWrite_->count(); ++row)
        if (moduleAt(row) == moduleIndex)
            return row;
    return -1;
}

void TfrmNotWritedData::UpdateModuleData(int moduleIndex)
{
    if (closing())
        return;
    // Listing comes before check. A module that has just left data state 3 is skipped by
    // listModule and then dropped by check.
    listModule(moduleIndex);
    if (isVisible())
        check();
    updateCaption();
}

void TfrmNotWritedData::updateAllModules()
{
    if (closing())
        return;
    for (int i = 0; i < station_.modules().count(); ++i)
        listModule(i);
    if (isVisible())
        check();
    updateCaption();
}

void TfrmNotWritedData::listModule(int moduleIndex)
{
    ModuleRegistry &registry = station_.modules();
    if (!registry.isValidIndex(moduleIndex))
        return;
    const TModulesCollectionItem &m = registry.module(moduleIndex);
    // A module whose write is under way is not offered again until the write has ended.
    if (m.dataState != 3 || m.operationState == 3)
        return;
    // The window is placed only while hidden, so a window the operator has moved stays put as more
    // modules are listed.
    if (!isVisible()) {
        placeAtMainWindow();
        show();
    }
    if (rowOf(moduleIndex) < 0) {
        auto *item = new QListWidgetItem(m.name, lstWrite_);
        item->setData(Qt::UserRole, moduleIndex);
    }
}

void TfrmNotWritedData::updateCaption()
{
    if (!main_)
        return;
    const ModuleRegistry &registry = station_.modules();
    bool notWritten = false;
    // The scan stops at the first module in data state 3 or 4.
    for (int i = 0; i < registry.count() && !notWritten; ++i)
        notWritten = registry.module(i).dataState == 3 || registry.module(i).dataState == 4;
    const QString caption = S(app::kMainCaption) + (notWritten ? S(protocol::kCaptionNotWritten) : QString());
    // The title is set only when it differs, since this runs on every module update.
    if (main_->windowTitle() != caption)
        main_->setWindowTitle(caption);
}

// Example: a main frame spanning x 100 to 899 and a 300-wide window on a screen whose right edge
// is 1919 give 899 + 300 ≤ 1919, so x is 900 at the main frame's top. In the corner case, a client
// bottom of 799, a 20-pixel status bar and a 200-high window give y 580, so the window's last row
// is 779. QRect right() and bottom() are inclusive, hence the +1.
QPoint TfrmNotWritedData::placement(const QRect &mainFrame, const QRect &mainClient, int statusBarHeight,
                                    const QSize &frameSize, const QRect &screen)
{
    QPoint at;
    if (mainFrame.right() + frameSize.width() <= screen.right())
        at = QPoint(mainFrame.right() + 1, mainFrame.top());
    else if (mainFrame.left() - frameSize.width() >= screen.left())
        at = QPoint(mainFrame.left() - frameSize.width(), mainFrame.top());
    else
        at = QPoint(mainClient.left(), mainClient.bottom() - statusBarHeight + 1 - frameSize.height());
    // qMax keeps the upper bound from falling below the lower one when the window is wider or
    // taller than the screen; the window then sits at the screen's left or top edge.
    at.setX(qBound(screen.left(), at.x(), qMax(screen.left(), screen.right() + 1 - frameSize.width())));
    at.setY(qBound(screen.top(), at.y(), qMax(screen.top(), screen.bottom() + 1 - frameSize.height())));
    return at;
}

void TfrmNotWritedData::placeAtMainWindow()
{
    if (!main_)
        return;
    // Sized to its contents and its title, and placed where it hides nothing of the main window's
    // commands.
    if (layout())
        layout()->activate();
    // Activating the layout first makes sizeHint count the rows just added.
    resize(sizeHint().expandedTo(QSize(TitleFitter::titleWidth(this), 0)));
    const QRect anchor = main_->frameGeometry();
    // Example: a main frame of 1010x830 around a geometry of 1000x800 adds 10x30 to this window's
    // size.
    QSize size = frameGeometry().size();
    // Before its first showing the window has no frame yet: take the main window's frame as its own.
    if (size == this->size())
        size += anchor.size() - main_->geometry().size();
    const QScreen *screen = main_->screen() ? main_->screen() : QGuiApplication::primaryScreen();
    int statusBar = 0;
    // Only a QMainWindow has a status bar to keep clear; any other main window counts it as zero
    // height.
    if (auto *mainWindow = qobject_cast<QMainWindow *>(main_); mainWindow && mainWindow->statusBar())
        statusBar = mainWindow->statusBar()->height();
    move(placement(anchor, main_->geometry(), statusBar, size, screen ? screen->availableGeometry() : anchor));
}

void TfrmNotWritedData::resetChoice()
{
    rgpToWrite_->hide();
    ram_->setChecked(true);
}

void TfrmNotWritedData::lstWriteClick()
{
    // Reached through currentRowChanged. A row that maps to no module leaves both buttons as they
    // are.
    const int moduleIndex = moduleAt(lstWrite_->currentRow());
    if (moduleIndex < 0)
        return;
    btnWrite_->setEnabled(true);
    btnCancelWrite_->setEnabled(true);
    // The choice appears only for family 1 modules, the ones btnWriteClick sends to the LBR8
    // writer.
    rgpToWrite_->setVisible(station_.modules().module(moduleIndex).family == 1);
}

void TfrmNotWritedData::removeRow(int row)
{
    // tmrCheckTimer later compares the list length against this value.
    length_before_removal_ = lstWrite_->count();
    // Blocking signals keeps the reset of the current row from re-entering lstWriteClick. takeItem
    // hands the item over, hence the delete.
    const QSignalBlocker block(lstWrite_);
    delete lstWrite_->takeItem(row);
    lstWrite_->setCurrentRow(-1);
}

void TfrmNotWritedData::afterCommand()
{
    resetChoice();
    btnWrite_->setEnabled(false);
    btnCancelWrite_->setEnabled(false);
    if (lstWrite_->count() == 0)
        close();
    // The timer restarts even when the window has just closed; its first tick then stops it.
    tmrCheck_->start();
}

void TfrmNotWritedData::btnWriteClick()
{
    // Row and module index are read before removeRow, since afterwards the same row holds the next
    // module or none. The RAM/ROM choice is read for the same reason, because afterCommand resets
    // it.
    const int row = lstWrite_->currentRow();
    const int moduleIndex = moduleAt(row);
    if (moduleIndex < 0)
        return;
    const bool rom = rom_->isChecked();
    removeRow(row);
    if (station_.modules().module(moduleIndex).family == 1) {
        if (lbr8_writer_)
            lbr8_writer_(moduleIndex, rom);
    } else {
        station_.mtx32Writer().EncodeModuleChanges(moduleIndex);
    }
    afterCommand();
}

void TfrmNotWritedData::btnCancelWriteClick()
{
    const int row = lstWrite_->currentRow();
    const int moduleIndex = moduleAt(row);
    if (moduleIndex < 0)
        return;
    removeRow(row);
    // Here only family 2 goes to the MTX32 writer; every other family is cancelled through the
    // LBR8 protocol.
    if (station_.modules().module(moduleIndex).family == 2)
        station_.mtx32Writer().CancelModuleChanges(moduleIndex);
    else
        station_.lbr8().CancelLbr8Changes(moduleIndex);
    afterCommand();
}

void TfrmNotWritedData::WriteModuleChanges(int moduleIndex)
{
    // Out-of-range indexes and modules of any family but 2 are ignored.
    if (!station_.modules().isValidIndex(moduleIndex) || station_.modules().module(moduleIndex).family != 2)
        return;
    station_.mtx32Writer().EncodeModuleChanges(moduleIndex);
    RemoveModule(moduleIndex);
}

// Unlike afterCommand, only Write is disabled and the timer is not restarted; the caption is
// refreshed at once.
void TfrmNotWritedData::RemoveModule(int moduleIndex)
{
    const int row = rowOf(moduleIndex);
    if (row >= 0)
        removeRow(row);
    resetChoice();
    btnWrite_->setEnabled(false);
    if (lstWrite_->count() == 0)
        close();
    updateCaption();
}

void TfrmNotWritedData::tmrCheckTimer()
{
    // The check waits for the list to be as long as before the last removal (a module was listed
    // again meanwhile); until then the timer only stops itself.
    if (lstWrite_->count() != length_before_removal_) {
        tmrCheck_->stop();
        return;
    }
    // Example: with three rows and one removed, the count is 2 against 3, so the first tick stops
    // the timer. If a module was listed again meanwhile, the count is back to 3, check runs here
    // and the timer keeps ticking.
    check();
}

void TfrmNotWritedData::check()
{
    const ModuleRegistry &registry = station_.modules();
    bool removed = false;
    // Rows are visited from the end, so removing one does not shift the rows still to visit. A row
    // goes when its module index is invalid or its data state is no longer 3.
    for (int row = lstWrite_->count() - 1; row >= 0; --row) {
        const int moduleIndex = moduleAt(row);
        if (!registry.isValidIndex(moduleIndex) || registry.module(moduleIndex).dataState != 3) {
            removeRow(row);
            removed = true;
        }
    }
    // When nothing was removed, the buttons and the current choice are left alone.
    if (!removed)
        return;
    btnWrite_->setEnabled(false);
    btnCancelWrite_->setEnabled(false);
    resetChoice();
    if (lstWrite_->count() == 0)
        close();
}

void TfrmNotWritedData::programClosing()
{
    // closing_ makes every later update slot return at once, so the window is not shown again.
    closing_ = true;
    tmrCheck_->stop();
    close();
}
