#pragma once

#include <QMimeData>
#include <optional>

// The payload of a board dragged from the catalogue to the front: the catalogue index, marked with
// the editor's process so that a drag from another copy (with another catalogue) is refused.
namespace BoardDrag {

inline constexpr char kMimeType[] = "application/x-panoral-board";

QMimeData *mimeData(int catalogueIndex);
// The catalogue index of a drag that comes from this editor's catalogue.
std::optional<int> catalogueIndex(const QMimeData *data);

} // namespace BoardDrag
