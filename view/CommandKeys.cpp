#include "CommandKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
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
    if (event->type() != QEvent::KeyPress || !IsCommandKeyWithCharacter(*static_cast<QKeyEvent*>(event)))
        return false;
    const std::unique_ptr<QKeyEvent> bare = WithoutCharacter(*static_cast<QKeyEvent*>(event));
    QCoreApplication::sendEvent(watched, bare.get());
    event->setAccepted(bare->isAccepted());
    return true;
}

void KeepCommandKeysFromTyping(QWidget* box)
{
    box->installEventFilter(new CCommandKeyFilter(box));
}
