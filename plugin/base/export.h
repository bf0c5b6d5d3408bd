// Symbols of libplugin.so are hidden unless marked here: the library exports
// only TAPIInterface, TAPIPacket and Plugin.
#pragma once

#define PLUGIN_EXPORT __attribute__((visibility("default")))
