// The search run behind the Search item: it searches for nothing, but churns a scratch file
// while two windows are shown, and then announces its success.
#pragma once

#include "platform/text_file.h"

namespace quorrand {

// The scratch file's name, in the current directory.
inline constexpr const char* kWorkFileName = "quorrand.lbr";

// The two handles on the scratch file: the writer, bound to its name, and the reader.
extern TextFile WorkFile;
extern TextFile WorkFileReader;

// Shows the "NOW SEARCHING" and beer windows while ChurnWorkFile runs, then closes both.
void SearchRun();

// Creates the work file, rewrites it in seven passes and deletes it. When the reader cannot be
// opened it deletes the work file, reports that in the top window for a second and sets
// QuitFlag. A file of that name that the program did not create is left alone: the run then
// goes on without churning.
void ChurnWorkFile();

// Announces "I FOUND IT!!!" and waits for a key.
void FoundWindow();

}  // namespace quorrand
