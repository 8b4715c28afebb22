#pragma once
// Planted fault: a control that reaches the library database.
#include "library/AppDatabase.h"
