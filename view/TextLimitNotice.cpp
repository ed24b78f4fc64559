/*
 * Beeps and shows the reason in the main frame, for texts that hit their limit.
 */
#include "TextLimitNotice.h"

#include "Services.h"
#include "StringTable.h"
#include "ViewStringIds.h"

#include <QApplication>

void SignalTextLimit()
{
    QApplication::beep();
    GetMainFrame().ShowTransientMessage(LoadString(ViewStringId::idTextTooLong));
}
