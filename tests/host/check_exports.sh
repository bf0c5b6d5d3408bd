#!/bin/sh
# Fails when libplugin.so exports a strong symbol outside the three public
# classes, and when the library cannot be read (no file, not a library).
set -eu
symbols=$(nm -DC --defined-only "$1") || { echo "cannot read the exports of $1" >&2; exit 1; }
strong=$(printf '%s\n' "$symbols" | awk '$2 ~ /^[TDBR]$/')
if [ -z "$strong" ]; then
  echo "$1 exports nothing" >&2; exit 1
fi
extra=$(printf '%s\n' "$strong" | grep -v -E ' (TAPIInterface|TAPIPacket|Plugin)::| (vtable|typeinfo|typeinfo name) for (TAPIInterface|TAPIPacket|Plugin)$' || true)
if [ -n "$extra" ]; then
  echo "unexpected exports:"; echo "$extra"; exit 1
fi
echo "exports limited to TAPIInterface, TAPIPacket and Plugin"
