#include "desktop/h_icon_image_cache_helper.h"

#include "core/singletons.h"

HIconImageCacheHelper* HIconImageCacheHelper::instance() { return HSingleton<HIconImageCacheHelper>::instance(); }
