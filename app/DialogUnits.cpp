/*
 * Converts dialog units with integer arithmetic that rounds up: 5 horizontal units at an average
 * character width of 7 give (35 + 3) / 4 = 9 pixels.
 */
#include "DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

QSize DialogUnitsToPixels(const QWidget& widget, int width, int height)
{
    const QFontMetrics metrics = widget.fontMetrics();
    return {(width * metrics.averageCharWidth() + 3) / 4, (height * metrics.height() + 7) / 8};
}
