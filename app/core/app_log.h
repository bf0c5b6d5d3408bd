// The program's log categories. Each line opens with the signature of the
// function that writes it, as every log line of the program does.
//
// Debug lines (VLOG) are off unless asked for through Qt's logging rules,
// for example QT_LOGGING_RULES="vorda.app.debug=true"; information lines
// (VINFO, a few per sign-in) and warnings are on. The texts the core
// delivers are logged only when "vorda.app.texts.debug" is asked for too:
// masking a whole text costs the delivering thread as much as its decoding.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVorda)
Q_DECLARE_LOGGING_CATEGORY(lcVordaTexts)

#define VLOG qCDebug(lcVorda).noquote() << Q_FUNC_INFO
#define VINFO qCInfo(lcVorda).noquote() << Q_FUNC_INFO
#define VWARN qCWarning(lcVorda).noquote() << Q_FUNC_INFO
