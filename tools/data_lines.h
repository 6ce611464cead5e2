// Shared plumbing of the data-file readers: whole-file reads and the split
// into meaningful lines ('#' comments and blank lines dropped).
#ifndef PACKLY_TOOLS_DATA_LINES_H
#define PACKLY_TOOLS_DATA_LINES_H

#include <string>
#include <vector>

struct DataLine {
  int number;        // 1-based line number in the file
  std::string text;  // without its line end (LF or CR LF)
};

std::vector<DataLine> SplitDataLines(const std::string& contents);
bool ReadWholeFile(const std::string& path, std::string* contents);

#endif
