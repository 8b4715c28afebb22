/*
 * Keeps one plain pointer; install() swaps it without deleting the replaced object.
 */
#include "ui/shared/MailSheets.h"

namespace {
MailSheets* gSheets = nullptr;
}

MailSheets* MailSheets::instance()
{
    return gSheets;
}

MailSheets* MailSheets::install(MailSheets* sheets)
{
    MailSheets* replaced = gSheets;
    gSheets = sheets;
    return replaced;
}
