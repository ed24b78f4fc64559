#pragma once
// The names a source file defines for itself alone, found by reading its text. The unity build compiles
// up to eight files of a folder as one translation unit, so two files of a folder that define the same
// file-local name either fail to build together or, worse, overload each other's helpers and change what a
// call means. The check below keeps every such name unique within its folder.
//
// A file-local name is one defined at namespace scope of a .cpp file: anything in an unnamed namespace, a
// static function or variable, a namespace-scope variable or constant, an inline function or a function
// template, a class, union or enumeration (with an unscoped enumeration's enumerators), a type alias, and
// a macro still defined at the end of the file. Functions with external linkage are not: their overloads
// in other files are meant to be seen together. Operators are not either: their operands tell them apart.
// The names are read from tokens, not compiled, which is enough for code written the way this project's is.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct CFileLocalName {
    std::string name;  // qualified by the named namespaces around it ("Grid::Row"); a macro's bare name
    int line = 0;
};

// The file-local names the text of one .cpp file defines, each once, in the order of their first definition.
std::vector<CFileLocalName> FindFileLocalNames(std::string_view source);

// A using-directive at namespace scope ("using namespace X;" outside any function or class). A batch
// carries it into the files after it: the names of X become names of every later file there, as if each
// defined them. Inside a function it stays there and is not one of these.
struct CUsingDirective {
    std::string scope;      // the named namespaces around it, "A::B"; empty at the top
    std::string nominated;  // the namespace as written, without a leading "::"
    int line = 0;
};
std::vector<CUsingDirective> FindUsingDirectives(std::string_view source);

// Every name the text of a header declares in a named namespace, qualified ("UpdateHint::reloaded"), functions
// of external linkage and declarations without definitions included: what a directive of that namespace
// brings into a file.
std::vector<CFileLocalName> FindNamespaceMembers(std::string_view source);

// A file-local name that two or more files of one folder define.
struct CSharedFileLocalName {
    std::string folder;  // relative to the root
    std::string name;
    std::vector<std::string> files;  // "File.cpp:line", sorted
};

// Every file-local name defined by two or more .cpp files of one folder under root. Hidden folders, build
// trees (folders holding a CMakeCache.txt) and the folders named in skip (relative to root) are left out.
// A using-directive of a file counts as defining the members of its namespace that the tree's headers declare
// and the folder's files define (listed as "File.cpp:line (using namespace X)"); files that bring in one and
// the same member by directives do not clash with each other over it.
std::vector<CSharedFileLocalName> FindSharedFileLocalNames(const std::filesystem::path& root,
                                                           const std::vector<std::string>& skip = {});
