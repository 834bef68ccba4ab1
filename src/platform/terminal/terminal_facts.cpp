#include "platform/terminal/terminal_facts.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>

#include "platform/terminal/terminfo_entry.h"

namespace quorrand {
namespace {

// Capabilities outside terminfo's standard set (extensions some entries carry) that the
// program reads; the standard ones are all gathered without naming them.
constexpr const char* kExtendedStrings[] = {
    "Ss",  // set the cursor style (DECSCUSR)
    "Se",  // reset it to the terminal's own
};

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool EnvSet(const char* name) {
  return std::getenv(name) != nullptr;
}

// The character encoding of the user's locale, leaving the program's own locale as it was.
// A locale that is named but not installed still says what the terminal speaks.
GlyphEncoding LocaleEncoding() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const GlyphEncoding encoding = EncodingOfCodeset(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, saved.c_str());
    return encoding;
  }
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string locale = Env(name);
    if (locale.empty()) continue;
    // language_TERRITORY.codeset@modifier
    const std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return GlyphEncoding::kAscii;
    return EncodingOfCodeset(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
  }
  return GlyphEncoding::kAscii;
}

}  // namespace

std::string TerminalFacts::String(const std::string& name) const {
  const auto it = strings.find(name);
  return it != strings.end() ? it->second : std::string();
}

bool GatherTerminalFacts(int fd, TerminalFacts& facts, std::string& error) {
  facts = TerminalFacts();
  facts.term = Env("TERM");
  if (facts.term.empty()) {
    error = "quorrand: TERM is not set, so the kind of terminal is not known";
    return false;
  }
  TerminfoEntry info;
  if (!info.Load(facts.term, fd, error)) return false;
  facts.colours = info.Number("colors");
  facts.columns = info.Number("cols");
  facts.lines = info.Number("lines");
  auto gather = [&](const char* name) {
    std::string value = info.String(name);
    if (!value.empty()) facts.strings.emplace(name, std::move(value));
  };
  for (const char* name : TerminfoEntry::StandardStringNames()) gather(name);
  for (const char* name : kExtendedStrings) gather(name);

  facts.colorterm = Env("COLORTERM");
  facts.no_color = *Env("NO_COLOR") != '\0';
  facts.kitty = EnvSet("KITTY_WINDOW_ID");
  facts.vte = EnvSet("VTE_VERSION");
  facts.konsole = EnvSet("KONSOLE_VERSION");
  facts.xterm = EnvSet("XTERM_VERSION");
  facts.multiplexer = EnvSet("TMUX") || EnvSet("STY");
  facts.remote = EnvSet("SSH_CONNECTION") || EnvSet("SSH_TTY");
  facts.encoding = LocaleEncoding();
  return true;
}

}  // namespace quorrand
