#include "platform/current_devices.h"

#include "platform/exits.h"

namespace quorrand {

namespace {

constinit Devices* g_devices = nullptr;

}  // namespace

Devices& CurrentDevices() { return *g_devices; }

void CheckOperatorBreak() {
  if (g_devices != nullptr && g_devices->TakeBreak()) OperatorBreak();
}

CurrentDevicesScope::CurrentDevicesScope(Devices& devices) { g_devices = &devices; }

CurrentDevicesScope::~CurrentDevicesScope() { g_devices = nullptr; }

}  // namespace quorrand
