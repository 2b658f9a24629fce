// The journal of an apply: its stored text, the folders an apply makes, and the recovery of an
// apply that ended in the middle, on files of a scratch folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "updater/staging/apply_journal.h"
#include "updater/staging/secure_folder.h"

using namespace shared;

using freshen::ApplyEntry;
using freshen::ApplyJournal;
using freshen::Recovery;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool SameJournal(const ApplyJournal& a, const ApplyJournal& b) {
  if (a.entries.size() != b.entries.size() || a.folders != b.folders) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const ApplyEntry& x = a.entries[i];
    const ApplyEntry& y = b.entries[i];
    if (x.target != y.target || x.aside != y.aside || x.existed != y.existed) return false;
  }
  return true;
}

TEST(ApplyJournal, IsReadBackAsItWasWritten) {
  const ApplyJournal journal = {
      {{L"ClstSvc.exe", L"1-2\\0", true}, {L"sub\\deep\\n\u00e9w x.dll", L"1-2\\1", false}},
      {L"sub", L"sub\\deep"},
  };
  const std::string text = freshen::WriteApplyJournal(journal);
  for (char c : text) EXPECT_TRUE(c >= 32 && c < 127) << text;
  const std::optional<ApplyJournal> read = freshen::ReadApplyJournal(text);
  ASSERT_TRUE(read);
  EXPECT_TRUE(SameJournal(*read, journal)) << text;
  const std::optional<ApplyJournal> empty = freshen::ReadApplyJournal(freshen::WriteApplyJournal({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
}

TEST(ApplyJournal, RefusesWhatItCannotTrust) {
  struct Case {
    const char* why;
    const char* text;
  };
  const Case cases[] = {
      {"not JSON: a journal cut short", R"({"entries":[{"target":"a.dll","aside":"1\\0","exis)"},
      {"no entries", R"({"folders":[]})"},
      {"no folders", R"({"entries":[]})"},
      {"entries that are no list", R"({"entries":{},"folders":[]})"},
      {"an entry without existed", R"({"entries":[{"target":"a.dll","aside":"1\\0"}],"folders":[]})"},
      {"existed that is no truth value", R"({"entries":[{"target":"a.dll","aside":"1\\0","existed":"yes"}],"folders":[]})"},
      {"a target above the install folder", R"({"entries":[{"target":"..\\a.dll","aside":"1\\0","existed":true}],"folders":[]})"},
      {"a target on another drive", R"({"entries":[{"target":"C:\\a.dll","aside":"1\\0","existed":false}],"folders":[]})"},
      {"a kept file outside the apply folder", R"({"entries":[{"target":"a.dll","aside":"\\\\server\\x","existed":true}],"folders":[]})"},
      {"a folder above the install folder", R"({"entries":[],"folders":["sub\\..\\.."]})"},
      {"a folder that is no text", R"({"entries":[],"folders":[1]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(freshen::ReadApplyJournal(c.text));
  }
}

TEST(MissingFolders, EachOnceOuterFirst) {
  struct Case {
    const char* why;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> existing;
    std::vector<std::wstring> missing;
  };
  const Case cases[] = {
      {"files at the top make no folder", {L"a.dll", L"b.dll"}, {}, {}},
      {"every level of a new folder, outer first", {L"sub\\deep\\a.dll"}, {}, {L"sub", L"sub\\deep"}},
      {"levels that exist are not made", {L"sub\\deep\\a.dll"}, {L"sub"}, {L"sub\\deep"}},
      {"a folder of two files once", {L"sub\\a.dll", L"sub\\b.dll", L"other\\c.dll"}, {}, {L"sub", L"other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto exists = [&](const std::wstring& folder) {
      for (const std::wstring& known : c.existing) {
        if (known == folder) return true;
      }
      return false;
    };
    EXPECT_EQ(freshen::MissingFolders(c.paths, exists), c.missing);
  }
}

// An install folder whose apply ended in the middle: kept.dll was kept aside and its new copy
// is in place, untouched.dll was not reached yet, added.dll and made\deeper\new.dll were added.
struct Interrupted {
  ScratchFolder scratch;
  std::wstring install = scratch / L"platform";
  std::wstring applyFolder = freshen::ApplyFolderOf(install);
  ApplyJournal journal = {
      {{L"kept.dll", L"7-1\\0", true},
       {L"added.dll", L"7-1\\1", false},
       {L"made\\deeper\\new.dll", L"7-1\\2", false},
       {L"untouched.dll", L"7-1\\3", true},
       {L"never.dll", L"7-1\\4", false}},
      {L"made", L"made\\deeper"},
  };

  Interrupted() {
    CreateDirectoryW(install.c_str(), nullptr);
    EXPECT_TRUE(freshen::EnsureSecureFolder(applyFolder));
    EXPECT_TRUE(freshen::CreateSecureSubfolder(applyFolder, L"7-1"));
    WriteBytes(applyFolder + L"\\7-1\\0", "old kept");
    WriteBytes(install + L"\\kept.dll", "new kept");
    WriteBytes(install + L"\\added.dll", "new added");
    CreateDirectoryW((install + L"\\made").c_str(), nullptr);
    CreateDirectoryW((install + L"\\made\\deeper").c_str(), nullptr);
    WriteBytes(install + L"\\made\\deeper\\new.dll", "new in a new folder");
    WriteBytes(install + L"\\untouched.dll", "old untouched");
  }
};

TEST(RecoverInterruptedApply, PutsBackEveryKeptFileAndRemovesWhatWasAdded) {
  Interrupted s;
  ASSERT_TRUE(freshen::StoreApplyJournal(s.applyFolder, s.journal));
  EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Restored);
  EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "old kept");
  EXPECT_EQ(ReadBytes(s.install + L"\\untouched.dll"), "old untouched");
  EXPECT_FALSE(Exists(s.install + L"\\added.dll"));
  EXPECT_FALSE(Exists(s.install + L"\\made"));
  EXPECT_FALSE(Exists(s.install + L"\\never.dll"));
  EXPECT_FALSE(Exists(s.applyFolder));
  // Once undone, there is nothing left to do.
  EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Nothing);
}

TEST(RecoverInterruptedApply, WhatItCannotUndoStaysForTheNextRun) {
  struct Case {
    const char* why;
    bool storeJournal;          // a whole journal (else a cut one)
    bool holdNewFile;           // a program holds the new kept.dll without sharing its deletion
    Recovery first;
    std::string keptAfterFirst;
  };
  const Case cases[] = {
      {"a journal that cannot be read moves nothing", false, false, Recovery::Failed, "new kept"},
      {"a file that cannot be replaced yet", true, true, Recovery::Failed, "new kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Interrupted s;
    if (c.storeJournal) {
      ASSERT_TRUE(freshen::StoreApplyJournal(s.applyFolder, s.journal));
    } else {
      ASSERT_TRUE(WriteBytes(s.applyFolder + L"\\journal.json", freshen::WriteApplyJournal(s.journal).substr(0, 40)));
    }
    {
      const UniqueFile held(c.holdNewFile ? CreateFileW((s.install + L"\\kept.dll").c_str(), GENERIC_READ,
                                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                                          : INVALID_HANDLE_VALUE);
      EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), c.first);
    }
    EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), c.keptAfterFirst);
    // The kept file and the journal are still there for the next run.
    EXPECT_EQ(ReadBytes(s.applyFolder + L"\\7-1\\0"), "old kept");
    EXPECT_TRUE(Exists(s.applyFolder + L"\\journal.json"));
    if (c.storeJournal) {
      // Nothing holds the file any more: the next run puts it back.
      EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Restored);
      EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "old kept");
      EXPECT_FALSE(Exists(s.applyFolder));
    }
  }
}

TEST(RecoverInterruptedApply, ClearsWhatAFinishedApplyLeft) {
  // No journal: the apply was done (or never began to move files); what is left in the apply
  // folder is only kept old files.
  Interrupted s;
  ASSERT_TRUE(WriteBytes(s.applyFolder + L"\\journal.new", "a journal never finished"));
  EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Nothing);
  EXPECT_FALSE(Exists(s.applyFolder));
  EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "new kept");
  EXPECT_EQ(ReadBytes(s.install + L"\\added.dll"), "new added");
  // No apply folder at all: nothing to do.
  EXPECT_EQ(freshen::RecoverInterruptedApply(s.scratch / L"nowhere"), Recovery::Nothing);
}

}  // namespace
