/*
 * Combines a Window base with a Book stored by value.
 */
#pragma once
#include "model/Book.h"
#include "platform/Window.h"
struct BookWindow : Window { Book book; };
