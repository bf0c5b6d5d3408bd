/*
 * Records the wipe first, then empties the rows through setRows().
 */
#include "fakes/list_fakes.h"

void FakeSessionListModel::wipeData() {
  call("wipeData");
  setRows({});
}
