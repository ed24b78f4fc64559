#include "ForeignDialects.h"

#include "FormatsStringIds.h"
#include "ImportSupport.h"
#include "Outline.h"
#include "StringTable.h"
#include "TextCase.h"
#include "XmlNode.h"

#include <utility>
#include <vector>

// Each reader turns the foreign tree into the flat pre-order item list: one new item per outline node,
// its level the nesting depth below the first imported level. The walk keeps its own stack, since the
// nesting of a file is bounded by nothing but its size.

namespace {

using namespace FormatsStringId;

bool IsElementNamed(const CXmlNode& node, const char* name) { return node.IsElement() && node.GetName() == name; }

// The first child element of node with the given name (a null node when there is none).
CXmlNode ChildNamed(const CXmlNode& node, const char* name)
{
    for (CXmlNode child = node.GetFirstChild(); child.IsValid(); child.MoveToNextSibling())
        if (IsElementNamed(child, name))
            return child;
    return {};
}

// Walks, in document order, the elements named `name` among the children of container and, below each,
// among the children of childrenOf(element). visit(element, level) makes the element's item and returns
// its index; finish(index, childCount) runs once the element's nested ones are read. Returns the number
// of elements read at the first level.
template <class ChildrenOf, class Visit, class Finish>
int WalkTree(const CXmlNode& container, const char* name, std::uint32_t depth, ChildrenOf childrenOf, Visit visit,
             Finish finish)
{
    struct Frame {
        CXmlNode next;
        int index;     // the item whose nested elements these are; -1 at the first level
        int children;  // elements read so far at this level
    };
    std::vector<Frame> stack;
    stack.push_back({container.GetFirstChild(), -1, 0});
    int topLevel = 0;
    while (!stack.empty()) {
        if (!stack.back().next.IsValid()) {
            const Frame done = std::move(stack.back());
            stack.pop_back();
            if (done.index < 0)
                topLevel = done.children;
            else
                finish(done.index, done.children);
            continue;
        }
        CXmlNode element = stack.back().next;
        stack.back().next.MoveToNextSibling();
        if (!IsElementNamed(element, name))
            continue;
        ++stack.back().children;
        const auto level = depth + static_cast<std::uint32_t>(stack.size() - 1);
        const int index = visit(element, level);
        const CXmlNode nested = childrenOf(element);
        stack.push_back({nested.IsValid() ? nested.GetFirstChild() : CXmlNode(), index, 0});
    }
    return topLevel;
}

int LastIndex(const COutline& outline) { return outline.GetItemCount() - 1; }

// ---- ShadowPlan ---------------------------------------------------------------------------------------

void ReadShadowPlanItems(COutline& outline, CImportItemFactory& factory, const CXmlNode& node, std::uint32_t depth)
{
    WalkTree(
        node, "item", depth, [](const CXmlNode& element) { return element; },
        [&](const CXmlNode& element, std::uint32_t level) {
            COutlineItem& item = factory.Append();
            item.SetText(ToCrLf(ChildNamed(element, "title").GetText()));
            item.SetNote(ToCrLf(ChildNamed(element, "note").GetText()));
            item.SetPriority(element.GetAttributeInt("priority", 0));
            if (!element.GetAttribute("progress").empty()) {
                item.SetType(kItemTask);
                item.SetPercentComplete(element.GetAttributeInt("progress", 0));
            } else {
                item.SetPercentComplete(element.GetAttribute("checked") == "yes" ? 100 : 0);
            }
            // Handheld times are the handheld's wall-clock times; a missing one is no date, also for the
            // create date.
            item.SetCreateDate(ChildNamed(element, "hhCreateTime").GetTextPalmTime());
            item.SetStartDate(ChildNamed(element, "hhStartTime").GetTextPalmTime());
            item.SetDueDate(ChildNamed(element, "hhTargetTime").GetTextPalmTime());
            item.SetCompletedDate(ChildNamed(element, "hhFinishTime").GetTextPalmTime());
            item.SetLevel(level);
            return LastIndex(outline);
        },
        [](int, int) {});
}

// ---- OPML ---------------------------------------------------------------------------------------------

int ReadOpmlOutlines(COutline& outline, CImportItemFactory& factory, const CXmlNode& node, std::uint32_t depth)
{
    return WalkTree(
        node, "outline", depth, [](const CXmlNode& element) { return element; },
        [&](const CXmlNode& element, std::uint32_t level) {
            COutlineItem& item = factory.Append();
            const std::string category = element.GetAttribute("_category");
            item.SetText(ToCrLf(element.GetAttribute("text")));
            item.SetNote(ToCrLf(element.GetAttribute("_note")));
            item.SetLevel(level);
            if (!category.empty())
                item.SetCategory(outline.items.FindOrAddCategory(category));
            item.SetContact(element.GetAttribute("contact"));
            // Whole units; the product in hundredths is clamped rather than overflowing.
            item.SetCustom1Value(static_cast<double>(element.GetAttributeInt("_value", 0)));
            item.SetCompleted(EqualsNoCase(element.GetAttribute("_status"), "checked"));
            item.SetDueDate(element.GetAttributeDate("_date", COleDateTime(0.0)));
            return LastIndex(outline);
        },
        [&](int index, int children) {
            if (children == 0)
                return;
            outline.GetItem(index)->SetType(kItemTask);
            outline.RollUpItem(index);
        });
}

// ---- FreeMind -----------------------------------------------------------------------------------------

// A node's text and note. Besides TEXT and LINK, maps keep formatted texts as HTML: in TEXT itself (older
// versions) or in richcontent children (TYPE "NODE" for the text, "NOTE" for the note); those are read as
// plain text where the attribute leaves the item without one.
void ReadFreeMindTexts(const CXmlNode& element, std::string& text, std::string& note)
{
    text = element.GetAttribute("TEXT");
    if (LooksLikeHtml(text))
        text = HtmlToText(text);
    note = element.GetAttribute("LINK");
    for (CXmlNode child = element.GetFirstChild(); child.IsValid(); child.MoveToNextSibling()) {
        if (!IsElementNamed(child, "richcontent"))
            continue;
        const std::string type = child.GetAttribute("TYPE");
        if (type == "NODE" && text.empty()) {
            text = HtmlNodeToText(child, false);
        } else if (type == "NOTE") {
            const std::string richNote = HtmlNodeToText(child, false);
            if (!richNote.empty())
                note = note.empty() ? richNote : note + "\r\n" + richNote;
        }
    }
    text = ToCrLf(text);
    note = ToCrLf(note);
}

void ReadFreeMindNodes(COutline& outline, CImportItemFactory& factory, const CXmlNode& node, std::uint32_t depth)
{
    WalkTree(
        node, "node", depth, [](const CXmlNode& element) { return element; },
        [&](const CXmlNode& element, std::uint32_t level) {
            COutlineItem& item = factory.Append();
            std::string text, note;
            ReadFreeMindTexts(element, text, note);
            item.SetText(text);
            item.SetNote(note);
            item.SetLevel(level);
            return LastIndex(outline);
        },
        [](int, int) {});
}

// ---- MindManager --------------------------------------------------------------------------------------

// The plain-text preview of a note marks line breaks with "<br>" and writes a "<" of the text as "<<".
std::string PreviewToText(std::string_view preview)
{
    std::string text;
    text.reserve(preview.size());
    for (std::size_t i = 0; i < preview.size(); ++i) {
        if (preview[i] == '<' && preview.substr(i, 2) == "<<") {
            text += '<';
            ++i;
        } else if (preview[i] == '<' && preview.substr(i, 4) == "<br>") {
            text += "\r\n";
            i += 3;
        } else {
            text += preview[i];
        }
    }
    return ToCrLf(text);
}

void ReadMindManagerTask(COutline& outline, COutlineItem& item, const CXmlNode& task)
{
    std::string category = task.GetAttribute("Categories");
    const std::size_t comma = category.find(',');
    if (comma != std::string::npos)
        category.erase(comma);
    if (!category.empty())
        item.SetCategory(outline.items.FindOrAddCategory(category));
    item.SetType(kItemTask);
    item.SetPercentComplete(task.GetAttributeInt("TaskPercentage", 0));
    item.SetStartDate(task.GetAttributeDateOnly("StartDate"));
    item.SetDueDate(task.GetAttributeDateOnly("DeadlineDate"));
    item.SetContact(task.GetAttribute("Resources"));
    const std::string priority = task.GetAttribute("TaskPriority");
    const char last = priority.empty() ? '\0' : priority.back();
    item.SetPriority(last >= '0' && last <= '9' ? last - '0' : 0);
}

void ReadMindManagerTopics(COutline& outline, CImportItemFactory& factory, const CXmlNode& node, std::uint32_t depth)
{
    WalkTree(
        node, "ap:Topic", depth, [](const CXmlNode& element) { return ChildNamed(element, "ap:SubTopics"); },
        [&](const CXmlNode& element, std::uint32_t level) {
            COutlineItem& item = factory.Append();
            const CXmlNode text = ChildNamed(element, "ap:Text");
            if (text.IsValid())
                item.SetText(ToCrLf(text.GetAttribute("PlainText")));
            const CXmlNode notes = ChildNamed(element, "ap:NotesGroup");
            if (notes.IsValid()) {
                const CXmlNode data = ChildNamed(notes, "ap:NotesXhtmlData");
                if (!data.IsValid())
                    throw CXmlNodeError(LoadString(kIdsNotesWithoutData));
                const std::string preview = data.GetAttribute("PreviewPlainText");
                // Notes saved without a preview keep their text only in the XHTML.
                item.SetNote(preview.empty() ? HtmlNodeToText(data, true) : PreviewToText(preview));
            }
            const CXmlNode task = ChildNamed(element, "ap:Task");
            if (task.IsValid())
                ReadMindManagerTask(outline, item, task);
            item.SetLevel(level);
            return LastIndex(outline);
        },
        [](int, int) {});
}

}  // namespace

