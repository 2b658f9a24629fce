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
using freshen::ApplyMove;
using freshen::MoveKind;
using freshen::Recovery;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool SameJournal(const ApplyJournal& a, const ApplyJournal& b) {
  if (a.entries.size() != b.entries.size() || a.folders != b.folders || a.logged != b.logged) return false;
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
  EXPECT_FALSE(empty->logged);
  ApplyJournal logged = journal;
  logged.logged = true;
  const std::optional<ApplyJournal> readLogged = freshen::ReadApplyJournal(freshen::WriteApplyJournal(logged));
  ASSERT_TRUE(readLogged);
  EXPECT_TRUE(SameJournal(*readLogged, logged));
}

std::vector<std::pair<MoveKind, size_t>> Pairs(const std::vector<ApplyMove>& moves) {
  std::vector<std::pair<MoveKind, size_t>> pairs;
  for (const ApplyMove& move : moves) pairs.emplace_back(move.kind, move.entry);
  return pairs;
}

TEST(MoveRecords, AreReadBackAsTheyWereWritten) {
  const std::vector<ApplyMove> moves = {{MoveKind::Aside, 0}, {MoveKind::Install, 0}, {MoveKind::Install, 12}};
  std::string text;
  for (const ApplyMove& move : moves) text += freshen::WriteMoveRecord(move);
  EXPECT_EQ(text, "aside 0\ninstall 0\ninstall 12\n");
  const auto read = freshen::ReadMoveRecords(text, 13);
  ASSERT_TRUE(read);
  EXPECT_EQ(Pairs(*read), Pairs(moves));
}

TEST(MoveRecords, ACutLastLineIsAMoveNeverMadeAndAnythingElseOddIsRefused) {
  struct Case {
    const char* why;
    const char* text;
    bool readable;
    size_t moves;
  };
  const Case cases[] = {
      {"no move made yet", "", true, 0},
      {"the process ended while it wrote the second record: that move was not made", "aside 1\ninsta", true, 1},
      {"a number cut short is a record cut short too", "aside 1\ninstall 1", true, 1},
      {"an unknown kind of move", "aside 1\nrename 1\n", false, 0},
      {"a move of an entry the journal does not have", "install 3\n", false, 0},
      {"no number", "aside \n", false, 0},
      {"a number with other characters", "aside 1x\n", false, 0},
      {"a negative number", "aside -1\n", false, 0},
      {"a number too long to be an entry", "aside 10000000000000000000001\n", false, 0},
      {"two blanks", "aside  1\n", false, 0},
      {"an empty line", "aside 1\n\n", false, 0},
      {"a line end of another system", "aside 1\r\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto read = freshen::ReadMoveRecords(c.text, 3);
    ASSERT_EQ(read.has_value(), c.readable);
    if (read) {
      EXPECT_EQ(read->size(), c.moves);
    }
  }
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

// Logged: the journal of Interrupted with the moves its apply recorded. kept.dll was kept aside
// and replaced, added.dll and made\deeper\new.dll were added; untouched.dll and never.dll were
// not reached.
std::vector<ApplyMove> InterruptedMoves() {
  return {{MoveKind::Aside, 0}, {MoveKind::Install, 0}, {MoveKind::Install, 1}, {MoveKind::Install, 2}};
}

bool StoreLogged(const Interrupted& s, const std::vector<ApplyMove>& moves) {
  ApplyJournal journal = s.journal;
  journal.logged = true;
  const freshen::UniqueHandle record = freshen::StartMoveRecord(s.applyFolder);
  if (!record || !freshen::StoreApplyJournal(s.applyFolder, journal)) return false;
  for (const ApplyMove& move : moves) {
    if (!freshen::RecordMove(record.Get(), journal, move)) return false;
  }
  return journal.moves.size() == moves.size();
}

TEST(RecoverInterruptedApply, WhatItCannotUndoStaysForTheNextRun) {
  // A program holds the new kept.dll without sharing its deletion: the kept file cannot come
  // back yet, and a second try (nothing holds it then) finishes the undo.
  struct Case {
    const char* why;
    bool logged;
  };
  const Case cases[] = {
      {"a journal of an earlier version, undone from what the files show", false},
      {"a journal with its moves recorded", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Interrupted s;
    if (c.logged) {
      ASSERT_TRUE(StoreLogged(s, InterruptedMoves()));
    } else {
      ASSERT_TRUE(freshen::StoreApplyJournal(s.applyFolder, s.journal));
    }
    {
      const UniqueFile held(CreateFileW((s.install + L"\\kept.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
      ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
      EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Failed);
    }
    EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "new kept");
    // The kept file and the journal are still there for the next run.
    EXPECT_EQ(ReadBytes(s.applyFolder + L"\\7-1\\0"), "old kept");
    EXPECT_TRUE(Exists(s.applyFolder + L"\\journal.json"));
    // Nothing holds the file any more: the next run puts it back.
    EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Restored);
    EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "old kept");
    EXPECT_EQ(ReadBytes(s.install + L"\\untouched.dll"), "old untouched");
    EXPECT_FALSE(Exists(s.install + L"\\added.dll"));
    EXPECT_FALSE(Exists(s.applyFolder));
  }
}

TEST(RecoverInterruptedApply, UndoesExactlyTheMovesTheApplyRecorded) {
  // Regression: the undo went by the plan, not by what was done: a file somebody else put where
  // a new file of the apply was still to go was deleted as if the apply had added it.
  Interrupted s;
  ASSERT_TRUE(WriteBytes(s.install + L"\\never.dll", "not the apply's"));
  ASSERT_TRUE(StoreLogged(s, InterruptedMoves()));
  EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Restored);
  EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "old kept");
  EXPECT_EQ(ReadBytes(s.install + L"\\untouched.dll"), "old untouched");
  EXPECT_FALSE(Exists(s.install + L"\\added.dll"));
  EXPECT_FALSE(Exists(s.install + L"\\made"));
  EXPECT_EQ(ReadBytes(s.install + L"\\never.dll"), "not the apply's");
  EXPECT_FALSE(Exists(s.applyFolder));
  EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Nothing);
}

