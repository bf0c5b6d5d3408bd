#include "core/build_type.h"

// Compiled once per build type into the target that links it.
const int EnvironmentType = VORDA_ENVIRONMENT_TYPE;
