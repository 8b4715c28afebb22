/*
 * Adds a memberless type derived from Object, which Book stores.
 */
#pragma once
#include "core/Object.h"
struct Picture : Object {};
