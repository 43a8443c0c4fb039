/*
 * Declares the card texts as string keys, each a key with its built-in Russian text, which S()
 * turns into the current language's text. The journal problems and notes (STR944–948) are what
 * CardJournal::parseFile reports. The column and band captions serve both the card's grid and the
 * printed card's tables.
 */
#pragma once

#include "platform/StringRegistry.h"

// Texts of the subscriber search, the subscriber card and the detailed characteristics
// (keys STR940-987).
namespace cardText {
inline constexpr StringKey kNothingFound{"STR940", "Ничего не найдено!"};
inline constexpr StringKey kReportNotFound{"STR941", "Report file not found"};
inline constexpr StringKey kCardFileProblem{"STR942", "Файл карточки %1: %2"};
inline constexpr StringKey kCardSaveFailed{"STR943", "Файл карточки %1 не сохранён: %2"};
inline constexpr StringKey kCardReadAsUtf8{"STR944", "текст прочитан в кодировке UTF-8"};
inline constexpr StringKey kCardBrokenQuoting{"STR945", "нарушены кавычки"};
inline constexpr StringKey kCardMissingKeys{"STR946", "нет ключевых столбцов %1"};
inline constexpr StringKey kCardExtraColumns{"STR947", "сохранены неизвестные столбцы %1"};
inline constexpr StringKey kCardBadRow{"STR948", "строка %1 не совпадает с заголовком"};
inline constexpr StringKey kCardKeptAside{"STR949", "Нечитаемый файл карточки сохранён как %1"};
inline constexpr StringKey kReportUnknownPlaceholders{"STR950", "Шаблон карточки: неизвестные поля %1"};
inline constexpr StringKey kSavePdf{"STR951", "Сохранить в PDF…"};
inline constexpr StringKey kCharBadKeyPassword{"STR952", "Ключ-пароль: не более четырёх цифр"};
// %1 is the offending number text as CharacteristicsEdit::problem passes it.
inline constexpr StringKey kCharBadNumber{"STR953", "Номер \"%1\": только цифры, не более 11"};
inline constexpr StringKey kCharBadCount{"STR954", "Количество СНН: от 0 до 7"};
inline constexpr StringKey kCharNoRecord{"STR955", "Характеристики абонента %1: нет записи абонента, ответ не принят"};
inline constexpr StringKey kCharShort{"STR956", "Характеристики абонента %1: блок короче формы (%2 байт), ответ не принят"};
inline constexpr StringKey kCharBlockShort{"STR957", "Блок характеристик короче формы (%1 байт): запись невозможна"};

// The captions of the journals' columns and of the bands above them (keys STR958-987); a journal
// column names its texts by these built-in values.
inline constexpr StringKey kColumnTexts[] = {
    {"STR958", "Шкаф I класса"},
    {"STR959", "Шкаф II класса"},
    {"STR960", "Длинна, м"},
    {"STR961", "Основной аппарат"},
    {"STR962", "Добавочные приборы"},
    {"STR963", "Заявлено"},
    {"STR964", "Измерено"},
    {"STR965", "Передано на исправление"},
    {"STR966", "Исправлено"},
    {"STR967", "Nr шкафа"},
    {"STR968", "защитная полоса"},
    {"STR969", "магистраль"},
    {"STR970", "распр."},
    {"STR971", "место крюков, штырей"},
    {"STR972", "воздушной лигии"},
    {"STR973", "однонаправленного кабеля"},
    {"STR974", "Затух.неп."},
    {"STR975", "Сопротив. шлейф.-ом"},
    {"STR976", "Тип операции"},
    {"STR977", "дата"},
    {"STR978", "тип"},
    {"STR979", "наименование"},
    {"STR980", "Примечание"},
    {"STR981", "время"},
    {"STR982", "о чем заявлено"},
    {"STR983", "характер поврежд. по измер. столу"},
    {"STR984", "подпись"},
    {"STR985", "кому"},
    {"STR986", "кем"},
    {"STR987", "характер повреждения"},
};
// The current language's text of a column or band caption given by its built-in value.
inline QString columnText(const char *builtin)
{
    // The lookup compares built-in texts, so the strings in CardJournal's column tables must match
    // these entries exactly. Each call goes through the entries one by one.
    const QString text = QString::fromUtf8(builtin);
    for (const StringKey &k : kColumnTexts)
        if (text == QString::fromUtf8(k.builtin))
            return S(k);
    // A text with no entry, the empty band among them, is returned unchanged; journalTable takes
    // an empty result as no band.
    return text;
}
} // namespace cardText
