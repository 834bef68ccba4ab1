// Feeds arbitrary terminal bytes, with time-outs at arbitrary points, to the key decoder and
// checks that it stays within its bounds: it never holds more than kMaxPending bytes, a
// time-out always decides everything pending, and no keystroke comes out as an extended key
// without a scan code, in UTF-8 and in an 8-bit locale. The same bytes read as a text (the
// program's path) give one character or "?" per character, none of them a control code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/terminal/input/key_decoder.h"

namespace {

using quorrand::KeyDecoder;
using quorrand::KeyStroke;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckKeys(const std::vector<KeyStroke>& keys) {
  for (const KeyStroke& key : keys) Check(key.ch != 0 || key.scan != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the set-up; each later byte below 0x10 in the control stream means
  // a time-out, others are followed by the byte to add.
  const std::uint8_t setup = data[0];
  KeyDecoder decoder;
  if (setup & 1) {
    decoder.AddSequence("\x1bOw", KeyStroke{0, quorrand::kScanEnd});
    decoder.AddSequence("\x1b[Ax", KeyStroke{0, quorrand::kScanF12});
    decoder.AddSequence("\x1b[1;5", KeyStroke{'x', 0});
    decoder.AddSequence(std::string("\x1b") + std::string(KeyDecoder::kMaxPending - 1, '['),
                        KeyStroke{0, quorrand::kScanF1});
  }
  // An 8-bit locale whose upper half has characters of the code page, and some it lacks: the
  // same for every input, so made once.
  static const quorrand::InputEncoding eight_bit = [] {
    std::vector<char32_t> upper_half;
    for (char32_t c = 0x80; c <= 0xFF; ++c) upper_half.push_back((c & 1) != 0 ? c ^ 0x400 : c);
    return quorrand::MakeInputEncoding(upper_half);
  }();
  if (setup & 4) decoder.SetInputEncoding(eight_bit);
  const std::string text =
      quorrand::ToCp437Text(std::string_view(reinterpret_cast<const char*>(data), size),
                            (setup & 4) ? eight_bit : quorrand::InputEncoding{});
  Check(text.size() <= size);
  for (char c : text) Check(static_cast<std::uint8_t>(c) >= 0x20 && c != 0x7F);

  const bool raw = (setup & 2) != 0;  // every byte is added, with no time-outs but the last
  std::vector<KeyStroke> keys;
  std::size_t i = 1;
  while (i < size) {
    keys.clear();
    if (!raw && data[i] < 0x10) {
      ++i;
      decoder.Timeout(keys);
      Check(!decoder.Pending());
      Check(decoder.PendingBytes() == 0);
    } else {
      if (!raw) ++i;
      if (i >= size) break;
      decoder.Add(data[i++], keys);
      // One byte can release at most the keys of the bytes held before it.
      Check(keys.size() <= KeyDecoder::kMaxPending + 2);
    }
    CheckKeys(keys);
    Check(decoder.PendingBytes() <= KeyDecoder::kMaxPending);
  }
  keys.clear();
  decoder.Timeout(keys);
  CheckKeys(keys);
  Check(!decoder.Pending());
  return 0;
}
