#pragma once
// Escaping text for HTML and XML markup, and for menu and list texts where "&" marks a mnemonic.

#include <string>

// & < > and " as entities.
std::string EscapeHtml(const std::string& text);

// Each "&" doubled, so a menu or list that reads "&" as a mnemonic prefix shows the text as it is.
std::string DoubleAmpersands(const std::string& text);
