/*
 * Encodes a catalogue index as drag data of the form "process-id index" and decodes it only when
 * the id is this process's own.
 */
#include "BoardDrag.h"

#include <QCoreApplication>

namespace BoardDrag {

QMimeData *mimeData(int catalogueIndex)
{
    auto *data = new QMimeData;
    data->setData(QLatin1String(kMimeType),
                  QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(catalogueIndex));
    return data;
}

std::optional<int> catalogueIndex(const QMimeData *data)
{
    if (!data || !data->hasFormat(QLatin1String(kMimeType)))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(QLatin1String(kMimeType)).split(' ');
    bool pidOk = false, indexOk = false;
    // Exactly two parts are required and the first must equal this process's id; anything else, a
    // drag from another running copy included, gives nullopt.
    if (parts.size() != 2 || parts[0].toLongLong(&pidOk) != QCoreApplication::applicationPid() || !pidOk)
        return std::nullopt;
    const int index = parts[1].toInt(&indexOk);
    // Non-numbers and negative indices are refused; an index past the catalogue's end is still
    // returned, so the receiver must check it.
    if (!indexOk || index < 0)
        return std::nullopt;
    return index;
}

} // namespace BoardDrag
