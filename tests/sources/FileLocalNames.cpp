/*
 * Finds names that would collide if the .cpp files of one folder were compiled together as a
 * batch, by reading the sources without a compiler. CTokenizer cuts a text into tokens and sets
 * macro directives apart; CParser walks the tokens at namespace scope and appends what it
 * recognises to vectors of its caller. The public functions run that pair and then filter the
 * result, and the last one does so for a whole tree before it compares names folder by folder.
 * Tokens are views into the source text, which must outlive them, while the names handed out are
 * copies. The parser knows only as much grammar as it needs and steps on when it recognises
 * nothing, so odd code cannot stop it.
 */
#include "FileLocalNames.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace {

// ---- tokens ----------------------------------------------------------------------------------------

enum class TokenKind { word, number, literal, punct };

// The text points into the source and is not a copy. The line is counted from 1 and is the one
// where the token ends, which matters for a raw string over several lines.
struct CToken {
    TokenKind kind;
    std::string_view text;
    int line;
};

// Kept in source order, because whether a macro is still defined at the end depends on the order
// of its #define and #undef lines.
struct CMacroDirective {
    std::string name;
    int line;
    bool define;  // false: #undef
};

struct CTokens {
    std::vector<CToken> tokens;
    std::vector<CMacroDirective> macros;
};

// Bytes from 0x80 count as letters, so an identifier with UTF-8 characters stays one word. The
// parameter is unsigned because a plain char may be negative there; callers cast before the call.
bool IsWordStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads the source once from front to back, with i as the only position: each helper starts at i
// and leaves it behind what it took. Run gives its result away, so a tokenizer is good for one
// call.
class CTokenizer {
public:
    explicit CTokenizer(std::string_view source) : s(source) {}

    CTokens Run()
    {
        while (i < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '\n') {
                ++line;
                ++i;
                lineStart = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++i;
            } else if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == '\r')) {
                // Only the backslash is passed here; the line break is left for the next round,
                // which counts it.
                ++i;
            } else if (Starts("//")) {
                SkipLineComment();
            } else if (Starts("/*")) {
                // Comments leave lineStart as it is, so a directive after a comment at the start
                // of a line is still recognised.
                SkipBlockComment();
            } else if (c == '#' && lineStart) {
                Directive();
            } else {
                lineStart = false;
                Token();
            }
        }
        return std::move(out);
    }

