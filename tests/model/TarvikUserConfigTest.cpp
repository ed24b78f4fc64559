/*
 * Builds configurations in memory, from XML strings or from legacy binary files, passes them
 * through CTarvikUserConfig, and compares the resulting objects, file bytes and folder listings
 * with literal expectations. Writing goes from the entry lists through ToXmlString to the file
 * that Save puts at the path set before; reading goes back through LoadFile or ReadXml. Legacy
 * import adds a further order: files are read first, and deleted only by a later Save that
 * succeeds. The AppData folder and the category reader are shared by the whole process, so tests
 * change them through scope objects. Files are written only below a scratch folder, which keeps
 * the tests independent of one another.
 */
#include "TarvikUserConfig.h"

#include "CodePage.h"
#include "File.h"
#include "PathMacros.h"
#include "ShellLink.h"
#include "TarvikUsers.h"
#include "XmlNode.h"
#include "model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The expected XML below spells these GUIDs out again, so a change here must be made there too.
const char* const kGuid1 = "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";
const char* const kGuid2 = "{11111111-2222-4333-8444-555555555555}";

// Sets the AppData folder for a scope, so that paths collapse to "%APPDATA%".
class CAppDataScope {
public:
    // The initialiser reads the current folder before the body replaces it. Tests declare this
    // object after their scratch folder, so the setting is restored before that folder object is
    // destroyed.
    explicit CAppDataScope(const std::string& folder) : previous(GetAppDataFolder()) { SetAppDataFolder(folder); }
    ~CAppDataScope() { SetAppDataFolder(previous); }
    // A copy would restore the folder a second time, possibly after a newer scope has set its own.
    CAppDataScope(const CAppDataScope&) = delete;
    CAppDataScope& operator=(const CAppDataScope&) = delete;

private:
    std::string previous;
};

// Installs a category reader for a scope.
class CCategoryReaderScope {
public:
    explicit CCategoryReaderScope(OutlineCategoryReader reader) { SetOutlineCategoryReader(std::move(reader)); }
    // Resets to an empty reader, not to the one installed before, so an inner scope would also
    // switch off the reader of an outer one. A lambda that captures locals by reference needs
    // those locals declared before the scope.
    ~CCategoryReaderScope() { SetOutlineCategoryReader({}); }
    CCategoryReaderScope(const CCategoryReaderScope&) = delete;
    CCategoryReaderScope& operator=(const CCategoryReaderScope&) = delete;
};

CTarvikUser MakeUser(const std::string& folder, const std::string& displayName)
{
    CTarvikUser user;
    user.SetDataFolder(folder);
    user.SetDisplayName(displayName);
    return user;
}

bool LoadXml(CTarvikUserConfig& config, const std::string& xml)
{
    CXmlDocument document;
    // A parse failure is recorded here without ending the helper, so the caller still gets the
    // result of ReadXml, which reports only whether the parsed content was accepted.
    EXPECT_TRUE(document.LoadBytes(xml));
    return config.ReadXml(document);
}

std::vector<std::string> FolderListing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The iteration order of a directory is unspecified, so the names are sorted to make them
    // comparable. The order is by bytes: "Broken.lnk" comes before "config.dat" because capitals
    // precede small letters.
    std::sort(names.begin(), names.end());
    return names;
}

