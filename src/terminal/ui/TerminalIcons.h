#pragma once

#include <QIcon>
#include <QPixmap>

// The drawn pictures of the terminal: the machine state icons of the module panels
// (ilTerminalStatus: 0 no state, 1 Monitor, 2 RUN or LBR8 Monitor, 3 LBR8 RUN) and the line icons of
// the pages' margin (ImgLstTerm: line icon n is picture n - 1: prompt, error, server line, second
// server line, unknown command, notice).
namespace TerminalIcons {

QIcon status(int index);
const QPixmap &line(int icon);

} // namespace TerminalIcons
