// How fast the program's hot paths run: decoding what the terminal sends, building frames for
// it, and the whole program getting through a flood of keys.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/quorrand_main.h"
#include "platform/headless/headless_devices.h"
#include "platform/terminal/input/key_decoder.h"
#include "platform/terminal/drawing/terminal_renderer.h"

namespace quorrand {
namespace {

void DecodeKeys(benchmark::State& state) {
  std::string bytes;
  while (bytes.size() < 64 * 1024) bytes += "readme\x1b[A\x1b[B\x1bp\xc3\xa9\x1bOP\r\x7f";
  std::vector<KeyStroke> keys;
  for (auto _ : state) {
    KeyDecoder decoder;
    keys.clear();
    for (char byte : bytes) decoder.Add(static_cast<std::uint8_t>(byte), keys);
    decoder.Timeout(keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DecodeKeys);

TerminalProfile Profile(ColourDepth depth) {
  TerminalProfile profile;
  profile.depth = depth;
  profile.cursor_shapes = true;
  profile.glyphs = MakeGlyphSet(GlyphEncoding::kUtf8, "");
  return profile;
}

// A busy screen: every cell a different character and colour from its neighbours.
Frame BusyFrame() {
  Frame frame;
  for (int i = 0; i < kScreenCells; ++i) {
    frame.cells[static_cast<std::size_t>(i)] =
        Cell{static_cast<std::uint8_t>(0xB0 + i % 40), static_cast<ScreenAttr>(i * 7)};
  }
  return frame;
}

void RenderWholeFrame(benchmark::State& state) {
  const TerminalProfile profile = Profile(static_cast<ColourDepth>(state.range(0)));
  const Frame frame = BusyFrame();
  std::size_t bytes = 0;
  for (auto _ : state) {
    TerminalScreen screen;  // unknown: everything is drawn
    const std::string out = RenderFrame(screen, frame, profile);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(RenderWholeFrame)
    ->Arg(static_cast<int>(ColourDepth::kTrueColour))
    ->Arg(static_cast<int>(ColourDepth::kPalette256));

void RenderOneChangedCell(benchmark::State& state) {
  const TerminalProfile profile = Profile(ColourDepth::kTrueColour);
  Frame frame = BusyFrame();
  TerminalScreen screen;
  RenderFrame(screen, frame, profile);
  for (auto _ : state) {
    frame.cells[1000].attr = static_cast<ScreenAttr>(frame.cells[1000].attr ^ 0x70);
    const std::string out = RenderFrame(screen, frame, profile);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(RenderOneChangedCell);

// The whole program, headless: past the about pages, then a flood of keys in the menu that
// choose nothing, then Esc.
void ProgramThroughAFloodOfKeys(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  for (auto _ : state) {
    HeadlessDevices devices;
    devices.Type("  ");
    devices.Type(std::string(static_cast<std::size_t>(keys), 'x'));
    devices.Key(27);
    benchmark::DoNotOptimize(QuorrandMain(devices));
  }
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(ProgramThroughAFloodOfKeys)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorrand
