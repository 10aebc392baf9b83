#include "desktop/shell/list_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/list/testing/scoped_time_zone.h"
#include "desktop/shell/testing/shell_fixture.h"

namespace tovlane::desktop {
namespace {

// Shared start of the failure texts. What follows it names the cause, which is how the tests tell
// a failed write from a failed lock or a failed rendering.
constexpr const char* kFailurePrefix = "Tovlane could not export the list. ";

// Binary mode keeps the bytes as they are on disk, so the comparison is exact. A file that cannot
// be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the content is on disk before the
// export starts.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ExportDialog, AsksForAMarkdownFileNamedAfterTheLocalDate) {
  // 2025-03-07T00:30 in Berlin, while in UTC it is still the 6th.
  const Timestamp just_after_midnight = *Timestamp::parse_rfc3339("2025-03-06T23:30:00Z");
  // The zone must be in place before the name is worked out: by UTC it would carry 2025-03-06.
  tovlane::testing::ScopedTimeZone berlin("Europe/Berlin");
  SaveDialogSpec spec = export_dialog_spec(just_after_midnight, SystemLocalZone());
  EXPECT_EQ(spec.title, "Export list");
  EXPECT_EQ(spec.suggested_name, "Tovlane list 2025-03-07.md");
  EXPECT_EQ(spec.filter_name, "Markdown");
  EXPECT_EQ(spec.extensions, std::vector<std::string>{"md"});
  EXPECT_TRUE(spec.in_documents);
}

class ExportTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    register_lists();
    with_list([](Tovlane& list) {
      ASSERT_TRUE(list.add("Call the plumber", std::string("Before Friday"), true, std::nullopt).ok());
      ASSERT_TRUE(list.add("Renew the passport", std::nullopt, true, std::nullopt).ok());
    });
  }

  // Opens the dialog as the page command does and answers it.
  void export_to(std::optional<std::filesystem::path> chosen) {
    // The count before the call is the index of the dialog about to open: with none so far, the
    // index is 0 and the count must become 1.
    const std::size_t index = dialogs_->save_dialogs().size();
    export_list(app());
    ASSERT_EQ(dialogs_->save_dialogs().size(), index + 1);
    ASSERT_TRUE(dialogs_->answer_save(index, std::move(chosen)));
  }

  std::string markdown() {
    std::string text;
    with_list([&](Tovlane& list) { text = *list.export_markdown(SystemLocalZone()); });
    return text;
  }

  std::vector<std::filesystem::path> files_in_folder() {
    std::vector<std::filesystem::path> files;
    // SQLite may keep side files next to the database under names that begin with its own, so that
    // prefix is skipped. What remains comes from the test or the export, including a leftover
    // temporary file. Directory order is unspecified, so compare the result with at most one path.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      if (entry.path().filename().string().rfind("tovlane.db", 0) != 0) files.push_back(entry.path());
    return files;
  }
};

TEST_F(ExportTest, CancellingWritesNothingAndShowsNothing) {
  export_to(std::nullopt);
  EXPECT_TRUE(files_in_folder().empty());
  EXPECT_TRUE(dialogs_->messages().empty());
  EXPECT_TRUE(events().empty());
}

TEST_F(ExportTest, WritesExactlyTheListsMarkdownAndShowsNothing) {
  const auto path = folder() / "list.md";
  export_to(path);
  EXPECT_EQ(read_file(path), markdown());
  // Guards the comparison above, which would also hold if both texts were empty.
  EXPECT_NE(markdown().find("Call the plumber"), std::string::npos);
  EXPECT_TRUE(dialogs_->messages().empty());
  EXPECT_EQ(files_in_folder(), std::vector<std::filesystem::path>{path});  // no temporary file left
}

TEST_F(ExportTest, WritesAFileWithALongName) {
  // The name takes 1 + 82 * 3 + 3 = 250 bytes. That fits the usual limit of 255 but leaves just 5
  // bytes, so a temporary name made by adding a longer suffix would be refused.
  std::string name = "x";
  for (int i = 0; i < 82; ++i) name += "\xe6\xb8\x85";  // 清
  name += ".md";
  ASSERT_EQ(name.size(), 250u);
  const auto path = folder() / name;
  export_to(path);
  EXPECT_TRUE(dialogs_->messages().empty());
  EXPECT_EQ(read_file(path), markdown());
  EXPECT_EQ(files_in_folder(), std::vector<std::filesystem::path>{path});
}

TEST_F(ExportTest, ReplacesTheWholeContentOfAnExistingFile) {
  const auto path = folder() / "list.md";
  // Far longer than an export of two entries, so old bytes would remain at the end if the file
  // were overwritten without being cut.
  write_file(path, std::string(100'000, 'x'));
  export_to(path);
  EXPECT_EQ(read_file(path), markdown());
}

TEST_F(ExportTest, AnUnwritablePlaceShowsOneErrorDialog) {
  // A regular file in the place of a folder makes the write fail whatever the user's permissions
  // are, even for root.
  write_file(folder() / "plain-file", "not a folder");
  export_to(folder() / "plain-file" / "list.md");
  auto messages = dialogs_->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, MessageKind::error);
  EXPECT_EQ(messages[0].title, "Export list");
  EXPECT_EQ(messages[0].text, std::string(kFailurePrefix) +
                                  "The file could not be written: Not a directory (os error 20).");
}

TEST_F(ExportTest, APoisonedListLeavesAnExistingFileAlone) {
  const auto path = folder() / "list.md";
  write_file(path, "kept");
  // Rendering needs the lock and comes before the file is replaced, so the failure must leave the
  // old content intact.
  poison_lists();
  export_to(path);
  EXPECT_EQ(read_file(path), "kept");
  auto messages = dialogs_->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, std::string(kFailurePrefix) + "The list is unavailable.");
}

TEST_F(ExportTest, ARenderingFailureShowsTheListsErrorAndWritesNothing) {
  break_database(folder() / "tovlane.db");
  const auto path = folder() / "list.md";
  export_to(path);
  EXPECT_FALSE(std::filesystem::exists(path));
  auto messages = dialogs_->messages();
  ASSERT_EQ(messages.size(), 1u);
  // The rest of the text is the list's own error, so the test pins the prefix and rules out the
  // wording of a failed write.
  EXPECT_EQ(messages[0].text.rfind(kFailurePrefix, 0), 0u);
  EXPECT_EQ(messages[0].text.find("could not be written"), std::string::npos);
}

}  // namespace
}  // namespace tovlane::desktop
