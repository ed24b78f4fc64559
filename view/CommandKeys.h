#pragma once
// The one rule for keys with Ctrl, Alt or Meta in the program's text: such a key is a command, never a
// character. The grid's caret, its in-place cells, the notes pane and the link-aware text boxes all follow
// it, so Alt+1 or Ctrl+Alt+3 types nothing anywhere; a control still gets the key without its character
// for what it does with the key itself (copy, paste, opening a list).

#include <QKeyEvent>
#include <QObject>

#include <memory>

class QWidget;

// A key with Ctrl, Alt or Meta.
bool IsCommandKey(const QKeyEvent& key);

// A command key that carries a character: the control must see it only without one.
bool IsCommandKeyWithCharacter(const QKeyEvent& key);

// The same key event without its character.
std::unique_ptr<QKeyEvent> WithoutCharacter(const QKeyEvent& key);

// A command key with a character goes to handle without it, and takes on whether handle accepted it;
// false for every other key, which is left to the caller.
template <class Handle>
bool PassWithoutCharacter(QKeyEvent& key, Handle handle)
{
    if (!IsCommandKeyWithCharacter(key))
        return false;
    const std::unique_ptr<QKeyEvent> bare = WithoutCharacter(key);
    handle(bare.get());
    key.setAccepted(bare->isAccepted());
    return true;
}

// Hands a text box it watches (a line edit, an editable list) its command keys without their characters.
class CCommandKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Keeps command keys from typing into a text box with a filter the box owns.
void KeepCommandKeysFromTyping(QWidget* box);
