/*
 * Keeps each module's memory as one zero-filled byte array per bank, gives the base module class
 * its default settings and control behaviour, and builds a module from its description.
 * createModule picks the subclass from the model name and lets it read its own keys through
 * configure. Only then does it write the description's memory patches through the subclass's poke.
 * Any failure discards the module and leaves the reason in *error.
 */
#include "SimModule.h"

#include "Lbr8Module.h"
#include "Mtx128Module.h"
#include "Mtx32Module.h"
#include "MtxModule.h"

namespace sim {

QByteArray ModuleMemory::read(int bank, qsizetype offset, qsizetype count) const
{
    // Bytes past a bank's written end, and all bytes of a bank never written, read as zero, so the
    // result always has count bytes. For example, reading 8 bytes at offset 4 of a 6-byte bank
    // copies 2 bytes and leaves 6 zeros.
    QByteArray out(count, '\0');
    const auto it = banks_.constFind(bank);
    if (it == banks_.constEnd() || offset >= it->size())
        return out;
    const qsizetype n = qMin(count, it->size() - offset);
    std::copy_n(it->constData() + offset, n, out.data());
    return out;
}

bool ModuleMemory::write(int bank, qsizetype offset, QByteArrayView bytes)
{
    // The limit is the fixed bank size, not the bank's current length, so a write may grow a bank
    // up to 0x20000 bytes. The bank is created on its first write.
    if (offset < 0 || offset + bytes.size() > kBankSize)
        return false;
    QByteArray &b = banks_[bank];
    if (b.size() < offset + bytes.size())
        b.resize(offset + bytes.size(), '\0');
    std::copy_n(bytes.data(), bytes.size(), b.data() + offset);
    return true;
}

SimModule::SimModule(const ModuleDescription &description)
    : description_(description), kind_(description.kind), main_(description.main), reserve_(description.reserve)
{
}

SimModule::~SimModule() = default;

bool SimModule::configure(QString *)
{
    return true;
}

std::optional<QString> SimModule::control(const QString &, const QStringList &)
{
    return std::nullopt;
}

std::unique_ptr<SimModule> createModule(const ModuleDescription &description, QString *error)
{
    std::unique_ptr<SimModule> m;
    // Matching ignores case, so "MTX32" selects the same model as "mtx32".
    const QString model = description.model.toLower();
    if (model == QLatin1String("mtx"))
        m = std::make_unique<MtxModule>(description);
    else if (model == QLatin1String("mtx32"))
        m = std::make_unique<Mtx32Module>(description);
    else if (model == QLatin1String("mtx128"))
        m = std::make_unique<Mtx128Module>(description);
    else if (model == QLatin1String("lbr8"))
        m = std::make_unique<Lbr8Module>(description);
    if (!m) {
        *error = QStringLiteral("module %1: unknown model \"%2\"").arg(description.number).arg(description.model);
        return nullptr;
    }
    QString why;
    // The model's own settings are read before any patch is written; if configure fails, the build
    // ends with nothing poked.
    if (!m->configure(&why)) {
        *error = QStringLiteral("module %1: %2").arg(description.number).arg(why);
        return nullptr;
    }
    for (const MemoryPatch &p : description.memory) {
        if (!m->poke(p.bank, p.address, p.bytes)) {
            *error = QStringLiteral("module %1: memory at %2 does not fit the module's memory")
                         .arg(description.number)
                         .arg(p.address, 4, 16, QLatin1Char('0'));
            return nullptr;
        }
    }
    return m;
}

} // namespace sim
