/*
 * Lets a text box act on Ctrl, Alt and Meta keys without typing their characters: a filter on the
 * box swallows such a press and sends it a bare copy instead.
 */
#include "CommandKeys.h"

#include <QCoreApplication>
#include <QWidget>

bool IsCommandKey(const QKeyEvent& key)
{
    return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

bool IsCommandKeyWithCharacter(const QKeyEvent& key)
{
    return IsCommandKey(key) && !key.text().isEmpty();
}

std::unique_ptr<QKeyEvent> WithoutCharacter(const QKeyEvent& key)
{
    return std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                                       key.nativeModifiers(), QString(), key.isAutoRepeat(), static_cast<quint16>(key.count()),
                                       key.device());
}

bool CCommandKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The copy sent here passes through this filter again; its empty text makes
    // PassWithoutCharacter return false, so it reaches the box instead of looping.
    return event->type() == QEvent::KeyPress &&
           PassWithoutCharacter(*static_cast<QKeyEvent*>(event), [watched](QKeyEvent* bare) { QCoreApplication::sendEvent(watched, bare); });
}

void KeepCommandKeysFromTyping(QWidget* box)
{
    box->installEventFilter(new CCommandKeyFilter(box));
}
