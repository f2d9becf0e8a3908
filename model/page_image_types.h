// The kinds of page image the tool lists: the one list of their file name
// extensions, for the open dialog's filter and for the pages of a job folder.
#ifndef VELD_MODEL_PAGE_IMAGE_TYPES_H_
#define VELD_MODEL_PAGE_IMAGE_TYPES_H_

#include <string>
#include <string_view>
#include <vector>

namespace veld {

// The extensions (lower case, without the dot) of the images the tool
// offers: those whose size ReadStatedSize reads before a pixel is decoded
// (JPEG, PNG, TIFF, BMP, WebP), so that an image too large is refused
// unread. ReadImageFile decodes more (JPEG 2000, the PNM family, ...); such
// files are opened when the user names them, but never listed.
const std::vector<std::string>& PageImageExtensions();

// Whether the file name `name` ends in "." and one of PageImageExtensions,
// in any case ("P1.JPG"). A name that is only the extension (".jpg") is
// a hidden file, not an image of that kind.
bool HasPageImageExtension(std::string_view name);

// The open dialog's filter for page images, in the form FileDialog takes:
// "Page images (*.jpg *.jpeg ...)|*.jpg;*.jpeg;...|All files(*.*)|*.*||".
std::string PageImageDialogFilter();

}  // namespace veld

#endif  // VELD_MODEL_PAGE_IMAGE_TYPES_H_
