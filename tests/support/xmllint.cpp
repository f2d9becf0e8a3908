/*
 * Each query builds one shell command from quoted arguments and judges by the captured text alone,
 * since Shell drops the exit status.
 */
#include "support/xmllint.h"

#include <cstdio>

namespace veld::testing {

namespace {

// `text` in single quotes for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single-quoted string cannot hold a quote, so it is closed, an escaped quote added and a
      // new string opened: a'b becomes 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string Shell(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, n);
    }
    pclose(pipe);
  }
  return output;
}

bool HaveXmllint() { return !Shell("command -v xmllint").empty(); }

std::string CanonicalXml(const std::string& path) {
  // The element goes with its tags, as <LastChange> or <pc:LastChange>; sed works by line, so one
  // broken across lines stays.
  return Shell("xmllint --c14n " + Quoted(path) +
               " | sed 's#<\\([A-Za-z0-9_]*:\\)\\{0,1\\}LastChange>[^<]*</\\([A-Za-z0-9_]*:\\)"
               "\\{0,1\\}LastChange>##'");
}

bool ValidatesAgainst(const std::string& schema, const std::string& path, std::string* report) {
  const std::string said =
      Shell("xmllint --noout --schema " + Quoted(schema) + " " + Quoted(path) + " 2>&1");
  if (report != nullptr) *report = said;
  // xmllint reports this on standard error, hence the 2>&1; without xmllint the result is false
  // too.
  return said.find(path + " validates") != std::string::npos;
}

std::string XPathValue(const std::string& path, const std::string& xpath) {
  std::string value = Shell("xmllint --xpath " + Quoted(xpath) + " " + Quoted(path));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

}  // namespace veld::testing
