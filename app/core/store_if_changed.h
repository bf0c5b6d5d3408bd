// The setter of a property with a change signal: stores the value and
// emits the signal only when it differs from the stored one.
#pragma once

template <class Owner, class Value, class Signal>
void storeIfChanged(Owner* owner, Value& stored, const Value& value, Signal changed) {
  if (stored == value) return;
  stored = value;
  emit(owner->*changed)();
}
