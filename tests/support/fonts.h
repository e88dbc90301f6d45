// Small fonts for tests, as PostScript text. Their font matrix is the identity.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/encryption.h"

// Assembles and encrypts a charstring such as "0 100 hsbw endchar" into a hex string. "#n" stands for the byte n.
inline std::string charstring(const std::string& source, int len_iv = 4) {
  static const std::map<std::string, std::vector<int>> kCommands = {{"hstem", {1}},
                                                                    {"vmoveto", {4}},
                                                                    {"rlineto", {5}},
                                                                    {"hlineto", {6}},
                                                                    {"vlineto", {7}},
                                                                    {"rrcurveto", {8}},
                                                                    {"closepath", {9}},
                                                                    {"callsubr", {10}},
                                                                    {"return", {11}},
                                                                    {"hsbw", {13}},
                                                                    {"endchar", {14}},
                                                                    {"rmoveto", {21}},
                                                                    {"hmoveto", {22}},
                                                                    {"vhcurveto", {30}},
                                                                    {"hvcurveto", {31}},
                                                                    {"seac", {12, 6}},
                                                                    {"sbw", {12, 7}},
                                                                    {"div", {12, 12}},
                                                                    {"callothersubr", {12, 16}},
                                                                    {"pop", {12, 17}},
                                                                    {"setcurrentpoint", {12, 33}}};
  std::vector<int> bytes(len_iv);
  std::istringstream words(source);
  for (std::string word; words >> word;) {
    if (const auto command = kCommands.find(word); command != kCommands.end()) {
      bytes.insert(bytes.end(), command->second.begin(), command->second.end());
    } else if (word[0] == '#') {
      bytes.push_back(std::stoi(word.substr(1)));
    } else if (const int number = std::stoi(word); number >= -107 && number <= 107) {
      bytes.push_back(number + 139);
    } else {
      bytes.insert(bytes.end(), {255, number >> 24, number >> 16, number >> 8, number});
    }
  }
  return "<" + hex_digits(encrypted(std::string(bytes.begin(), bytes.end()), 4330)) + "> ";
}

// A Type 1 font's dictionary, with these entries of CharStrings and of Private.
inline std::string type1_font(const std::string& glyphs, const std::string& secrets = "") {
  return "<< /FontType 1 /FontMatrix matrix /Encoding StandardEncoding 256 array copy /CharStrings << " + glyphs +
         " >> /Private << " + secrets + " >> >> ";
}

// A Type 3 font's dictionary, whose BuildChar finds the font and the code on the stack.
inline std::string type3_font(const std::string& build_char) {
  return "<< /FontType 3 /FontMatrix matrix /Encoding StandardEncoding /BuildChar { " + build_char + " } >> ";
}

// Makes user space the device grid, and starts a line at its origin.
inline const std::string kAtOrigin = " matrix setmatrix 0 0 moveto ";