DialectResult ImportShadowPlan(COutline& outline, const CXmlNode& root)
{
    outline.RemoveAllItems();
    CImportItemFactory factory(outline);
    ReadShadowPlanItems(outline, factory, root, 0);
    return DialectResult::imported;
}

DialectResult ImportOpml(COutline& outline, const CXmlNode& root)
{
    outline.RemoveAllItems();
    const CXmlNode body = ChildNamed(root, "body");
    if (body.IsValid()) {
        CImportItemFactory factory(outline);
        ReadOpmlOutlines(outline, factory, body, 0);
    }
    return DialectResult::imported;
}

DialectResult ImportFreeMind(COutline& outline, const CXmlNode& root)
{
    outline.RemoveAllItems();
    CImportItemFactory factory(outline);
    ReadFreeMindNodes(outline, factory, root, 0);
    return DialectResult::imported;
}

DialectResult ImportMindManager(COutline& outline, const CXmlNode& root)
{
    // As for a native file: the whole outline starts afresh, with categories 1 and 2 emptied.
    outline.ResetContent();
    CCategoryList& categories = outline.items.GetCategories();
    categories.SetName(1, std::string(), true);
    categories.SetName(2, std::string(), true);
    // The central topic is not imported: its subtopics are the top level.
    const CXmlNode topics = ChildNamed(ChildNamed(ChildNamed(root, "ap:OneTopic"), "ap:Topic"), "ap:SubTopics");
    if (topics.IsValid()) {
        CImportItemFactory factory(outline);
        ReadMindManagerTopics(outline, factory, topics, 0);
    }
    return DialectResult::imported;
}
