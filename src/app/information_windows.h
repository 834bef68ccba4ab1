// The windows that only show text and wait for a key.
#pragma once

namespace quorrand {

// The two about pages over the red key bar; one key each.
void AboutPages();
// The poem, reached by a special key in the file-name form; one key.
void PoemWindow();
// The hidden message, reached by Alt+W in the file-name form; one key.
void SecretWindow();
// Beeps and tells the user to choose a file before searching; one key.
void SelectFirstNotice();

}  // namespace quorrand
