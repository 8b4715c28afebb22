/*
 * Constructs the shared pane base by passing the parent on.
 */
#include "ui/reader/ReaderPane.h"

ReaderPane::ReaderPane(QWidget* parent) : ZNTContainerControl(parent) {}