TEST(RecoverInterruptedApply, SaysSoWhenAKeptFileIsNeitherAsideNorBack) {
  // Regression: a kept file found nowhere counted as back already, and the run said "previous
  // files restored" with the file gone.
  struct Case {
    const char* why;
    std::vector<ApplyMove> moves;
    bool removeKept;     // the kept copy of kept.dll is gone
    bool removeTarget;   // and kept.dll itself
    Recovery expected;
  };
  const Case cases[] = {
      {"the kept file is gone from both places", InterruptedMoves(), true, true, Recovery::Failed},
      {"a move to keep it aside that was recorded but failed leaves it in its place",
       {{MoveKind::Aside, 0}}, true, false, Recovery::Restored},
      {"something in the place of a kept file the apply never replaced is not deleted to make room",
       {{MoveKind::Aside, 0}}, false, false, Recovery::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Interrupted s;
    if (c.removeKept) {
      ASSERT_TRUE(DeleteFileW((s.applyFolder + L"\\7-1\\0").c_str()));
    }
    if (c.removeTarget) {
      ASSERT_TRUE(DeleteFileW((s.install + L"\\kept.dll").c_str()));
    }
    ASSERT_TRUE(StoreLogged(s, c.moves));
    EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), c.expected);
    if (c.expected == Recovery::Failed) {
      EXPECT_TRUE(Exists(s.applyFolder + L"\\journal.json"));
      if (!c.removeTarget) {
        EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "new kept");
      }
    }
  }
}

TEST(RecoverInterruptedApply, KeepsAJournalItCannotReadAsideAndMovesNothing) {
  // Regression: a journal that could not be read ended this and every later run with -9.
  struct Case {
    const char* why;
    bool logged;
    std::string journal;  // empty: the whole journal
    std::string record;
  };
  Interrupted fixture;
  const std::string whole = freshen::WriteApplyJournal(fixture.journal);
  ApplyJournal logged = fixture.journal;
  logged.logged = true;
  const Case cases[] = {
      {"a journal cut short", false, whole.substr(0, 40), ""},
      {"a journal that is no JSON", false, "\x01\x02 not a journal", ""},
      {"a move record with a move of no entry", true, freshen::WriteApplyJournal(logged), "aside 0\ninstall 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Interrupted s;
    ASSERT_TRUE(WriteBytes(s.applyFolder + L"\\journal.json", c.journal));
    if (c.logged) {
      ASSERT_TRUE(WriteBytes(s.applyFolder + L"\\journal.moves", c.record));
    }
    std::wstring keptAs;
    EXPECT_EQ(freshen::RecoverInterruptedApply(s.install, &keptAs), Recovery::SetAside);
    EXPECT_EQ(keptAs.rfind(s.applyFolder + L"\\journal.corrupt-", 0), 0u) << testing::PrintToString(keptAs);
    EXPECT_EQ(ReadBytes(keptAs), c.journal);
    if (c.logged) {
      EXPECT_EQ(ReadBytes(keptAs + L".moves"), c.record);
    }
    EXPECT_FALSE(Exists(s.applyFolder + L"\\journal.json"));
    // Nothing moved in the install folder: the files stay as the apply left them. The kept
    // one goes with the journal, under the folder name its aside path gives. Regression: the
    // next run deleted it with the apply folder, the only copy of a file an apply ended
    // between keeping it aside and replacing it.
    EXPECT_EQ(ReadBytes(s.install + L"\\kept.dll"), "new kept");
    EXPECT_EQ(ReadBytes(s.install + L"\\added.dll"), "new added");
    EXPECT_EQ(ReadBytes(keptAs + L".kept\\7-1\\0"), "old kept");
    // The next run finds no journal: it clears the apply folder but keeps the unreadable one,
    // and the files it kept.
    EXPECT_EQ(freshen::RecoverInterruptedApply(s.install), Recovery::Nothing);
    EXPECT_EQ(ReadBytes(keptAs), c.journal);
    EXPECT_FALSE(Exists(s.applyFolder + L"\\7-1"));
    EXPECT_EQ(ReadBytes(keptAs + L".kept\\7-1\\0"), "old kept");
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
