/*
 * Shows an operator-log file read-only in a fixed-pitch viewer with a line-number gutter. Each
 * showing titles the window with the caption, " - " and the current log's path and loads that
 * file; openFile swaps in another file and retitles only when it loads. The title is the only
 * record of which file is shown: currentLogWritten reloads only while it still names the current
 * log, so a file chosen with the open button is left alone. loadText is the single reader,
 * decoding CP1251 text and reporting failures in an error box.
 */
#include "TfrmOpLog.h"

#include "app/AppStrings.h"
#include "events/EventsStrings.h"
#include "events/OperatorLog.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A read-only text view with a 35-pixel line-number gutter.
class NumberedViewer : public QPlainTextEdit {
public:
    // The gutter is a child widget drawn over the 35-pixel left margin reserved here. When the
    // view scrolls (dy not zero) the gutter scrolls by the same amount; otherwise only the strip
    // matching the updated rectangle is repainted.
    explicit NumberedViewer(QWidget *parent) : QPlainTextEdit(parent), gutter_(new Gutter(this))
    {
        setViewportMargins(kGutterWidth, 0, 0, 0);
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &r, int dy) {
            if (dy)
                gutter_->scroll(0, dy);
            else
                gutter_->update(0, r.y(), kGutterWidth, r.height());
        });
    }

protected:
    // The gutter is not in a layout, so it is resized by hand to follow the contents rectangle on
    // every resize.
    void resizeEvent(QResizeEvent *e) override
    {
        QPlainTextEdit::resizeEvent(e);
        const QRect cr = contentsRect();
        gutter_->setGeometry(QRect(cr.left(), cr.top(), kGutterWidth, cr.height()));
    }

private:
    static constexpr int kGutterWidth = 35;
    class Gutter : public QWidget {
    public:
        explicit Gutter(NumberedViewer *v) : QWidget(v), viewer_(v) {}
    protected:
        // Numbers are drawn from the first visible block down until a block's top passes the
        // gutter's height. Block tops are turned into viewport coordinates with contentOffset.
        // Each number is one-based and right-aligned 4 pixels short of the gutter's edge, so block
        // 0 shows "1".
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(rect(), palette().color(QPalette::Window));
            p.setPen(palette().color(QPalette::PlaceholderText));
            QTextBlock block = viewer_->firstVisibleBlock();
            int top = qRound(viewer_->blockBoundingGeometry(block).translated(viewer_->contentOffset()).top());
            while (block.isValid() && top <= height()) {
                const int h = qRound(viewer_->blockBoundingRect(block).height());
                p.drawText(0, top, kGutterWidth - 4, h, Qt::AlignRight, QString::number(block.blockNumber() + 1));
                top += h;
                block = block.next();
            }
        }
    private:
        NumberedViewer *viewer_;
    };
    Gutter *gutter_;
};

} // namespace

TfrmOpLog::TfrmOpLog(const OperatorLog &log, const QString &menuCaption, QWidget *parent)
    : QDialog(parent), log_(log), menu_caption_(menuCaption)
{
    setObjectName(QStringLiteral("TfrmOpLog"));
    setModal(true);
    resize(720, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    auto *tl = new QHBoxLayout(toolbar);
    tl->setContentsMargins(2, 2, 2, 2);
    btnOpen_ = new QToolButton(toolbar);
    btnOpen_->setObjectName(QStringLiteral("btnOpen"));
    btnOpen_->setAutoRaise(true);
    btnOpen_->setFixedSize(33, 33);
    btnOpen_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    tl->addWidget(btnOpen_);
    tl->addStretch();
    layout->addWidget(toolbar);

    viewer_ = new NumberedViewer(this);
    viewer_->setObjectName(QStringLiteral("SynMemo1"));
    viewer_->setReadOnly(true);
    viewer_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Courier New is taken only when it matches exactly; otherwise the system's fixed-pitch font
    // is used.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    viewer_->setFont(mono.exactMatch() ? mono : QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(viewer_, 1);

    bottom_panel_ = new QWidget(this);
    bottom_panel_->setObjectName(QStringLiteral("Panel1"));
    bottom_panel_->setFixedHeight(40);
    btnClose_ = new QToolButton(bottom_panel_);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setAutoRaise(true);
    btnClose_->setFixedSize(33, 33);
    btnClose_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The close button is placed by hand because the bottom panel has no layout; resizeEvent moves
    // it again.
    btnClose_->move(0, 3);
    layout->addWidget(bottom_panel_);

    connect(btnOpen_, &QToolButton::clicked, this, &TfrmOpLog::btnOpen_Click);
    connect(btnClose_, &QToolButton::clicked, this, &QDialog::accept);
    // A line written to the current log reaches currentLogWritten, which decides whether to
    // reload.
    connect(&log_, &OperatorLog::lineWritten, this, &TfrmOpLog::currentLogWritten);
}

bool TfrmOpLog::loadText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that cannot be read is an error the operator sees; the text shown before stays.
        QMessageBox box(QMessageBox::Critical, S(app::kError), S(events::kOpLogOpenFailed).arg(path, f.errorString()),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("OpLogOpenFailed"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return false;
    }
    // The bytes are decoded as CP1251 and CRLF pairs become single line feeds before the text
    // replaces the viewer's contents.
    viewer_->setPlainText(CodePage::fromCp1251(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    return true;
}

void TfrmOpLog::currentLogWritten()
{
    // A line written while the window shows the current file appears at once.
    if (isVisible() && windowTitle() == menu_caption_ + QLatin1String(" - ") + log_.path())
        loadText(log_.path());
}

void TfrmOpLog::showEvent(QShowEvent *e)
{
    // The title is set before any loading, so it names the current log even when that file is
    // missing or cannot be read.
    setWindowTitle(menu_caption_ + QLatin1String(" - ") + log_.path());
    // When the file does not exist nothing is loaded and no box appears, so the viewer keeps
    // whatever text it showed last.
    if (QFile::exists(log_.path())) {
        // The error box of a file that cannot be read comes once the window is up.
        QFile probe(log_.path());
        if (probe.open(QIODevice::ReadOnly)) {
            probe.close();
            loadText(log_.path());
        } else {
            // Deferring to the event loop lets the dialog appear first, so the error box from
            // loadText opens over a visible window.
            QTimer::singleShot(0, this, [this] { loadText(log_.path()); });
        }
    }
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void TfrmOpLog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Example: a panel 720 pixels wide puts the button at x = 720 / 2 - 33 = 327.
    btnClose_->move(bottom_panel_->width() / 2 - 33, 3);
}

void TfrmOpLog::openFile(const QString &path)
{
    // A cancelled file dialog returns an empty string, which stops here.
    if (path.size() <= 1)
        return;
    if (loadText(path))
        setWindowTitle(menu_caption_ + QLatin1String(" - ") + path);
}

void TfrmOpLog::btnOpen_Click()
{
    const QString dir = QFileInfo(log_.path()).absolutePath();
    // The dialog opens in the current log's folder with an "*.opl" pattern.
    openFile(QFileDialog::getOpenFileName(this, QString(), dir + QLatin1String("/*.opl"),
                                          S(events::kOpLogFilter)));
}
