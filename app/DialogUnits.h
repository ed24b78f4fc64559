#pragma once
// Dialog sizes given in dialog units, in pixels of a widget's font: a horizontal unit is a quarter of the
// font's average character width, a vertical one an eighth of its height, as the platform's dialog
// templates are laid out. A box opened at its own size has room for its caption in the title bar.

#include <QSize>

class QWidget;

QSize DialogUnitsToPixels(const QWidget& widget, int width, int height);
