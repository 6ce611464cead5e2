// Reading a message table's texts from its data file.
//
// One entry per "INDEX|TEXT|" line, TEXT being everything between the first
// and the last '|'; a "+|TEXT|" line continues the entry above after a line
// feed. '#' lines and blank lines are skipped. Indices must run 0, 1, 2, ...
#ifndef PACKLY_TOOLS_TEXT_TABLE_H
#define PACKLY_TOOLS_TEXT_TABLE_H

#include <string>
#include <vector>

// Parses the contents of a data file. On failure returns false and sets
// `error` to a message naming the line.
bool ParseTextTable(const std::string& contents, std::vector<std::string>* texts, std::string* error);

// Reads and parses the file at `path`.
bool ReadTextTable(const std::string& path, std::vector<std::string>* texts, std::string* error);

#endif
