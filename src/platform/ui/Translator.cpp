/*
 * Applies one section of a language file to a live window and its children, using the setter that
 * fits each control's Qt type. applyToWindow reads the section named by the window's objectName.
 * Each key there is either the window's own caption or a child's objectName, looked up exactly
 * first and then without regard to case. setCaption sends a plain widget's caption to its tab when
 * it is a tab page, and otherwise to its window title. applyToAll applies the file to the string
 * registry first, then to each top-level widget.
 */
#include "Translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

namespace {

bool setTabCaption(QWidget *page, const QString &caption)
{
    // A page of a tab widget sits in the tab widget's stack; its caption is the tab's text.
    for (QWidget *p = page->parentWidget(); p; p = p->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
            const int i = tabs->indexOf(page);
            if (i >= 0) {
                tabs->setTabText(i, caption);
                return true;
            }
            // The nearest tab widget decides: a widget nested deeper inside a page is not one of
            // its tabs, and no outer tab widget is tried, so the caller falls back to the window
            // title.
            return false;
        }
    }
    return false;
}

void setCaption(QObject *o, const QString &caption)
{
    // Order matters: QMenu and the button, label, group box and dock classes are all QWidgets, so
    // the generic QWidget branch has to stay last or it would catch them first.
    if (auto *a = qobject_cast<QAction *>(o))
        a->setText(caption);
    else if (auto *m = qobject_cast<QMenu *>(o))
        m->setTitle(caption);
    else if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(caption);
    else if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(caption);
    else if (auto *g = qobject_cast<QGroupBox *>(o))
        g->setTitle(caption);
    else if (auto *d = qobject_cast<QDockWidget *>(o))
        d->setWindowTitle(caption);
    else if (auto *w = qobject_cast<QWidget *>(o)) {
        if (!setTabCaption(w, caption))
            w->setWindowTitle(caption);
    }
}

} // namespace

namespace Translator {

void applyToWindow(const LanguageFile &file, QWidget *window)
{
    if (!window || window->objectName().isEmpty())
        return;
    const auto lines = file.captions(window->objectName());
    for (const auto &[control, caption] : lines) {
        // Either key form sets the title, and the line is not also matched against children.
        if (control.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0
            || control.compare(window->objectName(), Qt::CaseInsensitive) == 0) {
            window->setWindowTitle(caption);
            continue;
        }
        // Every child with that exact name gets the caption, so duplicate names all change.
        const QList<QObject *> all = window->findChildren<QObject *>(control, Qt::FindChildrenRecursively);
        for (QObject *o : all)
            setCaption(o, caption);
        if (all.isEmpty()) {
            // Names compare without regard to case, as in the language files of the Windows program.
            for (QObject *o : window->findChildren<QObject *>())
                if (o->objectName().compare(control, Qt::CaseInsensitive) == 0)
                    setCaption(o, caption);
        }
    }
}

void applyToAll(const LanguageFile &file)
{
    file.applyToRegistry();
    for (QWidget *w : QApplication::topLevelWidgets())
        applyToWindow(file, w);
}

} // namespace Translator
