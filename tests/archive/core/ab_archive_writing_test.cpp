/*
 * Exercises the writing side of an archive through an in-memory archive whose base directory is a
 * scratch folder: adding, deleting, moving, freshening and replacing items, and turning disk paths
 * into stored names. Each test loads members through the fixture, then checks the item list, each
 * item's pending action, the dirty flag and the journal of confirm, failure, data and save events
 * that the archive records. Pending actions stay on the items until a save, so the count drops
 * only after Save or auto-save. In these expectations, names match regardless of case, and items
 * pending deletion do not count as taken names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "archive/core/ab_archive.h"
#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"
#include "support/memory_archive.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

using testsupport::ScratchFolder;

namespace {

// Copies the characters of the text byte for byte, so that a TMemoryStream can be filled with
// readable test data.
std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

using Journal = std::vector<std::string>;

// A loaded in-memory archive whose base directory is a temporary folder.
class WritingTest : public ::testing::Test {
protected:
    // The base directory is set before Load so that loaded items resolve disk names under the
    // scratch folder. The journal is cleared after loading, so the tests compare only the events
    // raised by their own calls.
    void open(std::vector<MemoryMember> members) {
        archive = std::make_unique<MemoryArchive>(std::move(members));
        archive->SetBaseDirectory(temp.u16());
        archive->Load();
        archive->journal.clear();
        archive->recordEvents();
    }
    // The optional flag lets a test see whether the archive freed an item it refused or found to
    // be a duplicate.
    std::unique_ptr<MemoryItem> item(const std::u16string& name, bool* destroyed = nullptr) {
        auto made = std::make_unique<MemoryItem>();
        made->SetFileName(name);
        made->destroyed = destroyed;
        return made;
    }
    // Builds one digit per item, in list order, from each item's Action value. A whole list's
    // pending actions can then be compared as a short string such as "3133".
    std::string actions() const {
        std::string marks;
        for (const TAbArchiveItem* each : archive->ItemList()) {
            marks += std::to_string(each->Action());
        }
        return marks;
    }
    ScratchFolder temp;
    std::unique_ptr<MemoryArchive> archive;
};

// The new item goes to the end of the list, so it is at index 1 after one loaded member.
TEST_F(WritingTest, AddAppendsAConfirmedItemAndMarksTheArchiveDirty) {
    open({{u"a.jpg", "a"}});
    archive->Add(item(u"b.jpg"));
    EXPECT_EQ(archive->Count(), 2);
    EXPECT_EQ(archive->ItemList()[1]->Action(), aaAdd);
    EXPECT_TRUE(archive->IsDirty());
    EXPECT_EQ(archive->journal, (Journal{"confirm add b.jpg"}));
}

// The loaded a.jpg is marked for deletion, so A.JPG is not a duplicate even though the two names
// differ only in case.
TEST_F(WritingTest, AddOfANamePendingDeletionIsAccepted) {
    open({{u"a.jpg", "a"}});
    archive->ItemList()[0]->SetAction(aaDelete);
    archive->Add(item(u"A.JPG"));
    EXPECT_EQ(archive->Count(), 2);
    EXPECT_EQ(archive->journal, (Journal{"confirm add A.JPG"}));
}

// a.JPG clashes with the loaded a.jpg. The duplicate is freed, nothing is added, and the archive
// stays clean.
TEST_F(WritingTest, DuplicateIsReportedAndFreed) {
    open({{u"a.jpg", "a"}});
    bool destroyed = false;
    archive->Add(item(u"a.JPG", &destroyed));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(archive->Count(), 1);
    EXPECT_FALSE(archive->IsDirty());
    EXPECT_EQ(archive->journal, (Journal{"failure add a.JPG 0 7"}));
}

// A handler that clears the confirm flag refuses the add. The refused item is then freed just as a
// duplicate is.
TEST_F(WritingTest, RefusedAddFreesTheItem) {
    open({});
    archive->SetOnConfirmProcessItem(
        [](TAbArchive&, TAbArchiveItem*, TAbProcessType, bool& confirm) { confirm = false; });
    bool destroyed = false;
    archive->Add(item(u"a.jpg", &destroyed));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(archive->Count(), 0);
    EXPECT_FALSE(archive->IsDirty());
}

// With soReplace, the incoming item is freed and the existing one is marked aaReplace instead. Its
// disk name is resolved under the base directory, with the stored backslash turned into a path
// separator.
TEST_F(WritingTest, DuplicateWithReplaceMarksTheExistingItem) {
    open({{u"x\\a.jpg", "a"}});
    archive->SetStoreOptions({soReplace});
    bool destroyed = false;
    archive->Add(item(u"X\\A.JPG", &destroyed));
    EXPECT_TRUE(destroyed);
    ASSERT_EQ(archive->Count(), 1);
    EXPECT_EQ(archive->ItemList()[0]->Action(), aaReplace);
    EXPECT_EQ(archive->ItemList()[0]->DiskFileName(), temp.u16(u"x/a.jpg"));
    EXPECT_TRUE(archive->IsDirty());
}

// With auto-save on, one confirmed deletion writes the archive once. The write clears the dirty
// flag and removes the deleted item, which leaves one.
TEST_F(WritingTest, AutoSaveWritesAfterEachConfirmedOperation) {
    open({{u"a.jpg", "a"}, {u"b.jpg", "b"}});
    archive->SetAutoSave(true);
    archive->DeleteAt(0);
    EXPECT_EQ(archive->writeArchiveCalls, 1);
    EXPECT_FALSE(archive->IsDirty());
    EXPECT_EQ(archive->Count(), 1);
}

// The archive's own file matches *.txt, yet it must never be added to itself. skip.txt is excluded
// by the second mask, and pic.jpg does not match.
TEST_F(WritingTest, AddFilesNeverAddsTheArchiveItself) {
    temp.writeFile(u"one.txt", "1");
    temp.writeFile(u"two.txt", "2");
    temp.writeFile(u"skip.txt", "s");
    temp.writeFile(u"pic.jpg", "p");
    temp.writeFile(u"sub/three.txt", "3");
    const std::u16string archiveName = temp.u16(u"archive.txt");
    temp.writeFile(u"archive.txt", "self");
    archive = std::make_unique<MemoryArchive>(archiveName, fmOpenRead);
    archive->SetBaseDirectory(temp.u16());
    archive->Load();
    const fs::path before = fs::current_path();
    archive->AddFilesEx(u"*.txt", u"skip.txt", 0);
    // Adding files must not leave the process's current directory changed.
    EXPECT_EQ(fs::current_path(), before);
    std::vector<std::u16string> names;
    for (const TAbArchiveItem* each : archive->ItemList()) {
        names.push_back(each->FileName());
        EXPECT_EQ(each->DiskFileName(), temp.u16(each->FileName()))
            << "found where it was looked up";
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"one.txt", u"two.txt"}));

    // With soRecurse, the same mask now reaches sub/three.txt, stored with a backslash. The
    // archive file is still left out.
    archive->SetStoreOptions({soRecurse});
    archive->AddFiles(u"*.txt", 0);
    EXPECT_GE(archive->FindFile(u"sub\\three.txt"), 0);
    EXPECT_EQ(archive->FindFile(u"archive.txt"), -1);
}

// The journal lists d, then c.png, then a.txt, so the walk runs from the last item down. "*.*"
// also matches d, which has no dot; only b.jpg is spared by the exclusion mask.
TEST_F(WritingTest, DeleteFilesExWalksFromTheLastItemDown) {
    open({{u"a.txt", ""}, {u"b.jpg", ""}, {u"c.png", ""}, {u"d", ""}});
    archive->DeleteFilesEx(u"*.*", u"*.jpg");
    EXPECT_EQ(archive->journal,
              (Journal{"confirm delete d", "confirm delete c.png", "confirm delete a.txt"}));
    EXPECT_EQ(actions(), "3133");
    EXPECT_EQ(archive->Count(), 4) << "items stay until the archive is written";
    archive->Save();
    EXPECT_EQ(archive->Count(), 1);
}

// The tag list is separated by semicolons. Delete is given an item that is not in the archive; it
// marks the one whose name matches "B" regardless of case.
TEST_F(WritingTest, TaggedDeletionAndDeleteByItem) {
    open({{u"a", ""}, {u"b", ""}, {u"c", ""}});
    archive->TagItems(u"a;c");
    archive->DeleteTaggedItems();
    EXPECT_EQ(actions(), "313");
    TAbArchiveItem stranger;
    stranger.SetFileName(u"B");
    archive->Delete(&stranger);
    EXPECT_EQ(actions(), "333");
}

// An item left with a pending replace on a dirty archive is saved first, as the save and saved
// events show. Only then is the deletion confirmed.
TEST_F(WritingTest, PendingActionIsSavedBeforeTheNextOne) {
    open({{u"a", ""}});
    archive->ItemList()[0]->SetAction(aaReplace);
    archive->SetIsDirty(true);
    archive->DeleteAt(0);
    EXPECT_EQ(archive->journal,
              (Journal{"save a:" + std::to_string(aaReplace), "saved", "confirm delete a"}));
    EXPECT_EQ(actions(), "3");
}

// Testing the tagged items leaves the first item current. Once a save frees it, the archive must
// forget it rather than keep a dangling pointer: CurrentItem is null, and progress reports a null
// item.
TEST_F(WritingTest, CurrentItemFreedByASaveIsForgotten) {
    open({{u"a.jpg", "a"}, {u"b.jpg", "b"}});
    archive->TagItems(u"a.jpg");
    archive->TestTaggedItems();
    ASSERT_EQ(archive->CurrentItem(), archive->ItemList()[0]);
    archive->DeleteAt(0);
    archive->Save();
    EXPECT_EQ(archive->Count(), 1);
    EXPECT_EQ(archive->CurrentItem(), nullptr);
    TAbArchiveItem* reported = archive->ItemList()[0];
    archive->SetOnArchiveItemProgress(
        [&](TAbArchive&, TAbArchiveItem* item, uint8_t, bool&) { reported = item; });
    archive->DoInflateProgress(10);
    EXPECT_EQ(reported, nullptr);
}

// Moving onto a name held by another live item fails, regardless of case. The name and every
// action are left unchanged.
TEST_F(WritingTest, MoveRenamesAndRelinks) {
    open({{u"a.jpg", ""}, {u"b.jpg", ""}, {u"gone.jpg", ""}});
    TAbArchiveItem* a = archive->ItemList()[0];
    archive->Move(a, u"B.JPG");
    EXPECT_EQ(archive->journal, (Journal{"failure move a.jpg 0 7"}));
    EXPECT_EQ(a->FileName(), u"a.jpg");
    EXPECT_EQ(actions(), "111");

    // gone.jpg is now pending deletion, so its name is free. The leading backslash of the target
    // is dropped from the stored name.
    archive->ItemList()[2]->SetAction(aaDelete);
    archive->Move(a, u"\\pics\\gone.jpg");
    EXPECT_EQ(a->FileName(), u"pics\\gone.jpg");
    EXPECT_EQ(a->Action(), aaMove);
    EXPECT_EQ(archive->FindFile(u"pics\\gone.jpg"), 0);
    EXPECT_EQ(archive->FindFile(u"a.jpg"), -1);
    EXPECT_TRUE(archive->IsDirty());
}

// Renaming an item to its own name in another case is no clash. The new spelling is stored, and
// lookups still match regardless of case.
TEST_F(WritingTest, MoveToItsOwnNameInAnotherCaseIsNoDuplicate) {
    open({{u"a.jpg", ""}});
    archive->Move(archive->ItemList()[0], u"A.JPG");
    EXPECT_EQ(archive->ItemList()[0]->FileName(), u"A.JPG");
    EXPECT_EQ(archive->FindFile(u"a.jpg"), 0);
}

// One disk path, the store options in force, and the stored name expected from
// NormalizeStoredName.
struct NormalizeCase {
    std::u16string value;
    TAbStoreOptions options;
    std::u16string stored;
};
class NormalizeStoredNameTest : public WritingTest,
                                public ::testing::WithParamInterface<NormalizeCase> {};
TEST_P(NormalizeStoredNameTest, StoredNameForADiskPath) {
    open({});
    archive->SetStoreOptions(GetParam().options);
    EXPECT_EQ(archive->NormalizeStoredName(GetParam().value), GetParam().stored);
}
// The cases show these rules. A leading separator is dropped, and soStripPath keeps only the file
// name. ".." segments go only with soRemoveDots. soStripDrive removes both "C:" and a
// "\\srv\share" prefix. Forward slashes become backslashes.
INSTANTIATE_TEST_SUITE_P(
    Names, NormalizeStoredNameTest,
    ::testing::Values(NormalizeCase{u"\\a\\b.txt", {}, u"a\\b.txt"},
                      NormalizeCase{u"\\a\\b.txt", {soStripPath}, u"b.txt"},
                      NormalizeCase{u"..\\..\\c.txt", {soRemoveDots}, u"c.txt"},
                      NormalizeCase{u"..\\..\\c.txt", {}, u"..\\..\\c.txt"},
                      NormalizeCase{u"C:\\x\\a.txt", {soStripDrive}, u"x\\a.txt"},
                      NormalizeCase{u"\\\\srv\\share\\x\\a.txt", {soStripDrive}, u"x\\a.txt"},
                      NormalizeCase{u"/home/u/a.txt", {}, u"home\\u\\a.txt"},
                      NormalizeCase{u"/home/u/a.txt", {soStripPath}, u"a.txt"}));

// In DOS mode the path is looked up on disk, so the result ends in the file's full existing path.
// A path that does not exist raises EAbFileNotFound.
TEST_F(WritingTest, DosModeSpellsTheExistingPath) {
    temp.writeFile(u"x/a.txt", "a");
    open({});
    archive->SetDOSMode(true);
    archive->SetStoreOptions({soStripDrive});
    const std::u16string stored = archive->NormalizeStoredName(u"x/a.txt");
    EXPECT_TRUE(stored.ends_with(u"\\x\\a.txt")) << utf16ToUtf8(stored);
    EXPECT_THROW(archive->NormalizeStoredName(u"x/missing.txt"), EAbFileNotFound);
}

// The add is confirmed, the stream's bytes are read, and the item is saved at once with
// aaStreamAdd. The archive ends up clean.
TEST_F(WritingTest, AddFromStreamSavesAtOnce) {
    open({{u"a.jpg", "a"}});
    TMemoryStream data(bytesOf("fresh bytes"));
    archive->AddFromStream(u"new.bin", data);
    EXPECT_EQ(archive->journal, (Journal{"confirm add new.bin", "data fresh bytes",
                                         "save new.bin:" + std::to_string(aaStreamAdd), "saved"}));
    EXPECT_EQ(archive->Count(), 2);
    EXPECT_FALSE(archive->IsDirty());
}

// Without soReplace, a name taken regardless of case fails. With soReplace, the confirm event
// names the existing item's spelling, a.jpg, and the count stays at 1.
TEST_F(WritingTest, AddFromStreamOfATakenName) {
    open({{u"a.jpg", "a"}});
    TMemoryStream data(bytesOf("x"));
    archive->AddFromStream(u"A.jpg", data);
    EXPECT_EQ(archive->journal, (Journal{"failure add A.jpg 0 7"}));
    EXPECT_EQ(archive->Count(), 1);

    archive->journal.clear();
    archive->SetStoreOptions({soReplace});
    archive->AddFromStream(u"A.jpg", data);
    EXPECT_EQ(archive->journal, (Journal{"confirm replace a.jpg", "data x",
                                         "save a.jpg:" + std::to_string(aaStreamAdd), "saved"}));
    EXPECT_EQ(archive->Count(), 1);
}

// same.txt matches its stored size and time, so it is left alone. changed.txt differs on disk and
// is freshened. missing.txt has no disk file and is reported as a failure.
TEST_F(WritingTest, FreshenOnlyChangedDiskFiles) {
    temp.writeFile(u"same.txt", "12345");
    temp.writeFile(u"changed.txt", "123");
    open({{u"same.txt", "12345"}, {u"changed.txt", "12345"}, {u"missing.txt", "m"}});
    TFileAttributeInfo info;
    ASSERT_TRUE(QueryFileAttributes(temp.u16(u"same.txt"), info));
    // A DOS date-time packs the date into the high 16 bits and the time into the low 16. Each half
    // is stored on every item separately.
    const uint32_t dos = DateTimeToDosDateTime(info.Time);
    for (TAbArchiveItem* each : archive->ItemList()) {
        each->SetLastModFileDate(static_cast<uint16_t>(dos >> 16));
        each->SetLastModFileTime(static_cast<uint16_t>(dos & 0xFFFF));
    }
    archive->FreshenFiles(u"*.txt");
    EXPECT_EQ(archive->journal,
              (Journal{"failure freshen missing.txt 4 0", "confirm freshen changed.txt"}));
    EXPECT_EQ(actions(), "141");
}

// With soRecurse, Replace finds pic.jpg two folders below the base directory and records that path
// as the item's disk name.
TEST_F(WritingTest, RecursiveStoreFindsTheDiskFileInASubFolder) {
    temp.writeFile(u"deep/er/pic.jpg", "p");
    open({{u"pic.jpg", "p"}});
    archive->SetStoreOptions({soRecurse});
    archive->Replace(archive->ItemList()[0]);
    EXPECT_EQ(archive->ItemList()[0]->DiskFileName(), temp.u16(u"deep/er/pic.jpg"));
    EXPECT_EQ(archive->ItemList()[0]->Action(), aaReplace);
}

}  // namespace