private:
    bool Starts(std::string_view text) const { return s.substr(i, text.size()) == text; }

    // Counts the line breaks from i up to stop.
    void CountLines(std::size_t stop)
    {
        const std::string_view passed = s.substr(i, stop - i);
        line += static_cast<int>(std::count(passed.begin(), passed.end(), '\n'));
    }

    void SkipLineComment()
    {
        // Stops before the line break, so that Run counts it and marks the start of a line.
        while (i < s.size() && s[i] != '\n')
            ++i;
    }

    void SkipBlockComment()
    {
        const std::size_t end = s.find("*/", i + 2);
        const std::size_t stop = end == std::string_view::npos ? s.size() : end + 2;
        CountLines(stop);
        i = stop;
    }

    // A preprocessor line: only #define and #undef matter, for the macros a file leaves defined.
    void Directive()
    {
        // Remembered before continuation lines move the counter on, so a macro is reported at the
        // line of its "#". The name ends at the first character that is not part of a word:
        // "#define MAX(a, b)" gives MAX.
        const int at = line;
        ++i;
        SkipBlanks();
        const std::string_view keyword = Word();
        SkipBlanks();
        const std::string_view name = Word();
        if ((keyword == "define" || keyword == "undef") && !name.empty())
            out.macros.push_back({std::string(name), at, keyword == "define"});
        // The rest of the logical line, continued by backslashes.
        while (i < s.size() && s[i] != '\n') {
            if (Starts("/*")) {
                SkipBlockComment();
                continue;
            }
            if (Starts("//")) {
                SkipLineComment();
                break;
            }
            // A backslash before the line break joins the next line to the directive. The break is
            // counted here because Run never sees it; a carriage return between the two is
            // allowed. Without this, the second line of a macro's body would be read as
            // declarations.
            if (s[i] == '\\') {
                std::size_t j = i + 1;
                while (j < s.size() && s[j] == '\r')
                    ++j;
                if (j < s.size() && s[j] == '\n') {
                    i = j + 1;
                    ++line;
                    continue;
                }
            }
            ++i;
        }
    }

    void SkipBlanks()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    }

    std::string_view Word()
    {
        const std::size_t start = i;
        while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i])))
            ++i;
        return s.substr(start, i - start);
    }

    // The token reaches from start to the current position, so i has to be moved past it before
    // the call.
    void Push(TokenKind kind, std::size_t start) { out.tokens.push_back({kind, s.substr(start, i - start), line}); }

    void Token()
    {
        const std::size_t start = i;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsWordStart(c)) {
            const std::string_view word = Word();
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                // A prefix belongs to the literal that follows without a gap. Otherwise the L of
                // L"x" would become a word, and the parser could take it for a declarator's name.
                static const std::set<std::string_view> prefixes = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"};
                if (prefixes.count(word) != 0) {
                    if (word.back() == 'R' && s[i] == '"')
                        RawString();
                    else
                        Quoted(s[i]);
                    Push(TokenKind::literal, start);
                    return;
                }
            }
            Push(TokenKind::word, start);
        } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(static_cast<unsigned char>(s[i + 1])))) {
            // Takes a number as the preprocessor does. In "1e+5" the sign follows an "e" and stays
            // inside; in "1+5" it ends the number. An apostrophe is a digit separator only before
            // another word character, as in 1'000, so it does not open a character literal.
            ++i;
            while (i < s.size()) {
                const unsigned char d = static_cast<unsigned char>(s[i]);
                const char previous = s[i - 1];
                const bool exponent = previous == 'e' || previous == 'E' || previous == 'p' || previous == 'P';
                if ((d == '+' || d == '-') && exponent)
                    ++i;
                else if (d == '\'' && i + 1 < s.size() && IsWordChar(static_cast<unsigned char>(s[i + 1])))
                    ++i;
                else if (IsWordChar(d) || d == '.')
                    ++i;
                else
                    break;
            }
            Push(TokenKind::number, start);
        } else if (c == '"' || c == '\'') {
            Quoted(static_cast<char>(c));
            Push(TokenKind::literal, start);
        } else {
            // Only these are joined; every other operator comes out one character at a time. ">>"
            // therefore becomes two tokens, which lets SkipAngles close nested template arguments
            // one by one, and the ">" of "->" is never mistaken for a closing angle.
            static const std::string_view longer[] = {"::", "->", "..."};
            for (std::string_view p : longer)
                if (Starts(p)) {
                    i += p.size();
                    Push(TokenKind::punct, start);
                    return;
                }
            ++i;
            Push(TokenKind::punct, start);
        }
    }

    // A string or character literal from its opening quote; it ends at the line's end at the latest.
    void Quoted(char quote)
    {
        ++i;
        // A backslash takes the next character with it, so an escaped quote does not end the
        // literal. At the very end of the text it counts alone, which keeps i within the source.
        while (i < s.size() && s[i] != quote && s[i] != '\n')
            i += s[i] == '\\' && i + 1 < s.size() ? 2 : 1;
        if (i < s.size() && s[i] == quote)
            ++i;
    }

    void RawString()
    {
        // The text between the quote and "(" is the delimiter, and only ")" with that delimiter
        // and a quote ends the string. For R"x(a)b)x" the closing is )x", so the first ")" is
        // content. Without a "(" or a closing, the string takes the rest of the file.
        const std::size_t open = s.find('(', i);
        if (open == std::string_view::npos) {
            i = s.size();
            return;
        }
        const std::string closing = ")" + std::string(s.substr(i + 1, open - i - 1)) + "\"";
        const std::size_t end = s.find(closing, open);
        const std::size_t stop = end == std::string_view::npos ? s.size() : end + closing.size();
        CountLines(stop);
        i = stop;
    }

    std::string_view s;
    std::size_t i = 0;
    int line = 1;
    bool lineStart = true;
    CTokens out;
};

// ---- declarations ----------------------------------------------------------------------------------

// Words that can stand before a declarator's parenthesis without being its name.
const std::set<std::string_view> kTypeWords = {
    "void",     "bool",     "char",     "char8_t", "char16_t", "char32_t", "wchar_t", "short",    "int",
    "long",     "float",    "double",   "signed",  "unsigned", "auto",     "const",   "volatile", "typename",
    "static",   "extern",   "inline",   "constexpr", "constinit", "consteval", "thread_local", "typedef",
    "template", "mutable",  "virtual",  "explicit", "friend",  "register", "concept", "return"};
// Words followed by a parenthesis that belongs to them, not to a declarator.
const std::set<std::string_view> kWordsWithParentheses = {"decltype", "alignas", "__attribute__", "__declspec",
                                                          "noexcept", "sizeof",  "alignof",       "requires",
                                                          "throw",    "__typeof__", "typeof"};

