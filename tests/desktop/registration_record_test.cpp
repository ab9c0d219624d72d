// The record of a registration survives any title and path: line breaks, "%" and "=" in
// values come back as they were written.
#include "desktop/registration_record.h"

#include <gtest/gtest.h>

#include "support/scratch_folder.h"

namespace {

TEST(RegistrationRecord, ReadsBackWhatWasWritten) {
    testsupport::ScratchFolder scratch;
    TRegistrationRecord record;
    record.Id = u"Autumn-0123456789ab";
    record.Title = u"Rock\n%0A & =Roll\r\u79cb";
    record.Packs = {"/p/a=b.themepack", "/p/line\nbreak.themepack"};
    record.Folders = {"/p/100%/Autumn"};
    record.Pictures = {"/p/100%/Autumn/img1.jpg", "/p/100%/Autumn/%25.jpg"};
    record.Entries = {{"gnome", "/d/gnome-background-properties/pelmora-Autumn.xml"},
                      {"cinnamon", "/p/100%/Autumn"},
                      {"slideshow", "/d/pelmora/slideshows/pelmora-Autumn.xml"}};

    WriteRegistrationRecord(scratch.path() / "records", record);
    const std::vector<TRegistrationRecord> read =
        ReadRegistrationRecords(scratch.path() / "records");

    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Id, record.Id);
    EXPECT_EQ(read[0].Title, record.Title);
    EXPECT_EQ(read[0].Packs, record.Packs);
    EXPECT_EQ(read[0].Folders, record.Folders);
    EXPECT_EQ(read[0].Pictures, record.Pictures);
    EXPECT_EQ(read[0].Entries, record.Entries);

    RemoveRegistrationRecord(scratch.path() / "records", record.Id);
    EXPECT_TRUE(ReadRegistrationRecords(scratch.path() / "records").empty());
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "records")) << "an empty folder goes";
}

}  // namespace
