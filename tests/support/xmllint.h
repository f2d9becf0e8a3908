// An independent reader of the page-content files the tool writes: xmllint,
// run as a command, for canonical XML, schema validation and counts.
#ifndef VELD_TESTS_SUPPORT_XMLLINT_H_
#define VELD_TESTS_SUPPORT_XMLLINT_H_

#include <string>

namespace veld::testing {

// What `command` writes to standard output, run by the shell; "" when it
// cannot be started.
std::string Shell(const std::string& command);

// Whether xmllint can be run here.
bool HaveXmllint();

// The canonical XML (xmllint --c14n) of the file at `path`, with the text of
// every LastChange element (any prefix) left out: a save sets it.
std::string CanonicalXml(const std::string& path);

// Whether the file at `path` validates against the schema at `schema`;
// otherwise *report (when given) holds what xmllint said.
bool ValidatesAgainst(const std::string& schema, const std::string& path,
                      std::string* report = nullptr);

// The value of the XPath expression `xpath` (xmllint --xpath) in the file at
// `path`, without the line end.
std::string XPathValue(const std::string& path, const std::string& xpath);

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_XMLLINT_H_
