// Planted fault: a window that includes the SQLite layer under the library.
#include "database/generic/ZNTDB.h"
