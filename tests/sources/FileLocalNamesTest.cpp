// The unity build's batches mean what the files mean alone: no two files of a folder define one file-local
// name, counting the names a using-directive brings in. The readers of file-local names, directives and
// namespace members first, on small sources, then the whole tree.

#include "FileLocalNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A small source tree in a temporary folder, removed with the test.
struct CSourceTree {
    CSourceTree()
    {
        char pattern[] = "/tmp/tarvik-sources-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            root = pattern;
    }
    ~CSourceTree()
    {
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }
    CSourceTree(const CSourceTree&) = delete;
    CSourceTree& operator=(const CSourceTree&) = delete;
    void Write(const std::string& file, const std::string& text) const
    {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    }

    fs::path root;
};

std::vector<std::string> Names(const std::string& source)
{
    std::vector<std::string> names;
    for (const CFileLocalName& name : FindFileLocalNames(source))
        names.push_back(name.name);
    return names;
}

TEST(FileLocalNames, AreReadFromEveryKindOfNamespaceScopeDefinition)
{
    const struct {
        const char* source;
        std::vector<std::string> names;
    } cases[] = {
        // Unnamed namespaces: functions, overloads once, types, constants, aliases, enumerators.
        {"namespace {\n"
         "bool ReadBool(const char* entry, bool fallback) { return fallback; }\n"
         "bool ReadBool(const char* entry) { return false; }\n"
         "struct Row { int a; };\n"
         "constexpr int kWidth = 20;\n"
         "const char* const kNames[] = {\"a\", \"b\"};\n"
         "using Rows = std::vector<Row>;\n"
         "enum Mode { modeA, modeB = 2 };\n"
         "enum class Side { left, right };\n"
         "template <class T> T Twice(T v) { return v + v; }\n"
         "}  // namespace\n",
         {"ReadBool", "Row", "kWidth", "kNames", "Rows", "Mode", "modeA", "modeB", "Side", "Twice"}},
        // static and namespace-scope variables outside an unnamed namespace, qualified by named namespaces.
        {"static std::string FormatInt(long value) { return std::to_string(value); }\n"
         "static int counter;\n"
         "namespace Grid { namespace Sizes { constexpr int kGutter = 20; } }\n"
         "namespace A::B { inline int Half(int v) { return v / 2; } }\n",
         {"FormatInt", "counter", "Grid::Sizes::kGutter", "A::B::Half"}},
        // Declarators in parentheses, brace and direct initialisers, function pointers, typedefs.
        {"namespace {\n"
         "Folder (&Folders())[4] { static Folder f[4]; return f; }\n"
         "void (*handler)(int) = nullptr;\n"
         "typedef void (*Callback)(int);\n"
         "typedef struct { int x; } Point;\n"
         "constexpr std::array<int, 3> kTable{1, 2, 3};\n"
         "const QString kTitle(\"title\");\n"
         "auto Later() -> int { return 1; }\n"
         "const auto kPick = [](int a, int b) { return a < b ? a : b; };\n"
         "}\n",
         {"Folders", "handler", "Callback", "Point", "kTable", "kTitle", "Later", "kPick"}},
        // A macro left defined reaches the files after it; one undefined again does not.
        {"#define TARVIK_LEAKS 1\n"
         "#define TARVIK_LOCAL(x) \\\n  (x)\n"
         "#undef TARVIK_LOCAL\n",
         {"TARVIK_LEAKS"}},
        // Nothing of these belongs to the file alone.
        {"void Exported(int);\n"
         "void Exported(int) {}\n"
         "int main(int argc, char** argv) { return 0; }\n"
         "std::string CView::Caption(int kind) const { return {}; }\n"
         "CView::CView() : a(1), b{2} { Start(); }\n"
         "CView::~CView() = default;\n"
         "int CView::instances = 0;\n"
         "extern const int kDeclared;\n"
         "extern \"C\" int Entry(void) { return 0; }\n"
         "struct Forward;\n"
         "template <> struct std::hash<CView> { std::size_t operator()(const CView&) const; };\n"
         "template <> int Twice<int>(int v) { return v; }\n"
         "namespace fs = std::filesystem;\n"
         "using namespace std::chrono_literals;\n"
         "using std::string;\n"
         "static_assert(sizeof(int) == 4, \"int\");\n"
         "namespace { bool operator==(const Row& a, const Row& b) { return a.a == b.a; } }\n"
         "namespace { TEST(Suite, Name) { struct Local {}; EXPECT_TRUE(true); } }\n"
         "namespace { BENCHMARK(Bench)->Arg(10); }\n",
         {}},
        // Braces, quotes and keywords inside comments and literals are text.
        {"// namespace { int kCommented; }\n"
         "/* static int kBlock; { */\n"
         "namespace {\n"
         "const char* kBrace = \"{ namespace { int kQuoted; \";\n"
         "const char* kRaw = R\"x(}; static int kRawQuoted; )x\";\n"
         "const char kQuote = '{';\n"
         "const int kDigits = 1'000'000;\n"
         "}\n",
         {"kBrace", "kRaw", "kQuote", "kDigits"}},
        // Nothing inside a function or a class is at namespace scope.
        {"namespace {\n"
         "class CHelper : public Base<int, 2> {\n"
         "public:\n"
         "    static int Count();\n"
         "    enum { inner };\n"
         "    int value = 0;\n"
         "};\n"
         "int Run() { static int calls = 0; struct Local { int n; }; return ++calls; }\n"
         "}\n",
         {"CHelper", "Run"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(c.source), c.names) << c.source;
}

TEST(FileLocalNames, SharedNamesAreFoundPerFolderOutsideBuildTrees)
{
    CSourceTree tree;
    ASSERT_FALSE(tree.root.empty());
    // Two files of one folder: a helper with different signatures, and a constant.
    tree.Write("document/AppSettings.cpp", "namespace {\nbool ReadBool(const char* e, bool f) { return f; }\n}\n");
    tree.Write("document/OutlineDefaults.cpp", "namespace {\n\nbool ReadBool(const char* e) { return false; }\n}\n");
    tree.Write("document/Other.cpp", "static const int kOnce = 1;\n");
    // The same names in other folders, in headers, in a build tree and in a folder left out.
    tree.Write("view/Grid.cpp", "namespace { bool ReadBool(const char* e) { return true; } }\n");
    tree.Write("view/Grid.h", "namespace { bool ReadBool(); }\n");
    tree.Write("build/test/CMakeCache.txt", "");
    tree.Write("build/test/document/AppSettings.cpp", "static bool ReadBool(int);\n");
    tree.Write("build/test/document/OutlineDefaults.cpp", "static bool ReadBool(int);\n");
    tree.Write("bench/A.cpp", "static int kOnce = 1;\n");
    tree.Write("bench/B.cpp", "static int kOnce = 2;\n");

    const std::vector<CSharedFileLocalName> shared = FindSharedFileLocalNames(tree.root, {"bench"});
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].folder, "document");
    EXPECT_EQ(shared[0].name, "ReadBool");
    EXPECT_EQ(shared[0].files, (std::vector<std::string>{"AppSettings.cpp:2", "OutlineDefaults.cpp:3"}));
}

