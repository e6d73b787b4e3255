// Printing a page the application made (the PDF export of a document): the
// operation "dialog.print" loads the page's HTML in a hidden web view of its
// own, where no script runs and nothing is loaded or navigated to, and opens
// that web view's print dialog, preset to print to a PDF file in the
// documents folder. The window never opens another window for it.
#pragma once

#include <string>

#include "shell/services/service.hpp"

namespace penmoor {

// Registers "dialog.print" ({ html, fileName }) → "printed" or "cancelled".
void add_print_operation(ShellEnv& env, Router& router);

// The file name the dialog proposes: `requested` without any folder part or
// control character, ending in ".pdf"; "document.pdf" when nothing is left.
std::string pdf_file_name(const std::string& requested);

// The print-to-file printer's name as GTK shows it in the running language.
std::string file_printer_name();

}  // namespace penmoor
