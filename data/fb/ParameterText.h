// The text of a statement as it goes to the server: its named parameter references replaced by
// positional placeholders.
#pragma once

#include <string>
#include <vector>

namespace rm::fb {

// Replaces every :"Name" (and :Name) parameter reference by "?" followed by blanks, so that the
// text keeps its length, and returns the parameter names in the order of their placeholders.
// String literals, quoted names and comments are left alone.
std::vector<std::string> PrepareParameterText(std::string& sql);

}  // namespace rm::fb
