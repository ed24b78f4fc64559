#include "CommandKeys.h"

#include <QKeyEvent>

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
