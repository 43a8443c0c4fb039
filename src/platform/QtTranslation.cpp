/*
 * Keeps at most one Qt translator installed in the application, held with its language code in a
 * function-local static.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>
#include <memory>

Q_LOGGING_CATEGORY(lcQtTranslation, "platform.translation", QtWarningMsg)

namespace QtTranslation {

namespace {

struct State {
    std::unique_ptr<QTranslator> translator;
    QString code;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

bool use(const QString &languageCode)
{
    State &s = state();
    // Asking again for the active language changes nothing.
    if (s.translator && s.code == languageCode)
        return true;
    // The old translator is removed before the new one loads, so a failed load leaves none
    // installed and current() empty.
    if (s.translator) {
        QCoreApplication::removeTranslator(s.translator.get());
        s.translator.reset();
        s.code.clear();
    }
    if (languageCode.isEmpty())
        return true;
    auto translator = std::make_unique<QTranslator>();
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks for qtbase_<code>, e.g. qtbase_de, in Qt's translations directory.
    if (!translator->load(QStringLiteral("qtbase_") + languageCode, dir)) {
        qCWarning(lcQtTranslation) << "no Qt translation" << languageCode << "in" << dir;
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    s.translator = std::move(translator);
    s.code = languageCode;
    return true;
}

QString current() { return state().code; }

} // namespace QtTranslation
