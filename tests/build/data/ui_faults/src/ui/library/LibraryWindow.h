#pragma once
// Planted fault: a library window that includes a form of another area.
#include "ui/forms/BookForm.h"
