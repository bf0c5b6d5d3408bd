// The program's log lines show no secret (a token, a code, a password, a
// key, a signature). These apply the core's masking (base/log_mask.h, whose
// source the program compiles in as well) to Qt texts.
#pragma once

#include <QString>

#include "base/log_mask.h"

// MaskSecret of one secret value: "***", with a fingerprint for a long one.
inline QString maskSecret(const QString& value) {
  return QString::fromStdString(MaskSecret(value.toStdString()));
}

// MaskSecrets of a text that may carry secrets: a reply or event text, a
// request body, a URL.
inline QString maskSecrets(const QString& text) {
  return QString::fromStdString(MaskSecrets(text.toStdString()));
}