// A configuration with every kind of content, text that needs escaping and non-ASCII text.
CTarvikUserConfig MakeFullConfig(const std::string& appData)
{
    CTarvikUserConfig config;
    // The path starts with the AppData folder so that it collapses on writing, and its '&', '<'
    // and '>' need escaping. The two flags ask for synchronisation and for an oid; the first oid
    // handed out is 1, which leaves next-oid at 2.
    const int first = config.outlines.AddOutline(appData + "/Plans & <Ideas>.otl", true, true);
    // This reference is last used before the second AddOutline, so it does no harm if growing the
    // list moves the entries.
    COutlineEntry& a = config.outlines[static_cast<std::size_t>(first)];
    a.outlineId = CGuid(std::string(kGuid1));
    // The member is negative but the attribute is positive: false here is written as
    // sync-partner-2="1". In the same way noSync is written inverted as sync.
    a.notPartner2 = false;
    a.renameRequest = true;
    a.formerName = "Old \"name\" 'é'";
    a.moveRequest = true;
    a.lastSync = COleDateTime(2007, 1, 5, 9, 30, 15);
    a.lastSyncPartner2 = COleDateTime(2008, 12, 31, 23, 59, 0);
    a.syncWithFile = true;
    a.syncFileName = "/mnt/usb/Café.otl";
    // Expected in the file as an explicit "0", not as a missing attribute.
    a.syncFileAuto = false;

    // Outside the AppData folder, so this path is written in full. Without the oid flag the entry
    // gets no oid attribute.
    const int second = config.outlines.AddOutline("/srv/shared/Straße.otl", false, false);
    COutlineEntry& b = config.outlines[static_cast<std::size_t>(second)];
    b.outlineId = CGuid(std::string(kGuid2));
    b.deleteRequest = true;
    b.renameRequest = true;  // a delete request wins: the rename is not written
    b.formerName = "ignored";

    config.categories.SetName(0, "Unfiled", false);
    // Slot 1 stays unused, so the expected ids jump from 0 to 2: the file stores the slot number,
    // not a running count. The last argument becomes modified="1".
    config.categories.SetName(2, "Küche & <Bad>", true);

    // Keywords have a category list of their own, separate from config.categories. A record refers
    // to it by index, and the file names the category instead: index 0 is written as
    // category="Orte".
    CCategoryList keywordCategories;
    keywordCategories.SetName(0, "Orte", false);
    config.keywords.SetCategories(keywordCategories);
    // 'Z' (0x5A) sorts before 'a' (0x61) by bytes, so this record is expected first in the file.
    config.keywords.InsertSorted(CKeywordRec("Zürich", 0, 7));
    // Icon -1 means no icon, and the attribute is then left out.
    config.keywords.InsertSorted(CKeywordRec("a\"b", 0, -1));
    config.keywords.SetGeneration(42);

    // The map is filled by parsing XML. The target-id 4000000000 is above 2147483647, the largest
    // signed 32-bit value, so it survives only if it is handled as unsigned. The document is gone
    // once the function returns, while the configuration lives on.
    CXmlDocument tags;
    EXPECT_TRUE(tags.LoadBytes("<link-tags generation=\"3\"><link-tag tag-id=\"5\" outline=\"Plans &amp; &lt;Ideas&gt;\" "
                               "target-id=\"4000000000\"/></link-tags>"));
    config.linkTags.ReadXml(CXmlNode::Root(tags));

    config.SetIconPath(appData + "/Icons/Ünicode.prc");
    config.SetIconPathLocked(true);
    return config;
}

// Compared byte for byte, so it fixes the order of attributes, the tab indentation, the CRLF line
// ends and the escapes, including &apos; inside double quotes. Non-ASCII text stands as plain
// UTF-8. The second outline has neither rename-on-device nor original-name, because its delete
// request suppresses both. Any deliberate change of the format has to be repeated here.
const char* const kFullConfigXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<Tarvik-config version=\"1\">\r\n"
    "\t<outlines next-oid=\"2\">\r\n"
    "\t\t<outline sync=\"1\" sync-partner-2=\"1\" outline-id=\"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}\" oid=\"1\" "
    "rename-on-device=\"1\" original-name=\"Old &quot;name&quot; &apos;é&apos;\" move-to-device=\"1\" "
    "last-sync=\"05 Jan 2007 09:30:15\" last-sync-partner2=\"31 Dec 2008 23:59:00\" sync-with-file=\"1\" "
    "sync-file-name=\"/mnt/usb/Café.otl\" sync-file-auto=\"0\">\r\n"
    "\t\t\t<path>%APPDATA%/Plans &amp; &lt;Ideas&gt;.otl</path>\r\n"
    "\t\t</outline>\r\n"
    "\t\t<outline sync=\"0\" outline-id=\"{11111111-2222-4333-8444-555555555555}\" delete-from-device=\"1\">\r\n"
    "\t\t\t<path>/srv/shared/Straße.otl</path>\r\n"
    "\t\t</outline>\r\n"
    "\t</outlines>\r\n"
    "\t<categories>\r\n"
    "\t\t<category name=\"Unfiled\" id=\"0\"/>\r\n"
    "\t\t<category name=\"Küche &amp; &lt;Bad&gt;\" id=\"2\" modified=\"1\"/>\r\n"
    "\t</categories>\r\n"
    "\t<keywords generation=\"42\">\r\n"
    "\t\t<categories>\r\n"
    "\t\t\t<category name=\"Orte\" id=\"0\"/>\r\n"
    "\t\t</categories>\r\n"
    "\t\t<keyword name=\"Zürich\" category=\"Orte\" icon=\"7\"/>\r\n"
    "\t\t<keyword name=\"a&quot;b\" category=\"Orte\"/>\r\n"
    "\t</keywords>\r\n"
    "\t<link-tags generation=\"3\">\r\n"
    "\t\t<link-tag tag-id=\"5\" outline=\"Plans &amp; &lt;Ideas&gt;\" target-id=\"4000000000\"/>\r\n"
    "\t</link-tags>\r\n"
    "\t<icons>\r\n"
    "\t\t<path locked=\"1\">%APPDATA%/Icons/Ünicode.prc</path>\r\n"
    "\t</icons>\r\n"
    "</Tarvik-config>\r\n";

