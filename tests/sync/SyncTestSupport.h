#pragma once
// Shared helpers of the synchronisation tests: a private temporary folder, the log lines written to a
// file with their time stamps cut off, and a conflict prompt that answers from a script.

#include "ConflictResolution.h"
#include "SyncApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace synctest {

class TempFolder {
public:
    // under: the folder to make it in, the temporary folder when empty.
    explicit TempFolder(const std::filesystem::path& under = {})
    {
        std::string pattern =
            ((under.empty() ? std::filesystem::temp_directory_path() : under) / "tarvik-sync-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

inline std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteAll(const std::string& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The messages of the log: each line without its time stamp and CR LF.
inline std::vector<std::string> LogMessages(const std::string& file)
{
    std::vector<std::string> lines;
    std::string all = ReadAll(file);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        std::size_t colon = line.find(": ");
        lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
        start = end + 2;
    }
    return lines;
}

// Answers conflicts from a script and records every question.
class ScriptedPrompt : public IConflictPrompt {
public:
    ScriptedPrompt() { SetConflictPrompt(this); }
    ~ScriptedPrompt() override { SetConflictPrompt(nullptr); }
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    CConflictReply Ask(const CConflictQuestion& question, int timeoutMs) override
    {
        questions.push_back(question);
        lastTimeout = timeoutMs;
        if (replies.empty())
            return CConflictReply{conflictSkip, false, true};  // nobody there: the timer fires
        CConflictReply reply = replies.front();
        replies.pop_front();
        return reply;
    }

    void Answer(std::int32_t answer, bool forAll = false) { replies.push_back(CConflictReply{answer, forAll, false}); }
    void TimeOut(bool boxTicked = false) { replies.push_back(CConflictReply{conflictSkip, boxTicked, true}); }

    std::deque<CConflictReply> replies;
    std::vector<CConflictQuestion> questions;
    int lastTimeout = 0;
};

// Library state that outlives a synchronisation, put back to a fresh load's values around each test.
class SyncStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetConflictStateForTesting();
        CTarvikSyncApp& app = GetSyncApp();
        app.InitInstance();
        app.SetLogging(3, folder.File("SyncDiagLog.txt"));
    }
    void TearDown() override
    {
        ResetConflictStateForTesting();
        GetSyncApp().SetLogging(1, "");
        SetCurrentTables(nullptr, nullptr);
    }
    std::vector<std::string> Log() const { return LogMessages(folder.File("SyncDiagLog.txt")); }

    TempFolder folder;
};

}  // namespace synctest
