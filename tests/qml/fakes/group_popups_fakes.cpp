#include "fakes/group_popups_fakes.h"
