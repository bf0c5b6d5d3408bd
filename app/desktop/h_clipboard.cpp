#include "desktop/h_clipboard.h"

#include "core/singletons.h"

HClipboard* HClipboard::instance() { return HSingleton<HClipboard>::instance(); }
