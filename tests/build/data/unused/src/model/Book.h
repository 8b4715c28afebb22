/*
 * Holds its cover by value, so Picture must be complete here.
 */
#pragma once
#include "core/Object.h"
#include "core/gui/Picture.h"
struct Book : Object { Picture cover; };
