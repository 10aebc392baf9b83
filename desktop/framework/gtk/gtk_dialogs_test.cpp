/*
 * Checks which folder documents_or_home picks, by running it on a real temporary tree that holds
 * one folder and one plain file.
 */
#include "desktop/framework/gtk/gtk_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

TEST(DocumentsOrHome, TakesTheDocumentsFolderOnlyWhenItExists) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("tovlane-documents-" + std::to_string(getpid()));
  fs::create_directories(root / "Documents");
  std::ofstream(root / "a-file") << "not a folder";
  // Never created on disk: the fallback is expected back without having to exist.
  const fs::path home = root / "home";
  struct Case {
    const char* documents;
    fs::path expected;
  };
  // Named strings, because each Case keeps only the c_str() pointer.
  const std::string existing = (root / "Documents").string();
  const std::string missing = (root / "Gone").string();
  const std::string file = (root / "a-file").string();
  for (const Case& c : {Case{existing.c_str(), root / "Documents"}, Case{missing.c_str(), home},
                        Case{file.c_str(), home}, Case{nullptr, home}}) {
    EXPECT_EQ(documents_or_home(c.documents, home), c.expected) << (c.documents ? c.documents : "none");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tovlane::desktop
