#include "core/gui/Picture.h"
