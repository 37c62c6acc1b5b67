/*
 * Here the system reads markup, so shown() HTML-escapes texts.
 */
#include "TrayText.h"

bool TrayText::systemReadsMarkup()
{
    return true;
}
