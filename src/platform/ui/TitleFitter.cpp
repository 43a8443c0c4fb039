#include "TitleFitter.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QStyle>
#include <QWidget>

namespace {

// The title bar's icon and its three buttons, with the margins around them: what a caption does
// not get of the window's width under the usual window managers.
constexpr int kTitleBarFurniture = 140;

} // namespace

int TitleFitter::titleWidth(const QWidget *window)
{
    // Window managers draw captions bold in a font near the application's.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(window->windowTitle()) + kTitleBarFurniture;
}

void TitleFitter::fit(QWidget *window)
{
    if (!window || window->windowTitle().isEmpty())
        return;
    if (window->layout())
        window->layout()->activate();
    const int wanted = titleWidth(window);
    if (window->minimumWidth() < wanted && window->maximumWidth() >= wanted)
        window->setMinimumWidth(wanted);
    if (window->width() < wanted)
        window->resize(wanted, window->height());
}

bool TitleFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Message boxes fit their own size; the main window is wide enough anyway.
        const bool small = qobject_cast<QDialog *>(w) || (w->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
        if (w->isWindow() && small && !qobject_cast<QMessageBox *>(w))
            fit(w);
    }
    return QObject::eventFilter(watched, event);
}
