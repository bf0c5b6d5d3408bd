#!/bin/sh
# Fails when libplugin.so exports a strong symbol outside the three public classes.
set -eu
extra=$(nm -DC --defined-only "$1" | awk '$2 ~ /^[TDBR]$/' | grep -v -E ' (TAPIInterface|TAPIPacket|Plugin)::| (vtable|typeinfo|typeinfo name) for (TAPIInterface|TAPIPacket|Plugin)$' || true)
if [ -n "$extra" ]; then
  echo "unexpected exports:"; echo "$extra"; exit 1
fi
echo "exports limited to TAPIInterface, TAPIPacket and Plugin"
