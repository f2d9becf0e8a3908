/*
 * Holds one list of extensions and derives from it both the test of a file name and the text of
 * the dialog's filter, so a change to the list reaches both.
 */
#include "model/page_image_types.h"

namespace veld {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const std::vector<std::string>& PageImageExtensions() {
  static const std::vector<std::string> extensions = {"jpg", "jpeg", "png", "tif",
                                                      "tiff", "bmp", "webp"};
  return extensions;
}

bool HasPageImageExtension(std::string_view name) {
  // The last dot counts: "a.b.png" gives "png", and a name that ends in a dot gives an empty
  // extension, which matches none.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  for (const std::string& known : PageImageExtensions()) {
    if (known.size() != extension.size()) continue;
    bool same = true;
    // Only the name's side is lowered, so the list's entries must stay in lower case.
    for (std::size_t i = 0; i < known.size() && same; ++i) same = Lower(extension[i]) == known[i];
    if (same) return true;
  }
  return false;
}

std::string PageImageDialogFilter() {
  std::string shown, patterns;
  for (const std::string& extension : PageImageExtensions()) {
    shown += (shown.empty() ? "*." : " *.") + extension;
    patterns += (patterns.empty() ? "*." : ";*.") + extension;
  }
  return "Page images (" + shown + ")|" + patterns + "|All files(*.*)|*.*||";
}

}  // namespace veld
