// Large documents are parsed from a buffer of their own: the parsed text must stay valid after the
// caller's bytes are gone, and errors must still name the right line.
#include "ScratchFolder.h"
#include "XmlNode.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <string>

namespace {

std::string LargeDocument(int items, const std::string& tail = "</root>")
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<root>\r\n";
    for (int i = 0; i < items; ++i)
        xml += "\t<item id=\"" + std::to_string(i) + "\"><text>Item " + std::to_string(i) +
               " &amp; a text long enough to make the file big</text></item>\r\n";
    return xml + tail;
}

TEST(XmlDocumentLargeTest, ParsedTextOutlivesTheInputAndTheDocumentObject)
{
    constexpr int kItems = 60000;  // several megabytes
    std::shared_ptr<pugi::xml_document> impl;
    {
        auto bytes = std::make_unique<std::string>(LargeDocument(kItems));
        ASSERT_GT(bytes->size(), 4u * 1024 * 1024);
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadBytes(*bytes));
        bytes.reset();
        impl = doc.GetImpl();
    }
    int count = 0;
    pugi::xml_node last;
    for (pugi::xml_node n = impl->document_element().first_child(); n; n = n.next_sibling()) {
        ++count;
        last = n;
    }
    EXPECT_EQ(count, kItems);
    EXPECT_STREQ(last.attribute("id").value(), std::to_string(kItems - 1).c_str());
    EXPECT_EQ(std::string(last.child("text").text().get()),
              "Item " + std::to_string(kItems - 1) + " & a text long enough to make the file big");
}

TEST(XmlDocumentLargeTest, ErrorsInALargeFileNameTheirLine)
{
    constexpr int kItems = 60000;
    CXmlDocument doc;
    CXmlParseError error;
    // Cut off: no end tag for the root.
    EXPECT_FALSE(doc.LoadBytes(LargeDocument(kItems, ""), &error, "big.xml"));
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_EQ(error.file, "big.xml");
    EXPECT_GE(error.line, kItems + 2);
    // A stray second root after a large first one.
    EXPECT_FALSE(doc.LoadBytes(LargeDocument(kItems, "</root>\r\n<root/>"), &error));
    EXPECT_EQ(error.line, kItems + 4);  // declaration, root, the items, the end tag, then the stray root
}

// The check of a saved file builds its tree in memory of its own; its verdict, line and reason are those
// of loading the file. A tree the heap gave (loaded before the first check) is freed after it as well.
TEST(XmlDocumentLargeTest, CheckingALargeFileGivesTheVerdictOfLoadingIt)
{
    constexpr int kItems = 60000;
    CScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string loadedFirst = folder.File("first.xml");
    ASSERT_TRUE(CScratchFolder::Write(loadedFirst, LargeDocument(kItems)));
    auto earlier = std::make_unique<CXmlDocument>();
    ASSERT_TRUE(earlier->LoadFile(loadedFirst));

    std::string middle = LargeDocument(kItems);
    middle.replace(middle.size() / 2, 6, "</bad>");
    std::string windows = LargeDocument(kItems);
    windows.replace(windows.find("UTF-8"), 5, "Windows-1252");
    windows.replace(windows.find("Item 7"), 4, "\xC9t\xE9");
    const struct {
        const char* name;
        std::string bytes;
        bool wellFormed;
    } cases[] = {
        {"good.xml", LargeDocument(kItems), true},
        {"windows.xml", windows, true},
        {"cut.xml", LargeDocument(kItems, ""), false},
        {"middle.xml", middle, false},
        {"two-roots.xml", LargeDocument(kItems, "</root>\r\n<root/>"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        ASSERT_GT(c.bytes.size(), 4u * 1024 * 1024);
        ASSERT_TRUE(CScratchFolder::Write(path, c.bytes));
        CXmlParseError checked, loaded;
        EXPECT_EQ(CXmlDocument::CheckFile(path, &checked), c.wellFormed);
        CXmlDocument document;
        EXPECT_EQ(document.LoadFile(path, &loaded), c.wellFormed);
        EXPECT_EQ(checked.file, loaded.file);
        EXPECT_EQ(checked.line, loaded.line);
        EXPECT_EQ(checked.reason, loaded.reason);
    }
    CXmlParseError missing;
    EXPECT_FALSE(CXmlDocument::CheckFile(folder.File("missing.xml"), &missing));
    EXPECT_FALSE(missing.reason.empty());

    // The earlier tree is still whole, and goes now.
    int count = 0;
    for (pugi::xml_node n = earlier->GetImpl()->document_element().first_child(); n; n = n.next_sibling())
        ++count;
    EXPECT_EQ(count, kItems);
    earlier.reset();
}

}  // namespace
