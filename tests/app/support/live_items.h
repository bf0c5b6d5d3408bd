// Finds the Qt Quick windows and items still alive when a test process ends:
// a window or item of our pages or tests that nothing deletes. The leak
// check cannot tell them apart: the software scene graph keeps blocks of its
// own until the process ends, made in functions of the Quick library that
// carry no name in its reports, so its suppression names the whole library,
// and an item's private part is made there too.
#pragma once

namespace LiveItems {

// From now on every object made is followed. When the process ends, the
// windows still alive and the items that nothing holds (no parent object, no
// parent item, or only other such items above them) are listed, and the
// process exits with status 1. The items a window holds go with the window.
void Install();

}  // namespace LiveItems
