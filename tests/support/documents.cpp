/*
 * Reads a document by name from the docs directory beside the examples directory, whose path the
 * build supplies.
 */
#include "support/documents.h"

#include <filesystem>

#include "support/test_files.h"

namespace test {

std::string read_document(const std::string& name) {
  return read_file(std::filesystem::path(BMP2EPD_EXAMPLES_DIR).parent_path() / "docs" / name);
}

}  // namespace test
