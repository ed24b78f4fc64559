#pragma once
// Readers of the outline and mind-map XML files of other programs that the outline file reader accepts
// besides its own format. The reader picks one by the root element and calls it on an outline that it
// hands over only when the reader succeeds.

#include <string>

class COutline;
class CXmlNode;

enum class DialectResult {
    imported,      // the file was read into the outline
    notSupported,  // this build has no reader for the dialect; the outline is left as it was
};

// Each takes the root element of the parsed file. Errors in the file's structure are raised as
// exceptions (the caller turns them into its "exception" result).
DialectResult ImportShadowPlan(COutline& outline, const CXmlNode& root);
DialectResult ImportOpml(COutline& outline, const CXmlNode& root);
DialectResult ImportFreeMind(COutline& outline, const CXmlNode& root);
DialectResult ImportMindManager(COutline& outline, const CXmlNode& root);
