/*
 * Here texts stay plain, so shown() returns them unchanged.
 */
#include "TrayText.h"

bool TrayText::systemReadsMarkup()
{
    return false;
}