// Capitals, digits and underscores, with at least one capital: TEST_F passes, "_1" and "Test" do
// not. It is a guess by spelling, since macros are never expanded here.
bool IsMacroName(std::string_view word)
{
    bool letter = false;
    for (char c : word) {
        if (c >= 'A' && c <= 'Z')
            letter = true;
        else if (!(c == '_' || IsDigit(static_cast<unsigned char>(c))))
            return false;
    }
    return letter;
}

// The scope is copied for each inner namespace, so unnamed stays set for everything nested in an
// unnamed one. Such a namespace adds nothing to path: a name in an unnamed namespace inside A is
// recorded as "A::name".
struct CScope {
    std::string path;  // the named namespaces, "A::B"
    bool unnamed = false;
};

// Specifiers hold for the whole declaration: in "static int a, b;" both names are static.
struct CDeclaration {
    bool isStatic = false;
    bool isExtern = false;
    bool isInline = false;
    bool isTemplate = false;
};

class CParser {
public:
    // With everyDeclaration, every name declared at namespace scope is taken, not only the file-local ones.
    CParser(const std::vector<CToken>& tokens, std::vector<CFileLocalName>& names,
            std::vector<CUsingDirective>* directives = nullptr, bool everyDeclaration = false)
        : t(tokens), names(names), directives(directives), everyDeclaration(everyDeclaration)
    {
    }

    void Run()
    {
        while (i < t.size()) {
            const std::size_t before = i;
            if (Is("}"))
                ++i;  // a stray brace of unbalanced code: read on
            else
                Declaration(CScope{});
            // Every round must move on by at least one token. The same guard stands in Body;
            // without it, a token that Declaration does not consume would loop forever.
            if (i == before)
                ++i;
        }
    }

private:
    bool Is(std::string_view text, std::size_t at) const
    {
        // A position past the end answers false, so the callers can look one or two tokens ahead
        // without a range check of their own.
        return at < t.size() && t[at].text == text && t[at].kind != TokenKind::literal;
    }
    bool Is(std::string_view text) const { return Is(text, i); }
    bool IsWord(std::size_t at) const { return at < t.size() && t[at].kind == TokenKind::word; }

    // From an opening bracket past its closing one; brackets of every kind nest.
    void SkipBalanced()
    {
        // Starts on the opening bracket and returns once the depth is back at 0. Literals are
        // another kind of token, so a brace inside a string is not counted. If i is not on a
        // bracket, one token is passed.
        int depth = 0;
        while (i < t.size()) {
            if (t[i].kind == TokenKind::punct) {
                const char c = t[i].text[0];
                if (t[i].text.size() == 1 && (c == '(' || c == '[' || c == '{'))
                    ++depth;
                else if (t[i].text.size() == 1 && (c == ')' || c == ']' || c == '}'))
                    --depth;
            }
            ++i;
            if (depth <= 0)
                return;
        }
    }

    // From "<" past its ">"; brackets inside nest.
    void SkipAngles()
    {
        // In "map<int, vector<int>>" the depth goes 1, 2, 1, 0. Bracketed groups are skipped
        // whole, so the ">" in "(a > b)" does not close anything. A ";", "}" or ")" means that "<"
        // was a comparison; it is left for the caller, who still needs it to end the declaration.
        int depth = 0;
        while (i < t.size()) {
            if (Is("(") || Is("[") || Is("{")) {
                SkipBalanced();
                continue;
            }
            if (Is(";") || Is("}") || Is(")"))
                return;  // not template arguments after all
            if (Is("<"))
                ++depth;
            else if (Is(">"))
                --depth;
            ++i;
            if (depth <= 0)
                return;
        }
    }

    // Past the next ";" at this level, or up to a "}" that closes the enclosing scope. With bodyEnds, a braced
    // body ends it too (a function's, and a ";" after it).
    void SkipStatement(bool bodyEnds = false)
    {
        while (i < t.size()) {
            if (Is(";")) {
                ++i;
                return;
            }
            // The brace is not consumed, because Body needs it to see the end of its namespace.
            if (Is("}"))
                return;
            if (bodyEnds && Is("{")) {
                SkipBalanced();
                if (Is(";"))
                    ++i;
                return;
            }
            if (Is("(") || Is("[") || Is("{"))
                SkipBalanced();
            else
                ++i;
        }
    }

    void SkipAttributes()
    {
        while (true) {
            if (Is("[") && Is("[", i + 1)) {
                SkipBalanced();
            } else if ((Is("alignas") || Is("__attribute__") || Is("__declspec")) && Is("(", i + 1)) {
                ++i;
                SkipBalanced();
            } else {
                return;
            }
        }
    }

    // The line is that of the name itself, which can lie below the start of its declaration.
    void Add(const CScope& scope, std::size_t at)
    {
        std::string name = scope.path.empty() ? std::string(t[at].text) : scope.path + "::" + std::string(t[at].text);
        names.push_back({std::move(name), t[at].line});
    }

