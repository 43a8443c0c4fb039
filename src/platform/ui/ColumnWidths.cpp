/*
 * Keeps a header's section widths in an ini-file section, one integer key per column. The
 * constructor loads saved widths; each operator resize then restarts a single-shot timer, so a
 * burst of resizes gives one save, and flush or the destructor write a waiting save at once.
 * loading_ masks resizes this object makes itself, so they neither mark widths as operator-set nor
 * schedule a save.
 */
#include "ColumnWidths.h"

#include "platform/IniFile.h"

#include <QHeaderView>
#include <QTimer>

namespace {
// Saved widths outside 1..4000 are ignored and the column keeps its current size.
constexpr int kMaxColumnWidth = 4000;
constexpr int kSaveDelayMs = 500;
} // namespace

ColumnWidths::ColumnWidths(QHeaderView *header, const QString &iniPath, const QString &section)
    : QObject(header)
    , header_(header)
    , path_(iniPath)
    , section_(section)
    , pending_(new QTimer(this))
{
    pending_->setSingleShot(true);
    pending_->setInterval(kSaveDelayMs);
    connect(pending_, &QTimer::timeout, this, &ColumnWidths::save);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    load();
    // Setting operator_set_ here also stops every later fitToContents.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        if (loading_)
            return;
        operator_set_ = true;
        pending_->start();
    });
}

ColumnWidths::~ColumnWidths() { flush(); }

void ColumnWidths::flush()
{
    if (pending_->isActive()) {
        pending_->stop();
        save();
    }
}

void ColumnWidths::fitToContents()
{
    if (operator_set_)
        return;
    loading_ = true;
    header_->resizeSections(QHeaderView::ResizeToContents);
    loading_ = false;
}

void ColumnWidths::load()
{
    const IniFile ini = IniFile::load(path_);
    loading_ = true;
    for (int c = 0; c < header_->count(); ++c) {
        const std::optional<int> width = ini.readInteger(section_, QStringLiteral("Col%1").arg(c), -1);
        // A missing key yields the default -1 or no value, both skipped.
        if (width && *width > 0 && *width <= kMaxColumnWidth) {
            header_->resizeSection(c, *width);
            operator_set_ = true;
        }
    }
    loading_ = false;
}

void ColumnWidths::save()
{
    // Read again: other grids keep their sections in the same file.
    IniFile ini = IniFile::load(path_);
    // Every column is written with its current size, including columns never resized.
    for (int c = 0; c < header_->count(); ++c)
        ini.writeInteger(section_, QStringLiteral("Col%1").arg(c), header_->sectionSize(c));
    ini.saveAs(path_);
}
