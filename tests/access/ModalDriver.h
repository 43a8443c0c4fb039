#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

// Answers the modal windows that a call opens, one step per window in the order they appear, and
// records what each one was: a message box by its text, an input box by its prompt, any other
// window by its objectName. A window that no step is left for is recorded and cancelled, so a
// test never hangs on an unexpected question.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalDriver(QList<Step> steps = {}) : steps_(std::move(steps)) { qApp->installEventFilter(this); }
    ~ModalDriver() override { qApp->removeEventFilter(this); }

    QStringList seen;
    int stepsLeft() const { return int(steps_.size()); }

    static QString describe(QWidget *w)
    {
        if (auto *m = qobject_cast<QMessageBox *>(w))
            return m->text();
        if (auto *i = qobject_cast<QInputDialog *>(w))
            return i->labelText();
        return w->objectName();
    }

    // Steps.
    static Step ok()
    {
        return [](QWidget *w) {
            if (auto *m = qobject_cast<QMessageBox *>(w)) {
                for (auto b : {QMessageBox::Ok, QMessageBox::Yes})
                    if (m->button(b)) {
                        m->button(b)->click();
                        return;
                    }
            }
            if (auto *d = qobject_cast<QDialog *>(w))
                d->accept();
        };
    }
    static Step cancel()
    {
        return [](QWidget *w) {
            if (auto *m = qobject_cast<QMessageBox *>(w); m && m->button(QMessageBox::No)) {
                m->button(QMessageBox::No)->click();
                return;
            }
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        };
    }
    static Step answer(const QString &text)
    {
        return [text](QWidget *w) {
            auto *i = qobject_cast<QInputDialog *>(w);
            QVERIFY(i);
            i->setTextValue(text);
            i->accept();
        };
    }
    // Fills line edits by objectName, then presses the button named (or accepts the dialog).
    static Step fill(QList<QPair<QString, QString>> fields, QString button = QStringLiteral("btnOk"))
    {
        return [fields, button](QWidget *w) {
            for (const auto &[name, text] : fields) {
                auto *e = w->findChild<QLineEdit *>(name);
                QVERIFY2(e, qPrintable(name));
                e->setText(text);
            }
            if (auto *b = w->findChild<QAbstractButton *>(button))
                b->click();
            else if (auto *d = qobject_cast<QDialog *>(w))
                d->accept();
        };
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow() && w->isModal()) {
                // Answered from the dialog's own event loop, once it runs.
                QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] {
                    if (p && p->isVisible())
                        run(p);
                });
            }
        }
        return false;
    }

private:
    void run(QWidget *w)
    {
        seen << describe(w);
        if (steps_.isEmpty()) {
            seen.last().prepend(QStringLiteral("unexpected: "));
            cancel()(w);
            return;
        }
        const Step step = steps_.takeFirst();
        step(w);
    }

    QList<Step> steps_;
};
