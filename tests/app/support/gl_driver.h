// Tests drawn with the system's OpenGL (Mesa's software driver under Xvfb):
// Mesa unloads its driver before the leak check runs at exit, which leaves
// the blocks the driver keeps with no module to name in a suppression. Kept
// loaded, they carry its name (lsan_qml.supp). Call first in main.
#pragma once

#include <dlfcn.h>

inline void KeepOpenGlDriverLoaded() {
  for (const char* library : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(library, RTLD_NOW | RTLD_NODELETE);
}
