/*
 * Reads the process's surroundings into one TerminalFacts: TERM and its terminfo entry first,
 * since without them the gathering fails, then the other environment variables and the locale. The
 * codeset found for the locale decides both the encoding and the table of characters for bytes 128
 * to 255. The terminal's replies are left at their defaults here, and the lookups by mode and by
 * capability turn a missing entry into kUnanswered or an empty string.
 */
#include "platform/terminal/knowing/terminal_facts.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>

#include "platform/terminal/knowing/terminfo_entry.h"

namespace quorrand {
namespace {

// Unset and empty look alike here; where the difference matters, EnvSet tells them apart.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool EnvSet(const char* name) {
  return std::getenv(name) != nullptr;
}

// The codeset of the user's locale, leaving the program's own locale as it was; empty for
// ASCII. A locale that is named but not installed still says what the terminal speaks.
std::string LocaleCodeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale call may overwrite the string that `current` points to.
  const std::string saved = current != nullptr ? current : "C";
  // A setlocale that fails changes nothing, so only the success path has a locale to restore.
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
  }
  // In the order the C library consults them: the first that is not empty decides, even when it
  // names no codeset.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string locale = Env(name);
    if (locale.empty()) continue;
    // language_TERRITORY.codeset@modifier
    const std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return "";
    // "de_DE.ISO-8859-15@euro" has its dot at 5 and '@' at 17, so 11 characters are taken:
    // "ISO-8859-15". Without '@' the count is huge and substr stops at the end.
    return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  }
  return "";
}

// True for the names of ASCII itself ("ANSI_X3.4-1968" is the C locale's).
bool IsAsciiCodeset(std::string_view codeset) {
  const std::string name = NormalizedCodeset(codeset);
  return name.empty() || name == "ANSIX341968" || name == "ASCII" || name == "USASCII" ||
         name == "646" || name == "ISO646US";
}

}  // namespace

std::vector<char32_t> UpperHalfOfCodeset(std::string_view codeset) {
  if (IsAsciiCodeset(codeset) || EncodingOfCodeset(codeset) == GlyphEncoding::kUtf8) return {};
  const std::string name(codeset);
  // Naming the byte order keeps a byte-order mark out of the output and lets the bytes be put
  // together the same way on every machine.
  iconv_t converter = iconv_open("UTF-32LE", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  std::vector<char32_t> upper_half(128, 0);
  for (std::size_t i = 0; i < upper_half.size(); ++i) {
    char byte = static_cast<char>(0x80 + i);
    unsigned char utf32[8] = {};
    char* in = &byte;
    std::size_t in_left = 1;
    char* out = reinterpret_cast<char*>(utf32);
    std::size_t out_left = sizeof utf32;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // no state left from the last byte
    // A byte that is no character, or only the start of one, stays 0.
    if (iconv(converter, &in, &in_left, &out, &out_left) == 0 && out_left == 4) {
      // In ISO-8859-15 byte 0xA4 (entry 36) gives AC 20 00 00, so U+20AC. The cast keeps the shift
      // by 24 out of a signed int's sign bit.
      upper_half[i] = static_cast<char32_t>(utf32[0] | utf32[1] << 8 | utf32[2] << 16 |
                                            static_cast<unsigned>(utf32[3]) << 24);
    }
  }
  iconv_close(converter);
  return upper_half;
}

ModeReport TerminalReplies::Mode(int mode) const {
  const auto it = modes.find(mode);
  return it != modes.end() ? it->second : ModeReport::kUnanswered;
}

std::string TerminalFacts::String(Capability capability) const {
  const auto it = strings.find(std::string(CapabilityName(capability)));
  return it != strings.end() ? it->second : std::string();
}

bool GatherTerminalFacts(int fd, const std::vector<std::string_view>& kind_variables,
                         TerminalFacts& facts, std::string& error) {
  // This clears the replies too, so they must be filled in after this call.
  facts = TerminalFacts();
  facts.term = Env("TERM");
  if (facts.term.empty()) {
    error = "quorrand: TERM is not set, so the kind of terminal is not known";
    return false;
  }
  TerminfoEntry info;
  if (!info.Load(facts.term, fd, error)) return false;
  const auto number = [&info](Capability capability) {
    return info.Number(std::string(CapabilityName(capability)).c_str());
  };
  facts.colours = number(Capability::kColours);
  facts.columns = number(Capability::kColumns);
  facts.lines = number(Capability::kLines);
  facts.background_erase = info.Flag("bce");
  const auto gather = [&](const std::string& name) {
    std::string value = info.String(name.c_str());
    // Empty values are not stored, so a name in the map always has a sequence.
    if (!value.empty()) facts.strings.emplace(name, std::move(value));
  };
  // The standard strings all, without naming them; of the extensions, those the program reads.
  for (const char* name : TerminfoEntry::StandardStringNames()) gather(name);
  for (const CapabilityRow& row : kCapabilities) {
    if (row.type == CapabilityType::kExtension) gather(std::string(row.name));
  }

  facts.colorterm = Env("COLORTERM");
  facts.no_color = *Env("NO_COLOR") != '\0';
  for (std::string_view name : kind_variables) {
    const std::string variable(name);
    // A variable set to nothing is still kept, as its presence alone can name a kind.
    if (EnvSet(variable.c_str())) facts.environment.emplace(variable, Env(variable.c_str()));
  }
  facts.remote = EnvSet("SSH_CONNECTION") || EnvSet("SSH_TTY");
  const std::string codeset = LocaleCodeset();
  facts.encoding = EncodingOfCodeset(codeset);
  facts.upper_half = UpperHalfOfCodeset(codeset);
  return true;
}

}  // namespace quorrand