    // Called just after an opening brace, and takes the closing one. In a file that ends too early
    // there is none to take.
    void Body(const CScope& scope)
    {
        while (i < t.size() && !Is("}")) {
            const std::size_t before = i;
            Declaration(scope);
            if (i == before)
                ++i;
        }
        if (i < t.size())
            ++i;
    }

    void Declaration(const CScope& scope)
    {
        SkipAttributes();
        if (Is(";")) {
            ++i;
            return;
        }
        // An inline namespace is read like any other, with its own name in the path.
        if (Is("inline") && Is("namespace", i + 1))
            ++i;
        if (Is("namespace")) {
            Namespace(scope);
            return;
        }
        CDeclaration declaration;
        // The two forms differ in C++: extern "C" int x; only declares x, while int x; inside
        // extern "C" { } defines it. So isExtern is set for the form without braces only, and the
        // block is read as a plain continuation of the same scope.
        if (Is("extern") && i + 1 < t.size() && t[i + 1].kind == TokenKind::literal) {
            i += 2;
            if (Is("{")) {
                ++i;
                Body(scope);
                return;
            }
            declaration.isExtern = true;
        }
        if (Is("static_assert") || Is("asm")) {
            SkipStatement();
            return;
        }
        if (Is("using")) {
            Using(scope);
            return;
        }
        // A loop, because a member of a class template can carry several heads, "template <class
        // T> template <class U>". An empty "<>" marks a specialization, recognised by the ">"
        // right behind the "<".
        while (Is("template")) {
            ++i;
            if (!Is("<")) {  // an explicit instantiation
                SkipStatement();
                return;
            }
            const bool specialization = Is(">", i + 1);
            SkipAngles();
            if (specialization) {
                SkipStatement(true);  // it defines nothing of its own
                return;
            }
            declaration.isTemplate = true;
        }
        // Without this, TEST(A, B) { } would look like a function called TEST, and in an unnamed
        // namespace each one would be recorded. The braces, the ";" or a chained call after it are
        // taken along; anything else is read as a declaration of its own.
        if (IsWord(i) && IsMacroName(t[i].text) && Is("(", i + 1)) {
            // A macro that makes declarations of its own (a test, a registration).
            ++i;
            SkipBalanced();
            if (Is("{"))
                SkipBalanced();
            else if (Is(";"))
                ++i;
            else if (Is("->") || Is("."))
                SkipStatement();
            return;
        }
        Declarators(scope, declaration);
    }

    // A namespace's name as written from here ("a::b"); the "inline" of a nested definition is no part of it.
    std::string QualifiedName()
    {
        std::string name;
        while (IsWord(i)) {
            if (!Is("inline"))
                name += std::string(t[i].text);
            ++i;
            if (!Is("::"))
                break;
            name += "::";
            ++i;
        }
        return name;
    }

    void Namespace(const CScope& scope)
    {
        ++i;
        SkipAttributes();
        const std::string name = QualifiedName();
        if (Is("{")) {
            ++i;
            // Works on a copy, so the siblings after the closing brace see the outer scope again.
            // A nested form such as "A::B" is added to the path in one step.
            CScope inner = scope;
            if (name.empty())
                inner.unnamed = true;
            else
                inner.path = scope.path.empty() ? name : scope.path + "::" + name;
            Body(inner);
            return;
        }
        // An alias ("namespace fs = std::filesystem;"): a second alias to the same namespace means the same.
        SkipStatement();
    }

    void Using(const CScope& scope)
    {
        ++i;
        if (Is("namespace")) {
            const int line = t[i].line;
            ++i;
            if (Is("::"))
                ++i;
            const std::string nominated = QualifiedName();
            // The name is kept as written, without a leading "::", together with the namespace the
            // directive stands in. What it refers to is settled later, when the members of the
            // whole tree are known.
            if (directives != nullptr && !nominated.empty())
                directives->push_back({scope.path, nominated, line});
        } else if (IsWord(i) && !Is("typename")) {
            const std::size_t at = i;
            ++i;
            SkipAttributes();
            // Only an alias with "=" introduces a type of its own. "using std::string;" has no "="
            // after its first word, so nothing is recorded.
            if (Is("="))
                Add(scope, at);
        }
        SkipStatement();
    }

