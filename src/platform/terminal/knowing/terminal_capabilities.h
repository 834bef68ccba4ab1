// The terminfo capabilities the program reads, each named once: an enum to read them by and a
// table, in the enum's order, of their terminfo names and what they are for. The facts gather
// every standard string capability and those of this table that are extensions
// (terminal_facts.h); the plan reads them by their enum (TerminalFacts::String).
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace quorrand {

enum class Capability {
  // --- Numbers.
  kColours,  // colors
  kColumns,  // cols
  kLines,    // lines
  // --- Strings for the screen.
  kCursorAddress,    // cup
  kClearScreen,      // clear
  kEnterCaMode,      // smcup: the alternate screen
  kExitCaMode,       // rmcup
  kEnableAcs,        // enacs: the line-drawing set made available
  kAcsChars,         // acsc: the line-drawing map
  kEnterAltCharset,  // smacs
  kExitAltCharset,   // rmacs
  kKeypadXmit,       // smkx: the keypad in application mode
  kKeypadLocal,      // rmkx
  kExitAmMode,       // rmam: no automatic margins
  kEnterAmMode,      // smam
  kCursorInvisible,  // civis
  kCursorNormal,     // cnorm
  kRepeatChar,       // rep
  kBell,             // bel
  // --- Extensions some entries carry.
  kSetCursorStyle,     // Ss (DECSCUSR)
  kResetCursorStyle,   // Se: back to the terminal's own
  kSetCursorColour,    // Cs
  kResetCursorColour,  // Cr: back to the terminal's own
  // --- Strings the keys send.
  kKeyUp,        // kcuu1
  kKeyDown,      // kcud1
  kKeyLeft,      // kcub1
  kKeyRight,     // kcuf1
  kKeyHome,      // khome
  kKeyEnd,       // kend
  kKeyInsert,    // kich1
  kKeyDelete,    // kdch1
  kKeyPageUp,    // kpp
  kKeyPageDown,  // knp
  kKeyBackTab,   // kcbt
  kKeyF1,        // kf1 .. kf12, in order
  kKeyF2,
  kKeyF3,
  kKeyF4,
  kKeyF5,
  kKeyF6,
  kKeyF7,
  kKeyF8,
  kKeyF9,
  kKeyF10,
  kKeyF11,
  kKeyF12,
};

// What a capability is.
enum class CapabilityType {
  kNumber,
  kString,     // one of terminfo's standard strings
  kExtension,  // a string outside terminfo's standard set, read by its name
  kKey,        // a standard string that a key sends
};

struct CapabilityRow {
  Capability capability;
  std::string_view name;  // terminfo's
  CapabilityType type;
};

inline constexpr CapabilityRow kCapabilities[] = {
    {Capability::kColours, "colors", CapabilityType::kNumber},
    {Capability::kColumns, "cols", CapabilityType::kNumber},
    {Capability::kLines, "lines", CapabilityType::kNumber},
    {Capability::kCursorAddress, "cup", CapabilityType::kString},
    {Capability::kClearScreen, "clear", CapabilityType::kString},
    {Capability::kEnterCaMode, "smcup", CapabilityType::kString},
    {Capability::kExitCaMode, "rmcup", CapabilityType::kString},
    {Capability::kEnableAcs, "enacs", CapabilityType::kString},
    {Capability::kAcsChars, "acsc", CapabilityType::kString},
    {Capability::kEnterAltCharset, "smacs", CapabilityType::kString},
    {Capability::kExitAltCharset, "rmacs", CapabilityType::kString},
    {Capability::kKeypadXmit, "smkx", CapabilityType::kString},
    {Capability::kKeypadLocal, "rmkx", CapabilityType::kString},
    {Capability::kExitAmMode, "rmam", CapabilityType::kString},
    {Capability::kEnterAmMode, "smam", CapabilityType::kString},
    {Capability::kCursorInvisible, "civis", CapabilityType::kString},
    {Capability::kCursorNormal, "cnorm", CapabilityType::kString},
    {Capability::kRepeatChar, "rep", CapabilityType::kString},
    {Capability::kBell, "bel", CapabilityType::kString},
    {Capability::kSetCursorStyle, "Ss", CapabilityType::kExtension},
    {Capability::kResetCursorStyle, "Se", CapabilityType::kExtension},
    {Capability::kSetCursorColour, "Cs", CapabilityType::kExtension},
    {Capability::kResetCursorColour, "Cr", CapabilityType::kExtension},
    {Capability::kKeyUp, "kcuu1", CapabilityType::kKey},
    {Capability::kKeyDown, "kcud1", CapabilityType::kKey},
    {Capability::kKeyLeft, "kcub1", CapabilityType::kKey},
    {Capability::kKeyRight, "kcuf1", CapabilityType::kKey},
    {Capability::kKeyHome, "khome", CapabilityType::kKey},
    {Capability::kKeyEnd, "kend", CapabilityType::kKey},
    {Capability::kKeyInsert, "kich1", CapabilityType::kKey},
    {Capability::kKeyDelete, "kdch1", CapabilityType::kKey},
    {Capability::kKeyPageUp, "kpp", CapabilityType::kKey},
    {Capability::kKeyPageDown, "knp", CapabilityType::kKey},
    {Capability::kKeyBackTab, "kcbt", CapabilityType::kKey},
    {Capability::kKeyF1, "kf1", CapabilityType::kKey},
    {Capability::kKeyF2, "kf2", CapabilityType::kKey},
    {Capability::kKeyF3, "kf3", CapabilityType::kKey},
    {Capability::kKeyF4, "kf4", CapabilityType::kKey},
    {Capability::kKeyF5, "kf5", CapabilityType::kKey},
    {Capability::kKeyF6, "kf6", CapabilityType::kKey},
    {Capability::kKeyF7, "kf7", CapabilityType::kKey},
    {Capability::kKeyF8, "kf8", CapabilityType::kKey},
    {Capability::kKeyF9, "kf9", CapabilityType::kKey},
    {Capability::kKeyF10, "kf10", CapabilityType::kKey},
    {Capability::kKeyF11, "kf11", CapabilityType::kKey},
    {Capability::kKeyF12, "kf12", CapabilityType::kKey},
};

// The table holds every capability once, in the enum's order.
inline constexpr bool CapabilitiesInOrder() {
  for (std::size_t i = 0; i < std::size(kCapabilities); ++i) {
    if (static_cast<std::size_t>(kCapabilities[i].capability) != i) return false;
  }
  return static_cast<std::size_t>(Capability::kKeyF12) + 1 == std::size(kCapabilities);
}
static_assert(CapabilitiesInOrder(), "kCapabilities must follow the order of Capability");

// Capability `capability`'s row.
inline constexpr const CapabilityRow& CapabilityOf(Capability capability) {
  return kCapabilities[static_cast<std::size_t>(capability)];
}

// Its terminfo name ("smcup").
inline constexpr std::string_view CapabilityName(Capability capability) {
  return CapabilityOf(capability).name;
}

}  // namespace quorrand