TEST(FileLocalNames, UsingDirectivesAtNamespaceScopeAreFound)
{
    const std::string source = "using namespace UpdateHint;\n"
                               "namespace {\n"
                               "using namespace ::import_test;\n"
                               "int Run() { using namespace ColumnKind; return 0; }\n"
                               "class CLocal { void F() { using namespace EditMode; } };\n"
                               "}\n"
                               "namespace Grid { using namespace std::chrono_literals; }\n"
                               "// using namespace Commented;\n"
                               "const char* kText = \"using namespace Quoted;\";\n";
    std::vector<std::string> found;
    for (const CUsingDirective& directive : FindUsingDirectives(source))
        found.push_back(directive.scope + "|" + directive.nominated + "|" + std::to_string(directive.line));
    EXPECT_EQ(found, (std::vector<std::string>{"|UpdateHint|1", "|import_test|3", "Grid|std::chrono_literals|7"}));
}

TEST(FileLocalNames, NamespaceMembersOfAHeaderAreEveryDeclaration)
{
    const std::string header = "namespace UpdateHint {\n"
                               "constexpr unsigned reloaded = 1;\n"
                               "void Broadcast(int hint);\n"
                               "extern int listeners;\n"
                               "struct CHint { int a; };\n"
                               "class CForward;\n"
                               "namespace Detail { inline int Twice(int v) { return v + v; } }\n"
                               "}\n"
                               "void Global(int);\n"
                               "namespace { int kHidden = 0; }\n";
    std::vector<std::string> names;
    for (const CFileLocalName& name : FindNamespaceMembers(header))
        names.push_back(name.name);
    EXPECT_EQ(names, (std::vector<std::string>{"UpdateHint::reloaded", "UpdateHint::Broadcast", "UpdateHint::listeners",
                                               "UpdateHint::CHint", "UpdateHint::Detail::Twice"}));
}

