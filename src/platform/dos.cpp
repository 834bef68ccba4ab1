#include "platform/dos.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "platform/current_devices.h"
#include "platform/exits.h"
#include "platform/never_destroyed.h"

namespace quorrand {
namespace {

// The heap: blocks handed out, by address, with their sizes.
struct HeapState {
  std::map<std::uint8_t*, std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> blocks;
  std::size_t capacity = 0;  // bytes the heap can hand out in all
  std::size_t in_use = 0;    // bytes handed out now
};

// Never destroyed, like the rest of the platform's state: a block may be given back by the
// destructor of a global after this module's globals have gone.
NeverDestroyed<HeapState> g_heap_storage;
constinit HeapState& g_heap = g_heap_storage.value;

// 28 years of the calendar between its skipped leap days: 1,461 weeks, so that a date moved by
// whole cycles keeps its weekday.
constexpr std::chrono::days kCycle{10227};

// The days every reading of this run is moved by: decided at the run's first reading, so that
// readings on either side of a year the cycles change at still follow each other.
std::optional<std::chrono::days> g_clock_shift;

// The days that move `date` into the years a DOS date holds, by whole cycles: none for a date
// already there.
std::chrono::days ShiftInto(std::chrono::sys_days date) {
  using namespace std::chrono;
  const sys_days first = year{kDosFirstYear} / January / 1;
  const sys_days last = year{kDosLastYear} / December / 31;
  if (date < first) return (first - date + kCycle - days{1}) / kCycle * kCycle;
  if (date > last) return -((date - last + kCycle - days{1}) / kCycle * kCycle);
  return days{0};
}

ClockReading DosClockNow() {
  using namespace std::chrono;
  ClockReading now = CurrentDevices().Now();
  // A host date outside what a DOS date can hold (an unset board clock reads 1970) is moved by
  // whole cycles into the range: 1 January 1970 reads as 1 January 1998. The shift is the
  // first reading's for the whole run: day after day still follow each other, so a duration
  // measured across midnight stays right (a run into 1980 from 1979 goes on in 2008, one from
  // 2107 into 2108 reads 2108), and the weekday stays the host's. (No clock reads a year beyond
  // the calendar's 32767.)
  const sys_days date = year{std::clamp(now.year, -32767, 32767)} /
                        month{static_cast<unsigned>(now.month)} /
                        day{static_cast<unsigned>(now.day)};
  if (!g_clock_shift) g_clock_shift = ShiftInto(date);
  if (*g_clock_shift == days{0}) return now;
  const year_month_day moved{date + *g_clock_shift};
  now.year = static_cast<int>(moved.year());
  now.month = static_cast<int>(static_cast<unsigned>(moved.month()));
  now.day = static_cast<int>(static_cast<unsigned>(moved.day()));
  return now;
}

}  // namespace

void ReadDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day,
              std::uint16_t& day_of_week) {
  const ClockReading now = DosClockNow();
  year = static_cast<std::uint16_t>(now.year);
  month = static_cast<std::uint16_t>(now.month);
  day = static_cast<std::uint16_t>(now.day);
  day_of_week = static_cast<std::uint16_t>(now.day_of_week);
}

void ReadTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
              std::uint16_t& hundredths) {
  const ClockReading now = DosClockNow();
  hour = static_cast<std::uint16_t>(now.hour);
  minute = static_cast<std::uint16_t>(now.minute);
  second = static_cast<std::uint16_t>(now.second);
  hundredths = static_cast<std::uint16_t>(now.hundredths);
}

std::uint32_t PackDateTime(const StampFields& f) {
  const std::uint32_t date = ((static_cast<std::uint32_t>(f.year - kDosFirstYear) & 0x7F) << 9) |
                             ((f.month & 0x0Fu) << 5) | (f.day & 0x1Fu);
  const std::uint32_t time =
      ((f.hour & 0x1Fu) << 11) | ((f.minute & 0x3Fu) << 5) | ((f.second / 2u) & 0x1Fu);
  return (date << 16) | time;
}

StampFields UnpackDateTime(std::uint32_t packed) {
  const std::uint32_t date = packed >> 16;
  const std::uint32_t time = packed & 0xFFFF;
  StampFields f;
  f.year = static_cast<std::uint16_t>(kDosFirstYear + (date >> 9));
  f.month = static_cast<std::uint16_t>((date >> 5) & 0x0F);
  f.day = static_cast<std::uint16_t>(date & 0x1F);
  f.hour = static_cast<std::uint16_t>(time >> 11);
  f.minute = static_cast<std::uint16_t>((time >> 5) & 0x3F);
  f.second = static_cast<std::uint16_t>((time & 0x1F) * 2);
  return f;
}

std::uint16_t SystemVersion() {
  // The version of the system underneath: the kernel's major and minor release numbers.
  utsname name{};
  unsigned major = 0, minor = 0;
  if (uname(&name) == 0) {
    char* end = nullptr;
    major = static_cast<unsigned>(std::strtoul(name.release, &end, 10));
    if (end != nullptr && *end == '.') minor = static_cast<unsigned>(std::strtoul(end + 1, nullptr, 10));
  }
  return static_cast<std::uint16_t>(((minor & 0xFF) << 8) | (major & 0xFF));
}

std::uint8_t* HeapAlloc(std::size_t size) {
  if (size > g_heap.capacity - g_heap.in_use) {
    RunErrorAt(203, QUORRAND_CALLER_ADDRESS());
  }
  std::unique_ptr<std::uint8_t[]> storage;
  std::uint8_t* block = nullptr;
  try {
    storage = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    block = storage.get();
    g_heap.blocks.emplace(block, std::make_pair(std::move(storage), size));
  } catch (const std::bad_alloc&) {
    // The process has less memory than the heap's capacity promised.
    RunErrorAt(203, QUORRAND_CALLER_ADDRESS());
  }
  g_heap.in_use += size;
  return block;
}

void HeapFree(std::uint8_t* block, std::size_t size) {
  auto found = g_heap.blocks.find(block);
  if (found == g_heap.blocks.end() || found->second.second != size) {
    RunErrorAt(204, QUORRAND_CALLER_ADDRESS());
  }
  g_heap.in_use -= size;
  g_heap.blocks.erase(found);
}

void ResetDosClock() { g_clock_shift.reset(); }

void ResetHeap(std::size_t capacity) {
  g_heap.blocks.clear();
  g_heap.capacity = capacity;
  g_heap.in_use = 0;
}

std::size_t HeapInUse() { return g_heap.in_use; }

std::string ProgramPath() { return CurrentDevices().ProgramPath(); }

}  // namespace quorrand
