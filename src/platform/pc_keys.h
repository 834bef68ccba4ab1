// The PC keyboard's vocabulary, in one place: the character codes of the control keys the
// program reads, and the scan codes that extended keys carry (a keystroke with character 0).
// The key decoder and the terminal devices produce them, the menu bar and the file-name form
// read them, and tests script them.
#pragma once

#include <cstdint>

namespace quorrand {

// --- Ordinary keys: the character a control key gives.
inline constexpr std::uint8_t kKeyCtrlC = 3;  // an operator break while the break check is on
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;

// --- Extended keys: the scan code that follows the character 0.
inline constexpr std::uint8_t kScanShiftTab = 15;

// Alt with a letter gives the scan code of the letter's key.
inline constexpr std::uint8_t kScanAltQ = 16;
inline constexpr std::uint8_t kScanAltW = 17;
inline constexpr std::uint8_t kScanAltE = 18;
inline constexpr std::uint8_t kScanAltR = 19;
inline constexpr std::uint8_t kScanAltT = 20;
inline constexpr std::uint8_t kScanAltY = 21;
inline constexpr std::uint8_t kScanAltU = 22;
inline constexpr std::uint8_t kScanAltI = 23;
inline constexpr std::uint8_t kScanAltO = 24;
inline constexpr std::uint8_t kScanAltP = 25;
inline constexpr std::uint8_t kScanAltA = 30;
inline constexpr std::uint8_t kScanAltS = 31;
inline constexpr std::uint8_t kScanAltD = 32;
inline constexpr std::uint8_t kScanAltF = 33;
inline constexpr std::uint8_t kScanAltG = 34;
inline constexpr std::uint8_t kScanAltH = 35;
inline constexpr std::uint8_t kScanAltJ = 36;
inline constexpr std::uint8_t kScanAltK = 37;
inline constexpr std::uint8_t kScanAltL = 38;
inline constexpr std::uint8_t kScanAltZ = 44;
inline constexpr std::uint8_t kScanAltX = 45;
inline constexpr std::uint8_t kScanAltC = 46;
inline constexpr std::uint8_t kScanAltV = 47;
inline constexpr std::uint8_t kScanAltB = 48;
inline constexpr std::uint8_t kScanAltN = 49;
inline constexpr std::uint8_t kScanAltM = 50;

// F1..F10 are consecutive; F11 and F12 came later and lie apart.
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF2 = 60;
inline constexpr std::uint8_t kScanF3 = 61;
inline constexpr std::uint8_t kScanF4 = 62;
inline constexpr std::uint8_t kScanF5 = 63;
inline constexpr std::uint8_t kScanF6 = 64;
inline constexpr std::uint8_t kScanF7 = 65;
inline constexpr std::uint8_t kScanF8 = 66;
inline constexpr std::uint8_t kScanF9 = 67;
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;

// The cursor block and the keys above it.
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;

// Alt with a digit of the top row: 1..9 then 0 are consecutive.
inline constexpr std::uint8_t kScanAlt1 = 120;
inline constexpr std::uint8_t kScanAlt0 = 129;
inline constexpr std::uint8_t kScanAltMinus = 130;  // Alt with the '-' key of the top row
inline constexpr std::uint8_t kScanAltEqual = 131;  // ... with its '=' key

// The scan code of Alt with `letter` (either case), or 0 for a character that is no letter.
constexpr std::uint8_t AltLetterScan(char letter) {
  constexpr std::uint8_t kByLetter[26] = {
      kScanAltA, kScanAltB, kScanAltC, kScanAltD, kScanAltE, kScanAltF, kScanAltG,
      kScanAltH, kScanAltI, kScanAltJ, kScanAltK, kScanAltL, kScanAltM, kScanAltN,
      kScanAltO, kScanAltP, kScanAltQ, kScanAltR, kScanAltS, kScanAltT, kScanAltU,
      kScanAltV, kScanAltW, kScanAltX, kScanAltY, kScanAltZ};
  if (letter >= 'a' && letter <= 'z') return kByLetter[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kByLetter[letter - 'A'];
  return 0;
}

// The scan code of function key F`number` (1..12), or 0 for any other number.
constexpr std::uint8_t FunctionKeyScan(int number) {
  if (number >= 1 && number <= 10) return static_cast<std::uint8_t>(kScanF1 + number - 1);
  if (number == 11) return kScanF11;
  if (number == 12) return kScanF12;
  return 0;
}

// The scan code of Alt with `digit` ('0'..'9'), or 0 for any other character.
constexpr std::uint8_t AltDigitScan(char digit) {
  if (digit == '0') return kScanAlt0;
  if (digit >= '1' && digit <= '9') return static_cast<std::uint8_t>(kScanAlt1 + (digit - '1'));
  return 0;
}

}  // namespace quorrand