// A directive carries its namespace's names into the files after it in a batch: a file-local name of the same
// spelling in another file of the folder then meets them. The same directive in several files does not clash.
TEST(FileLocalNames, UsingDirectivesDefineTheMembersTheyBringIn)
{
    CSourceTree tree;
    ASSERT_FALSE(tree.root.empty());
    tree.Write("support/Hints.h", "namespace Hints {\nvoid Refresh(int hint);\nconstexpr int kAll = 1;\n}\n");
    tree.Write("document/Edits.cpp", "#include \"Hints.h\"\nusing namespace Hints;\n");
    tree.Write("document/Undo.cpp", "namespace {\nusing namespace Hints;\n}\n");
    tree.Write("document/Files.cpp", "namespace {\nvoid Refresh(long) {}\n}\n");
    // A namespace of the folder's own files, brought in where a file-local name of the same spelling lives.
    tree.Write("view/Grid.cpp", "namespace Detail {\nint Width() { return 1; }\n}\n");
    tree.Write("view/Rows.cpp", "using namespace Detail;\nnamespace {\nint Width() { return 2; }\n}\n");
    tree.Write("view/Cells.cpp", "using namespace Detail;\nint Cells() { return Width(); }\n");
    // A directive in a function stays there.
    tree.Write("app/Frame.cpp", "int Frame() { using namespace Hints; return kAll; }\n");
    tree.Write("app/Bar.cpp", "static const int kAll = 2;\n");

    std::vector<std::string> found;
    for (const CSharedFileLocalName& name : FindSharedFileLocalNames(tree.root)) {
        std::string line = name.folder + "/" + name.name + ":";
        for (const std::string& file : name.files)
            line += " " + file;
        found.push_back(line);
    }
    EXPECT_EQ(found, (std::vector<std::string>{
                         "document/Refresh: Edits.cpp:2 (using namespace Hints) Files.cpp:2 Undo.cpp:2 (using "
                         "namespace Hints)",
                         "view/Width: Cells.cpp:1 (using namespace Detail) Grid.cpp:2 Rows.cpp:1 (using namespace "
                         "Detail) Rows.cpp:3",
                     }));
}

TEST(FileLocalNames, NoTwoFilesOfAFolderDefineOneName)
{
    // Each benchmark is a program of its own: no two of its files share a batch.
    const std::vector<CSharedFileLocalName> shared = FindSharedFileLocalNames(TARVIK_SOURCE_DIR, {"bench"});
    for (const CSharedFileLocalName& name : shared) {
        std::string files;
        for (const std::string& file : name.files)
            files += " " + file;
        ADD_FAILURE() << name.folder << "/: " << name.name << " is defined file-locally in" << files
                      << "; give each its own name or share one helper";
    }
}

}  // namespace