TEST(TarvikUserConfigTest, WritesTheExactFileAndReadsItBack)
{
    CScratchFolder folder;
    CAppDataScope appData(folder.Path());
    CTarvikUserConfig config = MakeFullConfig(folder.Path());
    EXPECT_EQ(config.ToXmlString(), kFullConfigXml);

    const CTarvikUser user = MakeUser(folder.Path(), "Ann");
    ASSERT_FALSE(config.LoadForUser(user));  // no file yet: the path is remembered all the same
    EXPECT_EQ(config.GetErrorText(), "");
    // Built afresh so that the saved content does not depend on what the failed load left behind.
    // The assignment also replaces the path remembered by that load, which is why it is set again
    // below.
    config = MakeFullConfig(folder.Path());
    config.SetFilePath(CTarvikUserConfig::GetConfigFilePath(user));
    ASSERT_TRUE(config.Save());
    // Checks the bytes on disk as well as the string, so a conversion of line ends or encoding
    // during the save would show.
    EXPECT_EQ(CScratchFolder::Read(folder.File("Tarvik config for Ann.dat")), kFullConfigXml);

    CTarvikUserConfig loaded;
    ASSERT_TRUE(loaded.LoadForUser(user)) << loaded.GetErrorText();
    ASSERT_EQ(loaded.outlines.size(), 2u);
    const COutlineEntry& a = loaded.outlines[0];
    // "%APPDATA%" expands back to the scratch folder because appData is still in scope.
    EXPECT_EQ(a.path, folder.Path() + "/Plans & <Ideas>.otl");
    // No outline file was created at this path; the flag describes the disk at load time and is
    // not stored in the XML.
    EXPECT_TRUE(a.missing);
    EXPECT_FALSE(a.noSync);
    EXPECT_FALSE(a.notPartner2);
    EXPECT_TRUE(a.renameRequest);
    EXPECT_EQ(a.formerName, "Old \"name\" 'é'");
    EXPECT_TRUE(a.moveRequest);
    EXPECT_EQ(a.lastSync, COleDateTime(2007, 1, 5, 9, 30, 15));
    EXPECT_EQ(a.lastSyncPartner2, COleDateTime(2008, 12, 31, 23, 59, 0));
    EXPECT_EQ(a.outlineId, CGuid(std::string(kGuid1)));
    EXPECT_EQ(a.oid, 1u);
    EXPECT_TRUE(a.syncWithFile);
    EXPECT_EQ(a.syncFileName, "/mnt/usb/Café.otl");
    EXPECT_EQ(loaded.outlines[1].path, "/srv/shared/Straße.otl");
    EXPECT_TRUE(loaded.outlines[1].deleteRequest);
    // The rename request was dropped on writing, so reading cannot bring it back. This is the one
    // request set by MakeFullConfig that does not survive.
    EXPECT_FALSE(loaded.outlines[1].renameRequest);
    // The counter is stored on its own, so oid 1 is not handed out again after a reload.
    EXPECT_EQ(loaded.outlines.GetNextOid(), 2u);
    EXPECT_EQ(loaded.categories.GetName(2), "Küche & <Bad>");
    EXPECT_EQ(loaded.keywords.GetKeywordCount(), 2);
    EXPECT_EQ(loaded.keywords.GetGeneration(), 42u);
    std::string outline;
    std::uint32_t target = 0;
    EXPECT_TRUE(loaded.linkTags.LookupTag(5, outline, target));
    EXPECT_EQ(outline, "Plans & <Ideas>");
    // Above the signed 32-bit range, so a signed conversion on the way would change it.
    EXPECT_EQ(target, 4000000000u);
    EXPECT_EQ(loaded.GetIconPath(), folder.Path() + "/Icons/Ünicode.prc");
    EXPECT_TRUE(loaded.IsIconPathLocked());
    // Nothing is lost or changed on the way: the file reads back to the same bytes.
    EXPECT_EQ(loaded.ToXmlString(), kFullConfigXml);
}

