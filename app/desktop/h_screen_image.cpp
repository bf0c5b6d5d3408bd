#include "desktop/h_screen_image.h"
