#pragma once

#include <QLoggingCategory>

// Developer diagnostics of the exchange link (not the traffic log, which is a product feature).
Q_DECLARE_LOGGING_CATEGORY(lcLink)
