#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

// A text that code shows: its registry key and its built-in (Russian) value. Declare them as
// constants next to their users and show them with S():
//
//     inline constexpr StringKey kNoReply{"STR120", "Нет ответа"};
//     AddEvent(1, 2, server, -1, S(kNoReply));
//
// Keys stay stable once given, because language files address them. The STR numbers are handed
// out in blocks per subsystem so that no two texts share a key:
//   STR0-39 app (start-up, main window)      STR40-59 events         STR60-99 module registry, tasks
//   STR100-179 link                          STR180-239 protocol     STR240-319 subscribers
//   STR320-379 equipment                     STR380-409 terminal     STR410-429 isdn
//   STR430-458 access                        STR500-539 protocol (continued)
//   STR600-699 audit trail, task window, help, user in the status line
struct StringKey {
    const char *key;
    const char *builtin;
};

// The program's string registry: every text produced by code, under its key, with the translation
// of the current language file applied on top. Owned by nobody (one per process); the translator
// fills it, and `translationChanged` tells the owners of derived name tables to rebuild them.
class StringRegistry : public QObject {
    Q_OBJECT
public:
    static StringRegistry &instance();

    QString text(const StringKey &k) const;
    QString text(const QString &key, const QString &builtin) const;
    // Records a key and its built-in text so that the registry can be listed (language files).
    void registerKey(const StringKey &k);
    void registerKeys(const StringKey *keys, size_t count);
    std::vector<StringKey> registeredKeys() const { return registered_; }

    // Replaces the translation (keys compare without regard to case) and announces it.
    void setTranslation(const QHash<QString, QString> &byKey);
    void clearTranslation();
    bool hasTranslation(const QString &key) const { return translated_.contains(key.toLower()); }

    // The yes and no words ("UsrTrueStr", "UsrFalseStr") and their grid mark-up, wrapped once from
    // the current word at every call.
    QString yesWord() const;
    QString noWord() const;
    QString yesMarkup() const;
    QString noMarkup() const;

Q_SIGNALS:
    void translationChanged();

private:
    StringRegistry() = default;
    QHash<QString, QString> translated_;
    // The texts handed out so far under the current translation, by the literals of their key.
    mutable QHash<std::pair<const char *, const char *>, QString> resolved_;
    std::vector<StringKey> registered_;
};

inline QString S(const StringKey &k) { return StringRegistry::instance().text(k); }
