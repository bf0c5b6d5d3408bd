// The bridge to the IM core, as the conversation and group managers call it.
#pragma once

#include "core/im_ui_interface.h"

inline ImUiInterface* core() { return ImUiInterface::instance(); }
