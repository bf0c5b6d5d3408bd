/*
 * Copies a query's texts into one buffer during the visit and hands out pointers into it
 * afterwards.
 */
#include "core/copied_rows.h"

#include "core/im_ui_interface.h"
#include "core/ui_core.h"

bool TCopiedRows::select(const char* sql, int columns) {
  columns_ = columns;
  texts_.clear();
  starts_.clear();
  const TAPIRowVisitor copy = [](void* context, const char* const* values, int count) {
    auto* rows = static_cast<TCopiedRows*>(context);
    if (count < rows->columns_) return;
    for (int column = 0; column < rows->columns_; ++column) {
      // Offsets are kept instead of pointers because texts_ may move as it grows.
      rows->starts_.push_back(rows->texts_.size());
      rows->texts_.append(values[column]).push_back('\0');
    }
  };
  if (core()->DBSelectRows(sql, copy, this) != 0) return true;
  // Rows visited before the failure are dropped, so size() is 0 and no partial result remains.
  texts_.clear();
  starts_.clear();
  return false;
}

const char* const* TCopiedRows::row(int index) {
  at_.resize(static_cast<size_t>(columns_));
  for (int column = 0; column < columns_; ++column)
    at_[static_cast<size_t>(column)] = texts_.data() + starts_[static_cast<size_t>(index) * columns_ + column];
  return at_.data();
}