    // class, struct, union or enum at the start of a declaration's type: records the type (and an unscoped
    // enumeration's enumerators) when this defines it.
    void ClassKey(const CScope& scope)
    {
        const bool isEnum = Is("enum");
        ++i;
        bool scoped = false;
        if (isEnum && (Is("class") || Is("struct"))) {
            scoped = true;
            ++i;
        }
        SkipAttributes();
        // The end position stands for "no name", as for an unnamed struct or enum.
        std::size_t nameAt = t.size();
        bool qualified = false;
        if (Is("::")) {
            qualified = true;
            ++i;
        }
        while (IsWord(i) && !Is("final")) {
            nameAt = i;
            ++i;
            if (!Is("::"))
                break;
            // In "struct A::B {" the name was declared elsewhere, in A, so a qualified name is
            // never recorded as new.
            qualified = true;
            ++i;
        }
        bool specialization = false;
        // Arguments after the name mean a partial specialization, which adds no name beside the
        // primary template's.
        if (Is("<")) {
            specialization = true;
            SkipAngles();
        }
        if (Is("final"))
            ++i;
        if (Is(":")) {
            // Bases, or an enumeration's underlying type.
            while (i < t.size() && !Is("{") && !Is(";") && !Is("}")) {
                if (Is("<"))
                    SkipAngles();
                else if (Is("("))
                    SkipBalanced();
                else
                    ++i;
            }
        }
        if (!Is("{"))
            return;  // a declaration only, or a type named in a declaration of something else
        if (nameAt < t.size() && !qualified && !specialization)
            Add(scope, nameAt);
        // Members of a class and enumerators of an "enum class" are reached only through their
        // type, so their body is passed over. Enumerators of a plain enum belong to the
        // surrounding namespace and are read one by one below.
        if (!isEnum || scoped) {
            SkipBalanced();
            return;
        }
        ++i;
        while (i < t.size() && !Is("}")) {
            if (IsWord(i))
                Add(scope, i);
            // Runs to the comma behind the enumerator's value. Bracketed groups are skipped whole,
            // so in "a = f(1, 2), b" the comma inside the call does not start a new enumerator.
            while (i < t.size() && !Is(",") && !Is("}")) {
                if (Is("(") || Is("[") || Is("{"))
                    SkipBalanced();
                else
                    ++i;
            }
            if (Is(","))
                ++i;
        }
        if (i < t.size())
            ++i;
    }

