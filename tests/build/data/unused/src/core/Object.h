/*
 * Gives Picture and Book a common base without members.
 */
#pragma once
struct Object {};
