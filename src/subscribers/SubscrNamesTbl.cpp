#include "SubscrNamesTbl.h"

#include "DirectoryStrings.h"
#include "app/ModuleRegistry.h"
#include "app/TSubscrCollectionItem.h"
#include "events/EventLog.h"
#include "platform/CodePage.h"
#include "platform/CsvText.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <array>

namespace {

enum Column { ServerNr, ModuleNr, Lna, FirstName, MiddleName, LastName, Address, Comment, AreaNr, Category, IdentNr };

constexpr int kNameLength = 16;
constexpr int kAddressLength = 50;
constexpr int kAreaLength = 20;

int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

const QStringList &SubscrNamesTbl::columnNames()
{
    static const QStringList names = {
        QStringLiteral("ServerNr"), QStringLiteral("ModuleNr"), QStringLiteral("Lna"),
        QStringLiteral("FirstName"), QStringLiteral("MiddleName"), QStringLiteral("LastName"),
        QStringLiteral("Address"), QStringLiteral("Comment"), QStringLiteral("AreaNr"),
        QStringLiteral("Category"), QStringLiteral("IdentNr")};
    return names;
}

quint64 SubscrNamesTbl::key(int serverNr, int moduleNr, int lna)
{
    return quint64(quint32(serverNr)) << 32 | quint64(quint16(moduleNr)) << 16 | quint16(lna);
}

void SubscrNamesTbl::open(const QString &path, const QString &readFrom)
{
    path_ = path;
    clear();
    QFile f(readFrom.isEmpty() ? path : readFrom);
    if (f.open(QIODevice::ReadOnly))
        fromCsv(f.readAll());
}

bool SubscrNamesTbl::save()
{
    QString error;
    if (SafeFile::writeWithBackup(path_, toCsv(), &error))
        return true;
    if (events_)
        events_->AddEvent(1, 3, -1, -1, S(directory::kSaveFailed).arg(path_, error));
    return false;
}

QByteArray SubscrNamesTbl::toCsv() const
{
    QString text;
    for (const QString &name : columnNames())
        text += CsvText::quoted(name) + u';';
    text += QLatin1String("\r\n");
    QByteArray out = CodePage::toCp1251(text);
    for (const Row &r : rows_) {
        const QString values[] = {QString::number(r.ServerNr), QString::number(r.ModuleNr), QString::number(r.Lna),
                                  r.FirstName, r.MiddleName, r.LastName, r.Address, r.Comment, r.AreaNr,
                                  r.Category, QString::number(r.IdentNr)};
        QString line;
        for (const QString &v : values)
            line += CsvText::quoted(v) + u';';
        line += QLatin1String("\r\n");
        out += CodePage::toCp1251(line);
    }
    return out;
}

void SubscrNamesTbl::fromCsv(const QByteArray &bytes)
{
    const QList<QStringList> records = CsvText::parse(CodePage::fromCp1251(bytes), u';');
    if (records.isEmpty())
        return;
    // Where each column stands in the file, by its header name.
    std::array<int, 11> at;
    at.fill(-1);
    const QStringList &header = records.first();
    for (int c = 0; c < int(columnNames().size()); ++c)
        for (int h = 0; h < header.size(); ++h)
            if (header[h].trimmed().compare(columnNames()[c], Qt::CaseInsensitive) == 0) {
                at[size_t(c)] = h;
                break;
            }
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList &v = records[i];
        auto value = [&](Column c) { return at[c] >= 0 && at[c] < v.size() ? v[at[c]] : QString(); };
        Row r;
        r.ServerNr = toInt(value(ServerNr));
        r.ModuleNr = toInt(value(ModuleNr));
        r.Lna = toInt(value(Lna));
        r.FirstName = value(FirstName);
        r.MiddleName = value(MiddleName);
        r.LastName = value(LastName);
        r.Address = value(Address);
        r.Comment = value(Comment);
        r.AreaNr = value(AreaNr);
        r.Category = value(Category);
        r.IdentNr = toInt(value(IdentNr));
        const quint64 k = key(r.ServerNr, r.ModuleNr, r.Lna);
        if (!index_.contains(k))
            index_.insert(k, int(rows_.size()));
        rows_.push_back(std::move(r));
    }
}

const SubscrNamesTbl::Row *SubscrNamesTbl::find(int serverNr, int moduleNr, int lna) const
{
    const auto it = index_.constFind(key(serverNr, moduleNr, lna));
    return it == index_.constEnd() ? nullptr : &rows_[size_t(*it)];
}

void SubscrNamesTbl::post(const Row &row)
{
    const quint64 k = key(row.ServerNr, row.ModuleNr, row.Lna);
    const auto it = index_.constFind(k);
    if (it != index_.constEnd()) {
        rows_[size_t(*it)] = row;
        return;
    }
    index_.insert(k, int(rows_.size()));
    rows_.push_back(row);
}

void SubscrNamesTbl::clear()
{
    rows_.clear();
    index_.clear();
}

int SubscrNamesTbl::defaultIdentNumber(int serverNr, int moduleNr, int lna)
{
    bool ok = false;
    const int v = QString::asprintf("%d%.2d%.5d", serverNr, moduleNr, lna).toInt(&ok);
    return ok ? v : 0;
}

void SubscrNamesTbl::LookupSubscriberDirectory(TSubscrCollectionItem &record, int serverNr, int moduleNr) const
{
    const int lna = record.lineNumber;
    SubscriberDirectoryData &d = record.editDirectory();
    const Row *r = find(serverNr, moduleNr, lna);
    if (!r) {
        d = SubscriberDirectoryData();
        d.identNumber = defaultIdentNumber(serverNr, moduleNr, lna);
        return;
    }
    d.firstName = r->FirstName.left(kNameLength);
    d.middleName = r->MiddleName.left(kNameLength);
    d.lastName = r->LastName.left(kNameLength);
    d.address = r->Address.left(kAddressLength);
    d.comment = r->Comment.left(kAddressLength);
    d.areaNumber = r->AreaNr;
    d.category = r->Category;
    d.identNumber = r->IdentNr != 0 ? r->IdentNr : defaultIdentNumber(serverNr, moduleNr, lna);
}

bool SubscrNamesTbl::StoreSubscriberDirectory(const ModuleRegistry &registry)
{
    for (int i = 0; i < registry.subscriberCount(); ++i) {
        const TSubscrCollectionItem &s = registry.subscriber(i);
        if (!registry.isValidIndex(s.moduleIndex))
            continue;
        const int serverNr = registry.GetModuleServerNr(s.moduleIndex);
        const int moduleNr = registry.GetModuleSubModuleNr(s.moduleIndex);
        const SubscriberDirectoryData &d = s.directory();
        Row r;
        r.ServerNr = serverNr;
        r.ModuleNr = moduleNr;
        r.Lna = s.lineNumber;
        r.FirstName = d.firstName;
        r.MiddleName = d.middleName;
        r.LastName = d.lastName;
        r.Address = d.address;
        r.Comment = d.comment;
        // The record holds these texts at any length; the table's columns hold kAreaLength.
        r.AreaNr = d.areaNumber.left(kAreaLength);
        r.Category = d.category.left(kAreaLength);
        r.IdentNr = s.hasDirectory() ? d.identNumber : defaultIdentNumber(serverNr, moduleNr, s.lineNumber);
        post(r);
    }
    return save();
}