    // The declarators of a declaration, after its template head: records each name it defines for the file.
    void Declarators(const CScope& scope, CDeclaration declaration)
    {
        std::size_t candidate = t.size();  // the last word that could be the declarator's name
        std::size_t name = t.size();       // the declarator's name, once a parenthesis or initializer shows it
        bool function = false;
        bool initialized = false;
        bool isOperator = false;
        bool typeKeyAllowed = true;
        int namesSeen = 0;  // names of the type and the declarator so far, each qualified name once

        // Closes one declarator. A name after "::" is defined outside its own scope and one before
        // "<" is a specialization; neither is new. Functions count when static, unnamed, inline or
        // a template, so "int f();" is left out. Variables count unless they are only declared:
        // "extern int x;" is left out, "extern int x = 1;" is recorded. With everyDeclaration
        // these distinctions fall away.
        const auto finish = [&] {
            const std::size_t at = name < t.size() ? name : candidate;
            if (at < t.size() && !isOperator && kTypeWords.count(t[at].text) == 0 && !(at > 0 && Is("::", at - 1)) &&
                !Is("<", at + 1)) {
                const bool fileLocal = scope.unnamed || declaration.isStatic;
                if (everyDeclaration || (function ? fileLocal || declaration.isInline || declaration.isTemplate
                                                  : !(declaration.isExtern && !initialized) || fileLocal))
                    Add(scope, at);
            }
            candidate = name = t.size();
            function = initialized = isOperator = false;
            // The flags in declaration are kept on purpose, as they apply to the declarators after
            // the comma too.
            namesSeen = 1;  // the next declarator shares the type
        };

        while (i < t.size()) {
            const CToken& token = t[i];
            if (token.kind == TokenKind::word) {
                const std::string_view w = token.text;
                // Allowed once, for the type itself. ClassKey passes the key and the name, so
                // "struct X;" leaves no candidate and records nothing, while "struct X f()" goes
                // on with f.
                if (typeKeyAllowed && (w == "class" || w == "struct" || w == "union" || w == "enum")) {
                    ClassKey(scope);
                    typeKeyAllowed = false;
                    continue;
                }
                if (w == "static")
                    declaration.isStatic = true;
                else if (w == "extern")
                    declaration.isExtern = true;
                else if (w == "inline")
                    declaration.isInline = true;
                // Operators are overloaded in many files and are never recorded. The symbol is
                // skipped up to the parameter list; the "()" of a call operator is passed first,
                // or it would be taken for that list.
                if (w == "operator") {
                    isOperator = true;
                    function = true;
                    name = i;
                    ++i;
                    if (Is("(") && Is(")", i + 1))
                        i += 2;  // operator()
                    while (i < t.size() && !Is("("))
                        ++i;
                    continue;
                }
                if (w == "template" && Is("<", i + 1)) {
                    ++i;
                    SkipAngles();
                    continue;
                }
                if (kWordsWithParentheses.count(w) != 0) {
                    ++i;
                    if (Is("("))
                        SkipBalanced();
                    continue;
                }
                // The last word before a parenthesis or initializer is the name, so each further
                // word replaces the candidate. Once the name is fixed, words such as "override"
                // behind it change nothing. "std::string" counts as one name because its second
                // word follows "::".
                if (kTypeWords.count(w) == 0 && name == t.size()) {
                    if (!(i > 0 && Is("::", i - 1)))
                        ++namesSeen;
                    candidate = i;
                }
                ++i;
                continue;
            }
            if (Is("::") || Is("*") || Is("&") || Is("~")) {
                ++i;
                continue;
            }
            if (Is("<")) {
                SkipAngles();
                continue;
            }
            if (Is("[")) {
                if (Is("[", i + 1)) {
                    SkipBalanced();
                    continue;
                }
                // An array: in "int a[3]" the bracket shows that the word before it was the name.
                if (name == t.size())
                    name = candidate;
                SkipBalanced();
                continue;
            }
            if (Is("(")) {
                // Applies while at most the type has been seen. In "std::string (*p)(int)" one
                // name precedes the parenthesis, so p is looked for inside it; in "Foo bar(&x)"
                // there are two, and the parenthesis belongs to bar.
                if (name == t.size() && namesSeen <= 1 && (Is("*", i + 1) || Is("&", i + 1) || Is("^", i + 1))) {
                    // A parenthesised declarator after the type: "void (*name)(int)".
                    std::size_t j = i + 1;
                    while (j < t.size() && !IsWord(j) && !Is(")", j))
                        ++j;
                    // A qualifier can stand before the name, as in "void (*const handler)(int)".
                    // That handler is a variable holding a pointer, so function stays false and
                    // the rule for variables applies.
                    while (IsWord(j) && (t[j].text == "const" || t[j].text == "volatile"))
                        ++j;
                    if (IsWord(j)) {
                        name = j;
                        // "T (&name())[4]": a function returning a reference to an array.
                        function = Is("(", j + 1);
                    }
                    SkipBalanced();
                    continue;
                }
                // A parenthesis makes a function only when it follows the candidate directly.
                // Later ones come after the name is fixed and are just skipped.
                if (name == t.size() && candidate < t.size() && candidate + 1 == i) {
                    name = candidate;
                    function = true;
                }
                SkipBalanced();
                continue;
            }
            if (Is("->")) {
                // A trailing return type.
                ++i;
                while (i < t.size() && !Is("{") && !Is(";") && !Is("=") && !Is("}")) {
                    if (Is("<"))
                        SkipAngles();
                    else if (Is("(") || Is("["))
                        SkipBalanced();
                    else
                        ++i;
                }
                continue;
            }
            if (Is("=")) {
                if (name == t.size())
                    name = candidate;
                // Decides whether an extern variable is a definition. SkipInitializer stops on the
                // "," or ";" so that this loop can close the declarator.
                initialized = true;
                SkipInitializer();
                continue;
            }
            if (Is("{")) {
                // A function's body ends its declaration without a ";", so the method has to
                // return here. A variable's braces are an initializer, and a "," or ";" still
                // follows.
                if (function) {
                    SkipBalanced();
                    finish();
                    return;
                }
                if (name == t.size())
                    name = candidate;
                initialized = true;
                SkipBalanced();
                continue;
            }
            if (Is(":")) {
                if (function) {
                    // A constructor's member initializers, then its body.
                    ++i;
                    while (i < t.size() && !Is(";") && !Is("}")) {
                        // Tells a member's braces from the body by what stands before them. In
                        // "A() : x(1), y{2} { }" the first brace follows the word y and is an
                        // initializer; the second follows "}" and is the body.
                        if (Is("{") && !(IsWord(i - 1) || Is(">", i - 1))) {
                            SkipBalanced();
                            finish();
                            return;
                        }
                        if (Is("(") || Is("{"))
                            SkipBalanced();
                        else if (Is("<"))
                            SkipAngles();
                        else
                            ++i;
                    }
                    continue;
                }
                ++i;
                continue;
            }
            if (Is(",")) {
                finish();
                ++i;
                continue;
            }
            if (Is(";")) {
                finish();
                ++i;
                return;
            }
            if (Is("}")) {
                // The brace stays for Body, which closes the namespace with it.
                finish();
                return;
            }
            ++i;
        }
        finish();
    }

