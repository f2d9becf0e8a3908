/*
 * Hands the head of a file to three format tests in turn until one accepts it.
 */
#include "formats/annotation_sniff.h"

#include <fstream>

#include "formats/alto_reader.h"
#include "formats/hocr_reader.h"
#include "formats/page_document.h"

namespace veld {

bool StartsAsLayoutFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string bytes(kSniffBytes, '\0');
  file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer fails the read but keeps its bytes: 100 read leave 100, without
  // the NUL padding.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return IsPageXml(bytes) || IsAltoXml(bytes) || IsHocr(bytes);
}

}  // namespace veld
