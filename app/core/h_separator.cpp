/*
 * Sets the identifying object name in the constructor, before any caller sees the object.
 */
#include "core/h_separator.h"

HSeparator::HSeparator(QObject* parent) : QObject(parent) { setObjectName("HSeparator"); }
