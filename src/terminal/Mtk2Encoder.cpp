#include "Mtk2Encoder.h"

namespace {

constexpr quint8 kSpace = 4;

// The three registers of the code, indexed by code. Codes 0, 27 and 31 are the shifts and hold no
// character; carriage return (2), space (4) and line feed (8) are the same in every register and
// are listed only in the Russian one, where the search finds them first.
constexpr char16_t kRussian[32] = {
    0,     u'т', u'\r', u'о', u' ', u'х', u'н', u'м', u'\n', u'л', u'р', u'г', u'и', u'п', u'ц', u'ж',
    u'е', u'з', u'д',  u'б', u'с', u'ы', u'ф', u'ь', u'а',  u'в', u'й', 0,     u'у', u'я', u'к', 0};
constexpr char16_t kFigures[32] = {
    0,    u'5', 0,    u'9', 0,    u'щ', u',', u'.', 0,    u')', u'4', u'ш', u'8', u'0', u':', u'=',
    u'3', u'+', u'*', u'?', u'"', u'6', u'э', u'/', u'-', u'2', u'ю', 0,    u'7', u'1', u'(', 0};
constexpr char16_t kLatin[32] = {
    0,    u'T', 0,    u'O', 0,    u'H', u'N', u'M', 0,    u'L', u'R', u'G', u'I', u'P', u'C', u'V',
    u'E', u'Z', u'D', u'B', u'S', u'Y', u'F', u'X', u'A', u'W', u'J', 0,    u'U', u'Q', u'K', 0};

struct Register {
    const char16_t *chars;
    quint8 shift;
};
constexpr Register kRegisters[] = {
    {kRussian, Mtk2Encoder::kShiftRussian},
    {kFigures, Mtk2Encoder::kShiftFigures},
    {kLatin, Mtk2Encoder::kShiftLatin},
};

quint64 keyOf(const Mtk2Encoder::Machine &m)
{
    return quint64(quint32(m.serverNr)) << 32 | quint64(quint16(m.moduleNr)) << 16 | quint16(m.side);
}

} // namespace

QString Mtk2Encoder::terminate(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("\n");
    const qsizetype dash = text.indexOf(u'-');
    if (dash >= 0)
        return dash + 1 < text.size() ? text.left(dash + 2) : text;
    if (text.size() > 2)
        return text + u'-';
    return text + QLatin1String(" -");
}

QByteArray Mtk2Encoder::encode(const QString &text, quint8 &reg)
{
    QByteArray codes;
    const QString terminated = terminate(text);
    codes.reserve(terminated.size() * 2);
    for (QChar c : terminated) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        if (c.isNull())
            continue;
        for (const Register &r : kRegisters) {
            int code = -1;
            for (int i = 0; i < 32; ++i) {
                if (r.chars[i] == c.unicode()) {
                    code = i;
                    break;
                }
            }
            if (code < 0)
                continue;
            // A space is the same in every register and never needs a shift.
            if (code != kSpace && reg != r.shift) {
                codes.append(char(r.shift));
                reg = r.shift;
            }
            codes.append(char(code));
            break;
        }
    }
    return codes;
}

QByteArray Mtk2Encoder::EncodeMtk2Command(const QString &text, const Machine &machine)
{
    const quint64 key = keyOf(machine);
    auto it = registers_.find(key);
    if (it == registers_.end())
        it = registers_.insert(key, kNoRegister);
    return encode(text, *it);
}

quint8 Mtk2Encoder::currentRegister(const Machine &machine) const
{
    return registers_.value(keyOf(machine), kNoRegister);
}

void Mtk2Encoder::resetRegister(const Machine &machine)
{
    registers_.remove(keyOf(machine));
}
