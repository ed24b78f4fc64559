#pragma once
// Escaping text for HTML and XML markup.

#include <string>

// & < > and " as entities.
std::string EscapeHtml(const std::string& text);
