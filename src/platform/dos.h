// The DOS services the program uses: clock, packed date and time, version, heap blocks and the
// program's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorrand {

// The years a DOS date can hold.
inline constexpr int kDosFirstYear = 1980;
inline constexpr int kDosLastYear = 2107;

// out: year, month, day and day of the week (0 = Sunday) of the DOS clock. A host date before
// kDosFirstYear or after kDosLastYear is moved into the range by whole 28-year cycles of
// 10,227 days, which keep the weekday and the count of days (1970 reads as 1998). The shift is
// decided at the run's first reading and kept for the run: a run that crosses out of the range
// reads on past its edge (2107 goes on into 2108), and one that started outside it keeps
// counting across the year where the cycles would change.
void ReadDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day,
              std::uint16_t& day_of_week);
// out: hour, minute, second and hundredths of the DOS clock.
void ReadTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
              std::uint16_t& hundredths);

// Forgets the shift of the clock, as at program load: the next reading decides it anew.
void ResetDosClock();

// The six-field date and time record (year in full, e.g. 1991).
struct StampFields {
  std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  friend bool operator==(const StampFields&, const StampFields&) = default;
};

// Packs `fields` into the DOS 32-bit date and time format (date in the high word, time in the
// low word, seconds halved) and back.
std::uint32_t PackDateTime(const StampFields& fields);
StampFields UnpackDateTime(std::uint32_t packed);

// The DOS version: major in the low byte, minor in the high byte.
std::uint16_t SystemVersion();

// Returns a block of `size` bytes from the heap; exhaustion ends the program with run-time
// error 203. The block stays owned by the heap until HeapFree.
std::uint8_t* HeapAlloc(std::size_t size);
// Gives back a block from HeapAlloc; an unknown block or a wrong size ends the program with
// run-time error 204.
void HeapFree(std::uint8_t* block, std::size_t size);
// Gives back every block and makes `capacity` bytes the heap's all, as at program load.
void ResetHeap(std::size_t capacity);
// Bytes now handed out.
std::size_t HeapInUse();

// The full path of the running program.
std::string ProgramPath();

}  // namespace quorrand
