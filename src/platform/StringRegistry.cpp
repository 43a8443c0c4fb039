/*
 * Serves the texts of StringKeys: text(StringKey) caches each result by the key's literal
 * pointers, text(key, builtin) looks the lower-cased key up in the translation and falls back to
 * the built-in text, and setTranslation() or clearTranslation() empty that cache so no text of the
 * previous language is handed out.
 */
#include "StringRegistry.h"

namespace {
constexpr StringKey kUsrFalseStr{"UsrFalseStr", "Нет"};
constexpr StringKey kUsrTrueStr{"UsrTrueStr", "Да"};
} // namespace

StringRegistry &StringRegistry::instance()
{
    // Built on first use and never deleted; the yes and no keys are registered then so that they
    // appear in registeredKeys().
    static StringRegistry *registry = [] {
        auto *r = new StringRegistry;
        r->registerKey(kUsrFalseStr);
        r->registerKey(kUsrTrueStr);
        return r;
    }();
    return *registry;
}

QString StringRegistry::text(const StringKey &k) const
{
    // The text of a key is made once per language and then handed out shared, without building a
    // string; a key is known by the addresses of its two literals, which copies of it share.
    const auto id = std::make_pair(k.key, k.builtin);
    const auto it = resolved_.constFind(id);
    if (it != resolved_.constEnd())
        return *it;
    const QString t = text(QLatin1String(k.key), QString::fromUtf8(k.builtin));
    resolved_.insert(id, t);
    return t;
}

QString StringRegistry::text(const QString &key, const QString &builtin) const
{
    if (!translated_.isEmpty()) {
        const auto it = translated_.constFind(key.toLower());
        if (it != translated_.constEnd())
            return *it;
    }
    return builtin;
}

void StringRegistry::registerKey(const StringKey &k)
{
    // A key name already registered keeps its first built-in text and the new one is dropped, so
    // registering a block twice adds nothing.
    for (const StringKey &r : registered_)
        if (qstrcmp(r.key, k.key) == 0)
            return;
    registered_.push_back(k);
}

void StringRegistry::registerKeys(const StringKey *keys, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        registerKey(keys[i]);
}

void StringRegistry::setTranslation(const QHash<QString, QString> &byKey)
{
    translated_.clear();
    resolved_.clear();
    for (auto it = byKey.constBegin(); it != byKey.constEnd(); ++it)
        translated_.insert(it.key().toLower(), it.value());
    Q_EMIT translationChanged();
}

void StringRegistry::clearTranslation()
{
    translated_.clear();
    resolved_.clear();
    Q_EMIT translationChanged();
}

QString StringRegistry::yesWord() const { return text(kUsrTrueStr); }
QString StringRegistry::noWord() const { return text(kUsrFalseStr); }

QString StringRegistry::yesMarkup() const
{
    // The yes word is bold, the no word plain.
    return QLatin1String("<p align=\"center\"><font color=\"black\"><b>") + yesWord() + QLatin1String("</b></p>");
}

QString StringRegistry::noMarkup() const
{
    return QLatin1String("<p align=\"center\"><font color=\"black\">") + noWord() + QLatin1String("</p>");
}
