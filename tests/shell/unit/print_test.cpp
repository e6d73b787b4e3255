// The PDF export's print operation: the file name the dialog proposes.
#include <gtest/gtest.h>

#include "shell/services/print_page.hpp"

using namespace penmoor;

// Keeps what follows the last slash or backslash, drops control characters and leading dots and
// spaces, and adds ".pdf" unless it is there in either case. "../../.bashrc" becomes ".bashrc",
// then "bashrc", then "bashrc.pdf". With no name left, "document.pdf" is used.
TEST(PrintPage, TheProposedFileNameIsAPlainPdfName) {
  struct Case {
    const char* requested;
    const char* proposed;
  };
  const Case cases[] = {
      {"rain-report.pdf", "rain-report.pdf"},
      {"caf-draft-2", "caf-draft-2.pdf"},
      {"NOTES.PDF", "NOTES.PDF"},
      {"../../.bashrc", "bashrc.pdf"},
      {"/etc/passwd.pdf", "passwd.pdf"},
      {"a\\b\\c.pdf", "c.pdf"},
      {"line\nbreak\t.pdf", "linebreak.pdf"},
      {"  .pdf", "document.pdf"},
      {" .hidden ", "hidden.pdf"},
      {"", "document.pdf"},
      {"雨中记.pdf", "雨中记.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf_file_name(c.requested), c.proposed) << c.requested;
}
