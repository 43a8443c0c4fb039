// Intel HEX files of the raw window's import, and its raw text files: any text is read whole or
// refused with a line; the data of a file read whole, written again as Intel HEX, read back to the
// same data, and a block made of it has the header the import gives.

#include "FuzzSupport.h"
#include "isdn/IntelHexReader.h"
#include "isdn/IsdnRawText.h"

namespace {

QByteArray hexRecords(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype at = 0; at < data.size(); at += 32) {
        QByteArray rec;
        const QByteArray chunk = data.mid(at, 32);
        if (at > 0xFFFF && at % 0x10000 < 32) {
            QByteArray base;
            base.append('\x02').append('\0').append('\0').append('\x04').append(char(at >> 24)).append(char(at >> 16));
            int s = 0;
            for (char c : base)
                s += quint8(c);
            out += ':' + (base + char(-s)).toHex() + '\n';
        }
        rec.append(char(chunk.size())).append(char(at >> 8)).append(char(at)).append('\0').append(chunk);
        int sum = 0;
        for (char c : rec)
            sum += quint8(c);
        out += ':' + (rec + char(-sum)).toHex() + '\n';
    }
    return out + ":00000001FF\n";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const int limit = 0xFFFF - 8;
    const IntelHexReader::Result r = IntelHexReader::read(input, limit);
    fuzz::check(r.ok() ? r.error.isEmpty() : r.data.isEmpty(), "a refused file gave data");
    if (r.ok()) {
        fuzz::check(r.data.size() <= limit, "data beyond the block");
        const IntelHexReader::Result again = IntelHexReader::read(hexRecords(r.data), limit);
        fuzz::check(again.ok() && again.data == r.data, "data written as Intel HEX read back differently");
        const IsdnRawText::Loaded block = IsdnRawText::blockFromHex(input, QStringLiteral("x.hex"), 5);
        fuzz::check(block.ok() && block.bytes.size() == r.data.size() + 8 && block.bytes.mid(8) == r.data,
                    "the imported block is not the data after a header");
        fuzz::check(quint8(block.bytes[6]) == 0x85, "the imported block names another packet");
    }
    const IsdnRawText::Loaded text = IsdnRawText::parseText(input, QStringLiteral("x.txt"));
    if (text.ok())
        fuzz::check(IsdnRawText::parseText(IsdnRawText::rowsOf(text.bytes).join(QLatin1Char('\n')).toLatin1(),
                                           QStringLiteral("x.txt")).bytes == text.bytes,
                    "raw text written again read back differently");
    return 0;
}
