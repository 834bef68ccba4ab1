// The file-name form behind the File item.
#pragma once

#include <string>

namespace quorrand {

// Lets the user type a name of up to 8 characters and an extension of up to 3, each ended by
// Enter, until the entry is valid; then `selected_file` holds name, full stop and extension.
// Alt+P (name) or Alt+R (extension) shows the poem, Alt+W the hidden message.
void FileNameForm(std::string& selected_file);

}  // namespace quorrand
