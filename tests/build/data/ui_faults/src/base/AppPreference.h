#pragma once
// Planted fault: the layer under the e-books reaching the services above the library.
#include "services/AppBookFiles.h"
