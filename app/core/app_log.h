// The program's log category. Each line opens with the signature of the
// function that writes it (VLOG), as every log line of the program does.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVorda)

#define VLOG qCDebug(lcVorda).noquote() << Q_FUNC_INFO
#define VWARN qCWarning(lcVorda).noquote() << Q_FUNC_INFO