TEST(TarvikUserConfigTest, DesktopWordingNamesTheRequestsTheOtherWay)
{
    // True selects the desktop wording. The default constructor used elsewhere gives the device
    // wording seen in kFullConfigXml.
    CTarvikUserConfig config(true);
    // AddOutline returns the index of the new entry, which is used at once to get at it. The last
    // flag is false, so no oid attribute comes between outline-id and the rename.
    COutlineEntry& entry = config.outlines[static_cast<std::size_t>(config.outlines.AddOutline("/x/a.otl", true, false))];
    entry.outlineId = CGuid(std::string(kGuid1));
    entry.renameRequest = true;
    entry.formerName = "b";
    entry.moveRequest = true;
    const std::string xml = config.ToXmlString();
    // The searched text runs up to the closing '>', so an additional attribute would make the
    // search fail too.
    EXPECT_NE(xml.find("<outline sync=\"1\" outline-id=\"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}\" rename-on-desktop=\"1\" "
                       "original-name=\"b\" move-to-desktop=\"1\">"),
              std::string::npos)
        << xml;

    // Each wording reads only its own names.
    CTarvikUserConfig device(false);
    // Attributes in the other wording are no error: the load succeeds and the requests stay false.
    ASSERT_TRUE(LoadXml(device, xml));
    EXPECT_FALSE(device.outlines[0].renameRequest);
    EXPECT_FALSE(device.outlines[0].moveRequest);
    CTarvikUserConfig desktop(true);
    ASSERT_TRUE(LoadXml(desktop, xml));
    EXPECT_TRUE(desktop.outlines[0].renameRequest);
    EXPECT_TRUE(desktop.outlines[0].moveRequest);
}

