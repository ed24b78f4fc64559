/*
 * Turns the argument list into the fields that describe what the program was asked to do. Each
 * argument first loses its switch prefix in SplitArgument and then goes to ParseParam, which
 * either fills a field from a named switch or hands the text to the step that argumentState
 * selects. That state carries over from one argument to the next, so the order of the positional
 * arguments matters. Nothing is reset at the start, so a second command line needs a fresh object.
 */
#include "CommandLineInfo.h"

#include "File.h"
#include "TextCase.h"

#include <cctype>
#include <climits>

namespace {

// The switch begins with the word (compared without case); "whole" asks for the whole switch.
bool Matches(const std::string& lowered, const char* word, bool whole)
{
    // The word must be given in lower case, because only the argument has been lowered.
    const std::string w(word);
    return whole ? lowered == w : lowered.compare(0, w.size(), w) == 0;
}

// The digits after optional blanks and a sign, as an unsigned magnitude clamped to limit.
unsigned long long ParseMagnitude(const std::string& text, bool& negative, unsigned long long limit)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long value = 0;
    // The cast is needed because isdigit is undefined for negative char values, which bytes above
    // 127 can be.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        // Clamping at each digit also prevents overflow: the limits used here are at most 2^31 or
        // 2^32 - 1, so ten times the value plus nine fits in 64 bits.
        if (value > limit)
            value = limit;  // keep going through the digits; the result stays clamped
    }
    return value;
}

}  // namespace

int ParseDecimalInt(const std::string& text)
{
    bool negative = false;
    // The limit is one above INT_MAX because INT_MIN has that magnitude. It cannot be negated as
    // an int, so it gets its own result below: "-2147483648" gives INT_MIN, "2147483648" gives
    // INT_MAX.
    const unsigned long long magnitude = ParseMagnitude(text, negative, static_cast<unsigned long long>(INT_MAX) + 1);
    if (negative)
        return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MIN : -static_cast<int>(magnitude);
    return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
}

std::uint32_t ParseDecimalUInt(const std::string& text)
{
    bool negative = false;
    // Clamping comes before the negation: "-1" gives 4294967295, while "-5000000000" is first cut
    // to 4294967295 and then becomes 1.
    const unsigned long long magnitude = ParseMagnitude(text, negative, 0xFFFFFFFFull);
    // Like the C library's strtoul: a minus sign negates modulo 2^32.
    return negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(magnitude))
                    : static_cast<std::uint32_t>(magnitude);
}

void CTarvikCommandLineInfo::SplitArgument(const std::string& argument, std::string& text, bool& isFlag,
                                           const std::function<bool(const std::string&)>& fileExists)
{
    isFlag = false;
    text = argument;
    // A lone "-" is too short for a switch and stays a plain argument.
    if (argument.size() >= 2 && argument[0] == '-') {
        isFlag = true;
        text = argument.substr(argument.compare(0, 2, "--") == 0 ? 2 : 1);
        return;
    }
    if (argument.size() >= 2 && argument[0] == '/' && argument.find('/', 1) == std::string::npos) {
        const bool exists = fileExists ? fileExists(argument) : false;
        if (!exists) {
            isFlag = true;
            text = argument.substr(1);
        }
    }
}

void CTarvikCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string text;
        bool isFlag = false;
        SplitArgument(arguments[i], text, isFlag, PathExists);
        ParseParam(text, isFlag, i + 1 == arguments.size());
    }
}

void CTarvikCommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool isLast)
{
    (void)isLast;
    if (isFlag) {
        // Only the comparison uses the lowered copy. Values are cut from param and keep their
        // case: "Filter:Open Tasks" gives "Open Tasks".
        const std::string lowered = AsciiLower(param);
        if (Matches(lowered, "export", true)) {
            exportJob = true;
            // States 2, 3 and 4 take the outline, the template and the output in that order; 5
            // ignores what follows.
            argumentState = 2;
            return;
        }
        if (Matches(lowered, "xmlexport", true)) {
            exportJob = true;
            xmlExport = true;
            argumentState = 6;
            return;
        }
        if (Matches(lowered, "import", true)) {
            importJob = true;
            // States 8 and 9 take the source first and then the outline to write, which lands in
            // outlineFile.
            argumentState = 8;
            return;
        }
        if (Matches(lowered, "filter:", false)) {
            filterName = param.substr(7);
            return;
        }
        if (Matches(lowered, "sync:", false)) {
            // Anything but "1" turns it off, "sync:yes" included; without the switch it stays on.
            sync = AsciiLower(param.substr(5)) == "1";
            return;
        }
        if (Matches(lowered, "user:", false)) {
            userName = param.substr(5);
            return;
        }
        if (Matches(lowered, "category:", false)) {
            category = param.substr(9);
            return;
        }
        if (Matches(lowered, "linktag:", false)) {
            linkTagGiven = true;
            linkTag = ParseDecimalInt(param.substr(8));
            return;
        }
        if (Matches(lowered, "uid:", false) || Matches(lowered, "uid=", false)) {
            itemIdGiven = true;
            itemId = ParseDecimalUInt(param.substr(4));
            // State 1 makes the next positional argument the outline that holds the item.
            argumentState = 1;
            return;
        }
        if (Matches(lowered, "stop", false)) {
            stop = true;
            return;
        }
        if (Matches(lowered, "u3", false)) {
            u3 = true;
            return;
        }
        if (Matches(lowered, "carrowin", false)) {
            carrowin = true;
            return;
        }
    }

    switch (argumentState) {
    case 0:
        ParseFrameworkParam(param, isFlag);
        break;
    case 1:
        outlineFile = param;
        // The same file is also recorded as the one to open, and state 0 then returns to plain
        // handling.
        ParseFrameworkParam(param, isFlag);
        argumentState = 0;
        break;
    case 2:
        outlineFile = param;
        argumentState = 3;
        break;
    case 3:
        templateFile = param;
        argumentState = 4;
        break;
    case 4:
        outputFile = param;
        argumentState = 5;
        break;
    case 6:
        outlineFile = param;
        argumentState = 7;
        break;
    case 7:
        outputFile = param;
        argumentState = 5;
        break;
    case 8:
        importSource = param;
        argumentState = 9;
        break;
    case 9:
        outlineFile = param;
        argumentState = 10;
        break;
    default:  // 5 and 10: the positional arguments are complete
        break;
    }
}

void CTarvikCommandLineInfo::ParseFrameworkParam(const std::string& param, bool isFlag)
{
    // The framework's own switches (printing, automation) have no meaning here.
    if (isFlag)
        return;
    // The first plain argument wins; later ones change nothing.
    if (fileName.empty()) {
        fileName = param;
        shellCommand = FileOpen;
    }
}
