#include "platform/headless/headless_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/cp437.h"

namespace quorrand {

HeadlessDevices::HeadlessDevices() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorrand-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  directory_ = pattern;
  directory_fd_ = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0) throw std::system_error(errno, std::generic_category(), "open");
  // A weekday in 1991, a little before noon.
  clock = ClockReading{1991, 3, 7, 4, 11, 30, 0, 0};
}

HeadlessDevices::~HeadlessDevices() {
  if (directory_fd_ >= 0) close(directory_fd_);
  std::error_code ignored;
  std::filesystem::permissions(directory_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(directory_, ignored);
}

void HeadlessDevices::Add(Step step) {
  script_.push_back(step);
  ++steps_scripted_;
}

void HeadlessDevices::Type(std::string_view characters) {
  for (char c : characters) Key(static_cast<std::uint8_t>(c));
}

void HeadlessDevices::Key(std::uint8_t ch) {
  Add(Step{Step::Kind::Key, KeyStroke{ch, 0}, false});
}

void HeadlessDevices::Extended(std::uint8_t scan) {
  Add(Step{Step::Kind::Key, KeyStroke{0, scan}, false});
}

void HeadlessDevices::TypeAhead(std::string_view characters) {
  for (char c : characters) {
    Add(Step{Step::Kind::Key, KeyStroke{static_cast<std::uint8_t>(c), 0}, true});
  }
}

void HeadlessDevices::ExtendedAhead(std::uint8_t scan) {
  Add(Step{Step::Kind::Key, KeyStroke{0, scan}, true});
}

void HeadlessDevices::BreakKey() {
  Add(Step{Step::Kind::Break, {}, false});
}

void HeadlessDevices::LeaveKey() {
  Add(Step{Step::Kind::Leave, {}, false});
}

std::string HeadlessDevices::Row(int row) const {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  for (int c = 0; c < kScreenCols; ++c) {
    AppendUtf8(text, Cp437ToUnicode(
                         shown_.cells[static_cast<std::size_t>((row - 1) * kScreenCols + c)].ch));
  }
  return text;
}

std::string HeadlessDevices::ScreenText() const {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string line = Row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    text += '\n';
  }
  return text;
}

ScreenAttr HeadlessDevices::AttrAt(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenCols) return 0;
  return shown_.cells[static_cast<std::size_t>((row - 1) * kScreenCols + column - 1)].attr;
}

void HeadlessDevices::Advance(std::chrono::milliseconds length) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{clock.year}, month{static_cast<unsigned>(clock.month)},
                                      std::chrono::day{static_cast<unsigned>(clock.day)}};
  milliseconds now = duration_cast<milliseconds>(day.time_since_epoch()) + hours{clock.hour} +
                     minutes{clock.minute} + seconds{clock.second} +
                     milliseconds{clock.hundredths * 10} + length;
  const sys_days new_day = floor<days>(sys_time<milliseconds>{now});
  const year_month_day ymd{new_day};
  milliseconds rest = now - duration_cast<milliseconds>(new_day.time_since_epoch());
  clock.year = static_cast<int>(ymd.year());
  clock.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  clock.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  clock.day_of_week = static_cast<int>(weekday{new_day}.c_encoding());
  clock.hour = static_cast<int>(duration_cast<hours>(rest).count());
  rest -= hours{clock.hour};
  clock.minute = static_cast<int>(duration_cast<minutes>(rest).count());
  rest -= minutes{clock.minute};
  clock.second = static_cast<int>(duration_cast<seconds>(rest).count());
  rest -= seconds{clock.second};
  clock.hundredths = static_cast<int>(rest.count() / 10);
}

void HeadlessDevices::Present(const VideoState& video) {
  shown_ = video;
  ++presents;
}

bool HeadlessDevices::ScriptRanOut(KeyStroke&) {
  break_pending_ = true;
  return false;
}

WaitEnd HeadlessDevices::WaitKey(KeyStroke& key) {
  KeyWait();
  if (break_pending_) return WaitEnd::kBreak;
  if (script_.empty()) return ScriptRanOut(key) ? WaitEnd::kDone : WaitEnd::kBreak;
  const Step step = script_.front();
  script_.pop_front();
  switch (step.kind) {
    case Step::Kind::Break:
      break_pending_ = true;  // seen by the console's next check as a break from outside
      return WaitEnd::kBreak;
    case Step::Kind::Leave:
      return WaitEnd::kLeave;
    case Step::Kind::Key:
      break;
  }
  key = step.key;
  return WaitEnd::kDone;
}

bool HeadlessDevices::PollKey(KeyStroke& key) {
  if (script_.empty() || script_.front().kind != Step::Kind::Key || !script_.front().ahead) {
    return false;
  }
  key = script_.front().key;
  script_.pop_front();
  return true;
}

bool HeadlessDevices::TakeBreak() {
  const bool pending = break_pending_;
  break_pending_ = false;
  return pending;
}

WaitEnd HeadlessDevices::Sleep(std::chrono::microseconds length) {
  events.push_back(Event{Event::Kind::Pause, static_cast<long>(length.count())});
  microseconds_carry_ += static_cast<long>(length.count());
  Advance(std::chrono::milliseconds(microseconds_carry_ / 1000));
  microseconds_carry_ %= 1000;
  // A break requested meanwhile is seen by the console's next check.
  return WaitEnd::kDone;
}

void HeadlessDevices::Tone(unsigned hertz) {
  events.push_back(Event{Event::Kind::Tone, static_cast<long>(hertz)});
}

}  // namespace quorrand
