#include "app/application_state.h"

namespace quorrand {

std::uint32_t StartStamp = 0;
std::string SelectedFile;
bool QuitFlag = false;
MenuBar MainMenu;

void ResetApplicationState() {
  StartStamp = 0;
  SelectedFile.clear();
  QuitFlag = false;
  MainMenu = MenuBar{};
}

}  // namespace quorrand
