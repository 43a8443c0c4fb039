/*
 * Defines the link's diagnostics category; only warnings and above show by default.
 */
#include "LinkLog.h"

Q_LOGGING_CATEGORY(lcLink, "link", QtWarningMsg)