TEST(TarvikUserConfigTest, ReadsMissingAttributesWithTheirDefaults)
{
    CTarvikUserConfig config;
    config.linkTags.ReadXml([] {
        // Static because the lambda returns a node of this document, and ReadXml uses the node
        // after the lambda has ended.
        static CXmlDocument tags;
        tags.LoadBytes("<link-tags generation=\"9\"><link-tag tag-id=\"1\" outline=\"kept\"/></link-tags>");
        return CXmlNode::Root(tags);
    }());
    // The version "7" is accepted and kept as text. The second outline-id lacks one digit in its
    // last group (11 instead of 12), so it is unusable, and the unknown element "other" is skipped
    // without adding an entry.
    const char* xml = "<Tarvik-config version=\"7\"><outlines>"
                      "<outline><path>/x/One.otl</path></outline>"
                      "<outline outline-id=\"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F}\" oid=\"#1F\"><path>/x/Two.otl</path></outline>"
                      "<other/></outlines></Tarvik-config>";
    ASSERT_TRUE(LoadXml(config, xml));
    EXPECT_EQ(config.GetVersion(), "7");
    ASSERT_EQ(config.outlines.size(), 2u);
    const COutlineEntry& one = config.outlines[0];
    EXPECT_TRUE(one.noSync);  // no "sync" means not synchronised
    EXPECT_TRUE(one.notPartner2);
    // A zero date stands for "never synchronised".
    EXPECT_EQ(one.lastSync, COleDateTime(0.0));
    EXPECT_EQ(one.category, "");
    // A leading '#' marks a hexadecimal number: "#1F" is 31.
    EXPECT_EQ(config.outlines[1].oid, 0x1Fu);
    EXPECT_EQ(config.GetIconPath(), "");
    EXPECT_EQ(config.categories.GetCount(), 0);
    // Without "link-tags" the map stays as it was.
    std::string outline;
    std::uint32_t target = 0;
    EXPECT_TRUE(config.linkTags.LookupTag(1, outline, target));

    // Without a usable outline-id, every load gives a new GUID until the entry is saved.
    const CGuid firstGuid = one.outlineId;
    // Both GUIDs are copied, since the second load replaces the entries they came from.
    const CGuid shortGuid = config.outlines[1].outlineId;
    EXPECT_FALSE(firstGuid.IsZero());
    ASSERT_TRUE(LoadXml(config, xml));
    EXPECT_NE(config.outlines[0].outlineId, firstGuid);
    EXPECT_NE(config.outlines[1].outlineId, shortGuid);

    const std::string written = config.ToXmlString();
    // The '>' directly after the GUID shows that defaults are left out: no second partner, no oid
    // and no dates for this entry.
    EXPECT_NE(written.find("<outline sync=\"0\" outline-id=\"" + config.outlines[0].outlineId.ToString() + "\">"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("<icons>"), std::string::npos);
    // Reading an outline that has an oid does not start the counter; the input had no next-oid, so
    // none is written.
    EXPECT_EQ(written.find("next-oid"), std::string::npos);
}

TEST(TarvikUserConfigTest, LoadFailuresExplainThemselves)
{
    CScratchFolder folder;
    const std::string file = folder.File("config.dat");
    // The first input never closes its outlines element, the second has the root name with a small
    // 't', which XML treats as another name, and the third is empty. An empty file is an error,
    // while a missing one is not.
    struct Case {
        const char* bytes;
        // The complete expected text, or null where it is enough that some error text is set.
        const char* errorStart;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\r\n<Tarvik-config>\r\n<outlines>\r\n</Tarvik-config>\r\n", nullptr},
        {"<tarvik-config version=\"1\"/>", "Root node of configuration file is invalid"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // Adds the input to failure messages, so a failing case can be told from the others.
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(CScratchFolder::Write(file, c.bytes));
        CTarvikUserConfig config;
        // Gives the configuration content beforehand, so the failing load runs on an object that
        // is already in use.
        config.categories.SetName(0, "read before", false);
        EXPECT_FALSE(config.LoadFile(file));
        EXPECT_FALSE(config.GetErrorText().empty());
        if (c.errorStart) {
            EXPECT_EQ(config.GetErrorText(), c.errorStart);
        }
    }

    // A parse error names the line and quotes it, control characters shown as escapes.
    ASSERT_TRUE(CScratchFolder::Write(file, "<?xml version=\"1.0\"?>\r\n<Tarvik-config>\r\n<outlines>\r\n</Tarvik-config>\x1b[2J\r\n"));
    CTarvikUserConfig config;
    EXPECT_FALSE(config.LoadFile(file));
    // The unexpected closing tag is on the fourth line: declaration, root, outlines, closing tag.
    // The escape byte after it must appear as the four characters \x1b, so that the message cannot
    // drive a terminal.
    EXPECT_NE(config.GetErrorText().find("Line #4\r\n</Tarvik-config>\\x1b[2J"), std::string::npos) << config.GetErrorText();

    // A missing file is no error: the path is kept for the first save.
    CTarvikUserConfig fresh;
    EXPECT_FALSE(fresh.LoadFile(folder.File("missing.dat")));
    EXPECT_EQ(fresh.GetErrorText(), "");
    EXPECT_EQ(fresh.GetFilePath(), folder.File("missing.dat"));
    EXPECT_TRUE(fresh.Save());
    // Even an empty configuration is saved as a file that loads again.
    EXPECT_TRUE(fresh.LoadFile(folder.File("missing.dat")));
}

TEST(TarvikUserConfigTest, FileNamesStayInsideTheDataFolder)
{
    // Separators and other reserved characters become '_' while dots stay: "../../etc/passwd"
    // turns into ".._.._etc_passwd". Angle brackets disappear, so "<>" leaves nothing between the
    // prefix and ".dat". For ".." the two dots join the one of the extension, giving "...dat".
    struct Case {
        const char* displayName;
        const char* fileName;
    } cases[] = {
        {"Ann: Work", "Tarvik config for Ann_ Work.dat"},
        {"../../etc/passwd", "Tarvik config for .._.._etc_passwd.dat"},
        {"..\\..\\x", "Tarvik config for .._.._x.dat"},
        {"..", "Tarvik config for ...dat"},
        {"<>", "Tarvik config for .dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayName);
        const std::string path = CTarvikUserConfig::GetConfigFilePath(MakeUser("/home/u/data", c.displayName));
        EXPECT_EQ(path, std::string("/home/u/data/") + c.fileName);
        // Normalising would resolve a ".." component and so change the parent. An unchanged parent
        // proves that the name is a single component.
        EXPECT_EQ(fs::path(path).lexically_normal().parent_path(), fs::path("/home/u/data"));
    }
    // Without a data folder there is no file (it would land in the root folder).
    CTarvikUserConfig config;
    EXPECT_EQ(CTarvikUserConfig::GetConfigFilePath(MakeUser("", "Ann")), "");
    // The failed load leaves no path behind, so the Save after it has nowhere to write and fails
    // as well.
    EXPECT_FALSE(config.LoadForUser(MakeUser("", "Ann")));
    EXPECT_FALSE(config.Save());
}

TEST(TarvikUserConfigTest, SaveCreatesOneMissingFolderLevel)
{
    CScratchFolder folder;
    CTarvikUserConfig config;
    // Only "new" is missing here; its parent, the scratch folder, exists.
    config.SetFilePath(folder.File("new/config.dat"));
    EXPECT_TRUE(config.Save());
    EXPECT_TRUE(fs::is_regular_file(folder.File("new/config.dat")));
    struct stat st {};
    ASSERT_EQ(::stat(folder.File("new").c_str(), &st), 0);
    // The mask removes the file type bits, leaving the permissions: full access for the owner,
    // none for the group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // the user's private data folder

    // Two levels are missing now. Save must fail without leaving the upper one behind.
    config.SetFilePath(folder.File("a/b/config.dat"));
    EXPECT_FALSE(config.Save());
    EXPECT_FALSE(fs::exists(folder.File("a")));
}

TEST(TarvikUserConfigTest, FailedSaveLeavesTheOldFileAsItWas)
{
    CScratchFolder folder;
    CAppDataScope appData(folder.Path());
    const std::string file = folder.File("config.dat");
    CTarvikUserConfig config = MakeFullConfig(folder.Path());
    config.SetFilePath(file);
    ASSERT_TRUE(config.Save());
    // Taken from disk before the change below, so it holds the last content that was saved
    // successfully.
    const std::string before = CScratchFolder::Read(file);

    // The new file cannot grow past 64 bytes: the write fails after the temporary file was made. This
    // works for root as well, unlike permissions.
    config.outlines.AddOutline("/x/more.otl", true, true);
    {
        struct sigaction ignore {}, previousAction {};
        // Crossing the size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write call fails with an error that Save can report.
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
        rlimit previousLimit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit small = previousLimit;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked only after limit and signal are restored, because the
        // limit applies to whatever file the process writes, including a test log.
        const bool saved = config.Save();
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);
        EXPECT_FALSE(saved);
    }
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(config.GetErrorText().rfind("CFileException caught.", 0), 0u) << config.GetErrorText();
    EXPECT_EQ(CScratchFolder::Read(file), before);
    EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{"config.dat"});  // no temporary file left

    // A folder in the target's place makes the rename fail.
    const std::string blocked = folder.File("blocked.dat");
    fs::create_directory(blocked);
    // The file inside shows whether the failing save touches the content of the folder that is in
    // its way.
    CScratchFolder::Write(blocked + "/inside", "x");
    config.SetFilePath(blocked);
    EXPECT_FALSE(config.Save());
    EXPECT_EQ(config.GetErrorText().rfind("CFileException caught.", 0), 0u);
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(CScratchFolder::Read(blocked + "/inside"), "x");
    // No temporary file remains from this attempt either, though here the failure comes at the
    // rename and not while writing.
    EXPECT_EQ(FolderListing(folder.Path()), (std::vector<std::string>{"blocked.dat", "config.dat"}));
}

TEST(TarvikUserConfigTest, OutlineListOperations)
{
    COutlineEntries entries;
    EXPECT_EQ(entries.AddOutline("/data/Work/Plan.otl", true, true), 0);
    // Oids start at 1, and the counter names the next free one.
    EXPECT_EQ(entries[0].oid, 1u);
    EXPECT_EQ(entries.GetNextOid(), 2u);
    EXPECT_FALSE(entries[0].noSync);
    EXPECT_EQ(entries.AddOutline("/data/Home/plan.v2.otl", false, false), 1);
    // An oid of 0 means none was assigned; the counter is not used up by such an entry.
    EXPECT_EQ(entries[1].oid, 0u);
    EXPECT_TRUE(entries[1].noSync);
    EXPECT_NE(entries[0].outlineId, entries[1].outlineId);

    // Paths and titles compare exactly.
    EXPECT_EQ(entries.FindByPath("/data/Work/Plan.otl"), 0);
    EXPECT_EQ(entries.FindByPath("/data/work/plan.otl"), -1);
    EXPECT_EQ(entries.FindByTitle("Plan"), 0);
    EXPECT_EQ(entries.FindByTitle("plan"), -1);
    // The title is the file name without its folder and last extension only, so "plan.v2.otl"
    // keeps the ".v2".
    EXPECT_EQ(entries.FindByTitle("plan.v2"), 1);
    EXPECT_EQ(entries.FindByGuid(entries[1].outlineId), 1);
    EXPECT_EQ(entries.FindByOid(1), 0);
    EXPECT_EQ(entries.FindByOid(7), -1);

    COutlineEntry noExtension;
    noExtension.path = "/data/README";
    // Without a dot there is nothing to cut off, so the whole name is the title.
    EXPECT_EQ(noExtension.GetTitle(), "README");

    // An index past the end is ignored: the list still has two entries, and the next call removes
    // the first.
    entries.RemoveAt(5);
    entries.RemoveAt(0);
    ASSERT_EQ(entries.size(), 1u);
    // Later entries move down, so indexes held from before a removal are no longer valid.
    EXPECT_EQ(entries.FindByTitle("plan.v2"), 0);
}

TEST(TarvikUserConfigTest, CategoryIsReadOnceAndCached)
{
    // Counts calls of the reader. It is declared before the scope because the installed lambda
    // refers to it.
    int reads = 0;
    CCategoryReaderScope scope([&reads](const std::string& path) {
        ++reads;
        return path == "/x/a.otl" ? std::string("Business") : std::string();
    });
    COutlineEntry fresh;
    EXPECT_EQ(fresh.GetCategory(), "Unfiled");  // a new entry has its category already
    EXPECT_EQ(reads, 0);

    COutlineEntry entry;
    entry.path = "/x/a.otl";
    // An empty category means "not read yet", which makes the next GetCategory ask the reader and
    // store its answer.
    entry.category.clear();
    EXPECT_EQ(entry.GetCategory(), "Business");
    EXPECT_EQ(entry.GetCategory(), "Business");
    EXPECT_EQ(reads, 1);
}

// ---- legacy import ----

std::string LegacyCategoriesFile(const std::vector<std::string>& labels)
{
    // One leading byte, then a zero-filled block in which label i starts at 3 + 16 * i, so label 1
    // is at offset 19. The zeros left over end each label, so a label has to stay shorter than 16
    // bytes.
    std::string bytes(1 + kHandheldCategoryBlockSize, '\0');
    for (std::size_t i = 0; i < labels.size(); ++i)
        bytes.replace(1 + 2 + 16 * i, labels[i].size(), labels[i]);
    return bytes;
}

void AppendString(std::string& out, const std::string& text)
{
    // A length byte comes before the text and no NUL follows it. One byte holds at most 255, so
    // longer text would get a wrong length.
    out.push_back(static_cast<char>(text.size()));
    out += text;
}

// Generation 5, keyword category 0 "Places", one record per name (version as given).
std::string LegacyKeywordsFile(const std::vector<std::string>& names, std::uint16_t version)
{
    std::string bytes(2, '\0');
    // The length is given because the literal contains NULs, at which a plain conversion would
    // stop. The generation is stored with its lowest byte first.
    bytes += std::string("\x05\0\0\0", 4);
    AppendString(bytes, "Places");
    // The format has 16 category names at all times; the unused ones are empty strings, one zero
    // length byte each.
    for (int i = 1; i < 16; ++i)
        AppendString(bytes, "");
    // The count takes two bytes, low byte first. The high byte is fixed at zero, so at most 255
    // names can be described.
    bytes.push_back(static_cast<char>(names.size()));
    bytes.push_back('\0');
    for (const std::string& name : names) {
        // Also two bytes with a zero high byte. Version 2 can be read; the test of unreadable
        // files passes 3.
        bytes.push_back(static_cast<char>(version));
        bytes.push_back('\0');
        AppendString(bytes, name);
        bytes += std::string("\0\0", 2);          // category 0
        bytes += std::string("\xFF\xFF\xFF\xFF", 4);  // no icon
    }
    return bytes;
}

struct LegacyFolder {
    CScratchFolder scratch;
    std::string data;
    std::string outline1, outline2;

    LegacyFolder()
    {
        // The legacy files get a subfolder of their own, so the outlines beside it do not appear
        // in the listings.
        data = scratch.File("data");
        fs::create_directory(data);
        outline1 = scratch.File("Synced.otl");
        outline2 = scratch.File("Local.otl");
        CScratchFolder::Write(outline1, "<tarvik-outline/>");
        CScratchFolder::Write(outline2, "<tarvik-outline/>");
        EXPECT_EQ(CreateShortcut(outline1, data + "/Synced.lnk", "Tarvik outline"), S_OK);
        // The "<<no sync>>" in the description marks the outline as not synchronised. The
        // extension in capitals checks that shortcuts are found whatever its case.
        EXPECT_EQ(CreateShortcut(outline2, data + "/Local.LNK", "Tarvik outline <<no sync>>"), S_OK);
        CScratchFolder::Write(data + "/Broken.lnk", "not a shortcut");
        // The labels use a single-byte code page, where 0xE4 is 'ä'. The literal is split because
        // the hex escape would otherwise take the 'f' as a further digit.
        CScratchFolder::Write(data + "/TarvikCategories.DAT", LegacyCategoriesFile({"Unfiled", "Gesch\xE4" "ft"}));
        CScratchFolder::Write(data + "/TarvikKeywords.DAT", LegacyKeywordsFile({"home", "work"}, 2));
        // Only the first line is the icon path; the second must be ignored on import.
        CScratchFolder::Write(data + "/TarvikIconsRef.DAT", "/opt/icons/T\xFC" "r.prc\r\nsecond line\r\n");
        // The shortcuts' own time is the last synchronisation of a synchronised outline.
        utimbuf times{};
        // Set after the shortcuts were written, as writing would renew their times. Both get the
        // same time, so a difference in lastSync comes from the synchronisation flag alone.
        times.actime = times.modtime = 1200000000;
        utime((data + "/Synced.lnk").c_str(), &times);
        utime((data + "/Local.LNK").c_str(), &times);
    }
};

TEST(TarvikUserConfigTest, LegacyImportDeletesOnlyWhatWasSaved)
{
    LegacyFolder legacy;
    const std::vector<std::string> all = FolderListing(legacy.data);
    EXPECT_TRUE(CTarvikUserConfig::HasLegacyShortcuts(legacy.data));

    CTarvikUserConfig config;
    config.SetFilePath(legacy.data + "/stale path");
    EXPECT_TRUE(config.ImportLegacyFiles(legacy.data));
    // Import drops the old path, so a Save needs a new target first and cannot overwrite the
    // earlier file by accident.
    EXPECT_EQ(config.GetFilePath(), "");
    EXPECT_EQ(FolderListing(legacy.data), all);  // nothing is deleted before the save

    ASSERT_EQ(config.outlines.size(), 2u);  // sorted by name: Local.LNK, Synced.lnk
    const COutlineEntry& local = config.outlines[0];
    EXPECT_EQ(local.path, legacy.outline2);
    EXPECT_TRUE(local.noSync);
    EXPECT_FALSE(local.missing);
    EXPECT_EQ(local.lastSync, COleDateTime(0.0));  // not synchronised: no date whatever the file's time
    const COutlineEntry& synced = config.outlines[1];
    EXPECT_EQ(synced.path, legacy.outline1);
    EXPECT_FALSE(synced.noSync);
    EXPECT_EQ(synced.lastSync, COleDateTime::FromTimeT(1200000000));
    // The single-byte label is UTF-8 after import, as the rest of the configuration is.
    EXPECT_EQ(config.categories.GetName(1), "Geschäft");
    EXPECT_EQ(config.keywords.GetKeywordCount(), 2);
    EXPECT_EQ(config.GetIconPath(), "/opt/icons/Tür.prc");
    EXPECT_FALSE(config.IsIconPathLocked());

    // A failed save deletes nothing.
    config.SetFilePath(legacy.scratch.File("no/such/folder/config.dat"));
    // Several folder levels are missing, more than the one that Save creates.
    EXPECT_FALSE(config.Save());
    EXPECT_EQ(FolderListing(legacy.data), all);

    // A successful save deletes what was read and keeps the shortcut that could not be read.
    config.SetFilePath(legacy.data + "/Tarvik config for Ann.dat");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(FolderListing(legacy.data), (std::vector<std::string>{"Broken.lnk", "Tarvik config for Ann.dat"}));
    // The list is emptied once its files are gone, so a further save has nothing to delete.
    EXPECT_TRUE(config.GetPendingLegacyFiles().empty());
    EXPECT_TRUE(fs::exists(legacy.outline1));  // the outlines themselves are untouched
}

TEST(TarvikUserConfigTest, LegacyFilesThatCannotBeReadAreKept)
{
    LegacyFolder legacy;
    // A keyword record of a newer version, and a category file cut short.
    CScratchFolder::Write(legacy.data + "/TarvikKeywords.DAT", LegacyKeywordsFile({"home"}, 3));
    CScratchFolder::Write(legacy.data + "/TarvikCategories.DAT", "\0short");

    CTarvikUserConfig config;
    // Import returns true although some files were unusable. What was read can only be told from
    // the content and the pending list.
    EXPECT_TRUE(config.ImportLegacyFiles(legacy.data));
    EXPECT_EQ(config.categories.GetCount(), 0);
    config.SetFilePath(legacy.data + "/config.dat");
    ASSERT_TRUE(config.Save());
    // The readable shortcuts and the icon file were imported and deleted. The two unusable data
    // files remain, since deleting them would lose content that the new file does not hold.
    EXPECT_EQ(FolderListing(legacy.data),
              (std::vector<std::string>{"Broken.lnk", "TarvikCategories.DAT", "TarvikKeywords.DAT", "config.dat"}));

    // Clearing the configuration forgets the files read, so a later save of other content keeps them.
    LegacyFolder other;
    CTarvikUserConfig second;
    second.ImportLegacyFiles(other.data);
    // Must also empty the pending list: otherwise the Save below would delete files whose content
    // it no longer writes.
    second.Clear();
    second.SetFilePath(other.data + "/config.dat");
    ASSERT_TRUE(second.Save());
    EXPECT_TRUE(fs::exists(other.data + "/Synced.lnk"));
    EXPECT_TRUE(fs::exists(other.data + "/TarvikKeywords.DAT"));

    // A folder without legacy files imports nothing and has no shortcuts.
    CScratchFolder empty;
    CTarvikUserConfig none;
    // Finding nothing counts as success, so true does not mean that something was imported.
    EXPECT_TRUE(none.ImportLegacyFiles(empty.Path()));
    EXPECT_FALSE(CTarvikUserConfig::HasLegacyShortcuts(empty.Path()));
    EXPECT_TRUE(none.outlines.empty());
    EXPECT_TRUE(none.GetPendingLegacyFiles().empty());
}

}  // namespace
