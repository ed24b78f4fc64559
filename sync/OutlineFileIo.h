#pragma once
// The one place where the synchronisation library reads and writes whole outline files through the
// model's native reader and writer. The outline table asks for nothing else of the file formats.

#include <string>

class COutline;

enum class OutlineReadResult {
    ok,
    notOpened,  // the file does not exist or cannot be opened for reading
    failed,     // the file was opened but could not be read as an outline; see the error text
};

// Loads the outline file at path (the native XML file or the older archive format) into an outline
// that the caller has just constructed. errorText receives the reader's own message of a failure.
OutlineReadResult ReadOutlineFromFile(const std::string& path, COutline& outline, std::string& errorText);

// The bytes of the native outline file of the outline, as a save writes them (items in position order,
// the outline normalised, its own category in the head).
std::string FormatOutlineFile(COutline& outline);