    // From "=" to the "," that starts the next declarator or the ";" that ends the declaration.
    void SkipInitializer()
    {
        ++i;
        // Angle brackets are not tracked, since "<" may be a comparison in an expression; the
        // words around a comma decide instead. In "int a = 1, b = 2;" the comma is followed by b
        // and "=", so a declarator begins. In "pair<int, int>()" it is followed by a word and ">",
        // so reading goes on.
        while (i < t.size()) {
            if (Is(";") || Is("}"))
                return;
            if (Is(",")) {
                // A comma between template arguments is followed by no declarator.
                const std::size_t after = i + 2;
                if (IsWord(i + 1) &&
                    (Is("=", after) || Is(";", after) || Is(",", after) || Is("[", after) || Is("{", after)))
                    return;
                ++i;
                continue;
            }
            if (Is("(") || Is("[") || Is("{"))
                SkipBalanced();
            else
                ++i;
        }
    }

    // Only references are held, so the tokens and the result vectors must outlive the parser. That
    // is why the callers keep the tokens in a local variable.
    const std::vector<CToken>& t;
    std::vector<CFileLocalName>& names;
    // Null when the caller does not want directives; they are then parsed and dropped.
    std::vector<CUsingDirective>* directives;
    bool everyDeclaration;
    std::size_t i = 0;
};

bool IsBuildTree(const std::filesystem::path& folder)
{
    // CMake writes this file at the top of a build folder. With the error_code overload, a folder
    // that cannot be looked at counts as no build tree instead of throwing.
    std::error_code error;
    return std::filesystem::exists(folder / "CMakeCache.txt", error);
}

std::string ReadText(const std::filesystem::path& file)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // text and so adds no names.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<CFileLocalName> FindFileLocalNames(std::string_view source)
{
    CTokens tokens = CTokenizer(source).Run();
    std::vector<CFileLocalName> found;
    CParser(tokens.tokens, found).Run();

    // Macros still defined at the end of the file reach the files after it in a batch.
    std::map<std::string, int> macros;
    for (const CMacroDirective& directive : tokens.macros) {
        if (directive.define)
            macros.try_emplace(directive.name, directive.line);
        else
            macros.erase(directive.name);
    }
    for (const auto& [macro, line] : macros)
        found.push_back({macro, line});

    std::vector<CFileLocalName> names;
    std::set<std::string> seen;
    // Macros were appended after the parser's names, so sorting by line brings both into source
    // order. Only the first place of a name is then kept: overloads and a declaration followed by
    // its definition give one entry.
    std::stable_sort(found.begin(), found.end(),
                     [](const CFileLocalName& a, const CFileLocalName& b) { return a.line < b.line; });
    for (CFileLocalName& name : found)
        if (seen.insert(name.name).second)
            names.push_back(std::move(name));
    return names;
}

std::vector<CUsingDirective> FindUsingDirectives(std::string_view source)
{
    CTokens tokens = CTokenizer(source).Run();
    // The parser needs a place for names, but they are not used here.
    std::vector<CFileLocalName> names;
    std::vector<CUsingDirective> directives;
    CParser(tokens.tokens, names, &directives).Run();
    return directives;
}

std::vector<CFileLocalName> FindNamespaceMembers(std::string_view source)
{
    CTokens tokens = CTokenizer(source).Run();
    std::vector<CFileLocalName> found;
    CParser(tokens.tokens, found, nullptr, true).Run();
    std::vector<CFileLocalName> members;
    // Names without "::" lie outside every named namespace and can't be brought in by a using
    // directive, so they are dropped. Repeated declarations are kept once, at their first line.
    std::set<std::string> seen;
    for (CFileLocalName& name : found)
        if (name.name.find("::") != std::string::npos && seen.insert(name.name).second)
            members.push_back(std::move(name));
    return members;
}

