/*
 * Both functions build a new string byte by byte, so UTF-8 text passes through unchanged apart
 * from the marked characters.
 */
#include "Markup.h"

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        // Escaping twice changes the text again: "&lt;" would become "&amp;lt;".
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string DoubleAmpersands(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        // "A&B" becomes "A&&B".
        shown += c;
        if (c == '&')
            shown += '&';
    }
    return shown;
}
