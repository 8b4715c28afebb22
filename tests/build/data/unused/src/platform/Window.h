/*
 * Supplies an empty base, without state, for BookWindow.
 */
#pragma once
#include "core/gui/Picture.h"
struct Window {};
