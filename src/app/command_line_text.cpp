/*
 * Builds one command line string from separate arguments, using a fixed program name when given
 * null.
 */
#include "app/command_line_text.h"

std::string CommandLineText(const char* program, const std::vector<std::string>& arguments) {
  std::string text = program ? program : "quellorin";
  if (text.find(' ') != std::string::npos) text = "\"" + text + "\"";
  for (const std::string& arg : arguments) text += " " + arg;
  return text;
}
