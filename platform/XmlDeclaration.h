#pragma once
// What the XML declaration at the start of a file says about its encoding: the one rule for the reader,
// the error texts that quote a line of the file, and the quick looks at a file's head.

#include <string>
#include <string_view>

// The encoding named in an XML declaration at the start of text (a byte-order mark already removed):
// blanks may come first; "<?xml" and a blank; the declaration ends at "?>" (or after 1,024 bytes when
// it does not end); `encoding`, '=' with blanks allowed around it, and a value in single or double
// quotes. Empty when there is none.
std::string DeclaredXmlEncoding(std::string_view text);