std::vector<CSharedFileLocalName> FindSharedFileLocalNames(const std::filesystem::path& root,
                                                           const std::vector<std::string>& skip)
{
    struct CSourceFile {
        std::string file;
        std::vector<CFileLocalName> names;
        std::vector<CUsingDirective> directives;
    };
    // namespace -> the names declared directly in it -> where ("File.cpp:line"; nothing for a header's)
    using CMembers = std::map<std::string, std::map<std::string, std::vector<std::string>>>;
    const auto addMembers = [](CMembers& members, const std::vector<CFileLocalName>& declared, const std::string& file) {
        for (const CFileLocalName& name : declared) {
            // Splits at the last "::": "A::B::x" is member x of namespace "A::B". This relies on
            // FindNamespaceMembers returning only names that contain one. The lookup creates the
            // entry even when no place is added, so a header's member is known without a location.
            const std::size_t last = name.name.rfind("::");
            std::vector<std::string>& places = members[name.name.substr(0, last)][name.name.substr(last + 2)];
            if (!file.empty())
                places.push_back(file + ":" + std::to_string(name.line));
        }
    };
    std::map<std::string, std::vector<CSourceFile>> folders;
    std::map<std::string, CMembers> folderMembers;  // what the .cpp files of a folder declare in namespaces
    CMembers headerMembers;
    std::error_code error;
    // Everything is collected before anything is compared, because a directive in one folder can
    // name a namespace from a header in any other. The error_code forms do not throw; an error
    // while advancing ends the walk with what was found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string relative = path.lexically_relative(root).generic_string();
        if (it->is_directory(error)) {
            // Hidden folders, build trees and the folders in skip are not entered. An entry of
            // skip must be the full path from root with forward slashes, as in "tests/data"; a
            // bare folder name matches only directly under root.
            if (path.filename().string().starts_with(".") || IsBuildTree(path) ||
                std::find(skip.begin(), skip.end(), relative) != skip.end())
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error))
            continue;
        if (path.extension() == ".h") {
            addMembers(headerMembers, FindNamespaceMembers(ReadText(path)), std::string());
            continue;
        }
        if (path.extension() != ".cpp")
            continue;
        const std::string folder = path.parent_path().lexically_relative(root).generic_string();
        const std::string text = ReadText(path);
        folders[folder].push_back({path.filename().string(), FindFileLocalNames(text), FindUsingDirectives(text)});
        addMembers(folderMembers[folder], FindNamespaceMembers(text), path.filename().string());
    }

    std::vector<CSharedFileLocalName> shared;
    for (const auto& [folder, files] : folders) {
        // name -> what it names -> "File.cpp:line". A file's own definition names a thing of its own; a member
        // that directives bring in is one thing, however many files bring it.
        std::map<std::string, std::map<std::string, std::vector<std::string>>> names;
        for (const CSourceFile& source : files) {
            // The file name serves as the meaning, so a static Count in a.cpp and another in b.cpp
            // count as two different things.
            for (const CFileLocalName& name : source.names)
                names[name.name][source.file].push_back(source.file + ":" + std::to_string(name.line));
            for (const CUsingDirective& directive : source.directives) {
                const std::string where = source.file + ":" + std::to_string(directive.line) + " (using namespace " +
                                          directive.nominated + ")";
                // The namespace as written, at the top or inside the directive's own namespace.
                std::set<std::string> candidates = {directive.nominated};
                if (!directive.scope.empty())
                    candidates.insert(directive.scope + "::" + directive.nominated);
                for (const std::string& nominated : candidates) {
                    // The member's own definitions in the folder take part: a batch joins them to the directive.
                    for (const CMembers* from : {&headerMembers, &folderMembers[folder]}) {
                        const auto found = from->find(nominated);
                        if (found == from->end())
                            continue;
                        for (const auto& [member, defined] : found->second) {
                            // The directive makes the member visible in the namespace where it
                            // stands, so inside A the member x competes with names recorded as
                            // "A::x".
                            const std::string visible = directive.scope.empty() ? member : directive.scope + "::" + member;
                            // The meaning is the member's full name, so ten files that bring in
                            // the same member still share one meaning and raise no report.
                            std::vector<std::string>& places = names[visible][nominated + "::" + member];
                            places.push_back(where);
                            places.insert(places.end(), defined.begin(), defined.end());
                        }
                    }
                }
            }
        }
        for (const auto& [name, meanings] : names) {
            std::set<std::string> inFiles;
            std::vector<std::string> places;
            for (const auto& [meaning, at] : meanings)
                for (const std::string& place : at) {
                    // Each place begins with the file name, so the part before the first colon
                    // tells which file it is in.
                    inFiles.insert(place.substr(0, place.find(':')));
                    places.push_back(place);
                }
            // Both conditions are needed. One meaning in many files is the same thing everywhere,
            // and several meanings within one file do not arise from joining files. With Count at
            // a.cpp:5 and b.cpp:9 there are two of each, and the name is reported with both
            // places.
            if (meanings.size() > 1 && inFiles.size() > 1) {
                std::sort(places.begin(), places.end());
                // A definition is added once for each directive that reaches it, so the same place
                // can occur several times; unique needs the sorting before it.
                places.erase(std::unique(places.begin(), places.end()), places.end());
                shared.push_back({folder, name, places});
            }
        }
    }
    return shared;
}
