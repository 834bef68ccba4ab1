#include "app/file_name_form.h"

#include <array>

#include "app/information_windows.h"
#include "platform/console.h"
#include "platform/pc_keys.h"
#include "platform/text_file.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace quorrand {
namespace {

// A position that holds no typed character. A typed "@" cannot be told from it.
constexpr char kEmptyMark = '@';
// Console column of the first position of either field.
constexpr int kFirstColumn = 14;
// The form: white on blue, in a light grey double frame.
constexpr WindowLayout kFormWindow{.top = 7,
                                   .left = 25,
                                   .height = 6,
                                   .width = 28,
                                   .text_attr = 0x1F,
                                   .frame_attr = 0x17,
                                   .style = kFrameDouble};
// Alt+W opens the hidden message from either field.
constexpr std::uint8_t kSecretKey = kScanAltW;

// One field of the form while it is edited.
template <std::size_t N>
struct Field {
  std::array<char, N> positions;  // typed characters, or the empty mark
  int count = 0;                  // filled positions
  int column = kFirstColumn;      // cursor column in the console window
};

void WriteAtCursor(char ch) {
  FileWrite(ConsoleOut, ch);
}

// Edits `field` on console row `row` until Enter; `poem_key` is the scan code that opens the
// poem from this field.
template <std::size_t N>
void EditField(Field<N>& field, int row, std::uint8_t poem_key) {
  constexpr int size = static_cast<int>(N);
  field.count = 0;
  field.column = kFirstColumn;
  for (;;) {
    ConsoleGoto(field.column, row);
    const std::uint8_t code = ConsoleWaitKey();
    if (code == 0) {
      const std::uint8_t scan = ConsoleWaitKey();
      if (scan == poem_key) {
        PoemWindow();
      } else if (scan == kSecretKey) {
        SecretWindow();
      }
    } else if (code == kKeyEnter) {
      return;
    } else if (code == kKeyBackspace) {
      if (field.count == 0) continue;
      // On a full field the cursor stands on the closing bracket, which must stay.
      if (field.count < size) WriteAtCursor(' ');
      --field.column;
      field.positions[static_cast<std::size_t>(field.count - 1)] = kEmptyMark;
      --field.count;
      ConsoleGoto(field.column, row);
      WriteAtCursor(' ');
    } else if (field.count < size) {
      WriteAtCursor(static_cast<char>(code));
      ++field.column;
      field.positions[static_cast<std::size_t>(field.count)] = static_cast<char>(code);
      ++field.count;
    }
  }
}

// Appends the field's characters to `entry`; false when one of them is a blank.
template <std::size_t N>
bool AppendField(const Field<N>& field, std::string& entry) {
  bool valid = true;
  for (char ch : field.positions) {
    if (ch == ' ') valid = false;
    if (ch != kEmptyMark) entry += ch;
  }
  return valid;
}

}  // namespace

void FileNameForm(std::string& selected_file) {
  CursorOn();
  bool valid = false;
  while (!valid) {
    selected_file.clear();
    OpenWindow(kFormWindow);
    WriteAt(1, 2, "File Name: [        ]");
    WriteAt(2, 2, "Extension: [   ]");
    ConsoleForeground(7);
    Field<8> name;
    Field<3> extension;
    name.positions.fill(kEmptyMark);
    extension.positions.fill(kEmptyMark);
    EditField(name, 1, kScanAltP);
    EditField(extension, 2, kScanAltR);

    valid = AppendField(name, selected_file);
    selected_file += '.';
    valid = AppendField(extension, selected_file) && valid;
    if (name.positions[0] == kEmptyMark) valid = false;
    CloseWindow();
  }
  CursorOff();
}

}  // namespace quorrand
