/*
 * Passes the parent on to QWidget; with a null one, isEmbedded() starts out false.
 */
#include "platform/gui/ZNTContainerControl.h"

ZNTContainerControl::ZNTContainerControl(QWidget* parent) : QWidget(parent) {}
