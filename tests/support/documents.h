// The documents in docs/, whose examples the tests build and run as they are written.
#pragma once

#include <string>

namespace test {

std::string read_document(const std::string& name);

}  // namespace test
