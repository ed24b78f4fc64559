#pragma once
// An editor's text as the program's bytes, and the map between the editor's positions (UTF-16 units of
// its plain text, one per line break) and byte offsets of the ANSI text. Notes keep CR LF line breaks,
// so with crlf each line break counts two bytes. A byte offset inside a character maps to that
// character's position: a multi-byte character is never split.

#include <QString>

#include <string>
#include <vector>

class CEditTextMap {
public:
    CEditTextMap() = default;
    explicit CEditTextMap(const QString& plain, bool crlf = true);

    const std::string& Bytes() const { return bytes; }
    int ToByte(int position) const;
    int ToPosition(int byte) const;

private:
    std::string bytes;
    std::vector<int> byteAt;  // the byte offset of each position, and of the end
};

// A note's bytes (CR LF, lone CR or LF line breaks) as an editor's plain text.
QString NoteToPlainText(const std::string& note);
// Text with CR LF, lone CR or LF line breaks as an editor holds it: LF alone.
QString EditorLineBreaks(QString text);
