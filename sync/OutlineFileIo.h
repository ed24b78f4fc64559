#pragma once
// The one place where the synchronisation library reads and writes whole outline files through the
// model's native reader and writer. The outline table asks for nothing else of the file formats.

#include <string>

class CFile;
class COutline;

enum class OutlineReadResult {
    ok,
    notOpened,  // the file does not exist or cannot be opened for reading
    failed,     // the file was opened but could not be read as an outline; see the error text
};

// Loads the outline file at path (the native XML file or the older archive format) into an outline
// that the caller has just constructed. errorText receives the reader's own message of a failure.
OutlineReadResult ReadOutlineFromFile(const std::string& path, COutline& outline, std::string& errorText);

// Writes the native outline file of the outline to file as a save writes it (items in position order,
// the outline normalised, its own category in the head), piece by piece as the bytes are made.
void WriteOutlineFile(COutline& outline, CFile& file);
