#include "commands/open_image.h"

#include <new>
#include <utility>

#include "model/file_name.h"
#include "model/image_file.h"

namespace veld {

OpenedImage OpenPageImage(Document& document, const std::string& path) {
  OpenedImage opened;
  const int held = document.FindPage(path);
  if (held >= 0) {
    opened.page = held;
    opened.alreadyOpen = true;
    return opened;
  }
  PageImage image;
  try {
    opened.status = ReadImageFile(path, &image.pixels, &opened.damage);
  } catch (const std::bad_alloc&) {
    opened.status = Status::NoMemory("there is not enough memory to open the image");
  }
  if (!opened.status.ok()) return opened;
  image.path = path;
  image.name = FileNameOfPath(path);
  opened.page = document.AddPage(std::move(image));
  return opened;
}

}  // namespace veld
