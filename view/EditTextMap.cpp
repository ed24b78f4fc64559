/*
 * Converts an editor's text to bytes in one pass, noting for each position the byte offset where
 * it starts, and then answers lookups both ways from that table. The offsets never decrease, which
 * is what lets ToPosition use a binary search. The two line break functions serve the opposite
 * direction, from stored text to what an editor holds.
 */
#include "EditTextMap.h"

#include "CodePage.h"
#include "ViewFonts.h"

#include <algorithm>

CEditTextMap::CEditTextMap(const QString& plain, bool crlf)
{
    const bool utf8 = GetAnsiCodePage() == CP_UTF8;
    const qsizetype n = plain.size();
    byteAt.reserve(static_cast<std::size_t>(n) + 1);
    bytes.reserve(static_cast<std::size_t>(n) + 16);
    for (qsizetype i = 0; i < n; ++i) {
        byteAt.push_back(static_cast<int>(bytes.size()));
        const QChar c = plain[i];
        const char16_t u = c.unicode();
        if (u == '\n' || u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            // With crlf, "a", a break and "b" become four bytes and byteAt holds 0, 1, 3, 4: the
            // position after the break is byte 3.
            if (crlf)
                bytes += '\r';
            bytes += '\n';
        } else if (u < 0x80) {
            bytes += static_cast<char>(u);
        } else if (utf8 && !c.isSurrogate()) {
            AppendUtf8(bytes, u);
        } else if (utf8 && c.isHighSurrogate() && i + 1 < n && plain[i + 1].isLowSurrogate()) {
            // Both halves of a pair map to its start, so no offset falls between them.
            byteAt.push_back(byteAt.back());
            AppendUtf8(bytes, QChar::surrogateToUcs4(c, plain[i + 1]));
            ++i;
        } else if (c.isHighSurrogate() && i + 1 < n && plain[i + 1].isLowSurrogate()) {
            // Same rule as for UTF-8: the pair is converted as a whole and both halves share one
            // offset.
            byteAt.push_back(byteAt.back());
            bytes += QStringToAnsi(plain.mid(i, 2));
            ++i;
        } else {
            bytes += QStringToAnsi(QString(c));
        }
    }
    // The extra entry for the end makes the position after the last character valid, and leaves
    // one entry even for empty text.
    byteAt.push_back(static_cast<int>(bytes.size()));
}

int CEditTextMap::ToByte(int position) const
{
    if (byteAt.empty())
        return 0;
    position = std::clamp(position, 0, static_cast<int>(byteAt.size()) - 1);
    return byteAt[static_cast<std::size_t>(position)];
}

int CEditTextMap::ToPosition(int byte) const
{
    if (byteAt.empty() || byte <= 0)
        return 0;
    // The first position whose byte offset is at or past byte.
    const auto it = std::lower_bound(byteAt.begin(), byteAt.end(), byte);
    if (it == byteAt.end())
        return static_cast<int>(byteAt.size()) - 1;
    return static_cast<int>(it - byteAt.begin());
}

QString NoteToPlainText(const std::string& note)
{
    return EditorLineBreaks(AnsiToQString(note));
}

QString EditorLineBreaks(QString text)
{
    // The pairs must go first: replacing lone CRs first would turn each CR LF into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
