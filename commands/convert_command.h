// "veld convert": annotation files of any dialect the tool reads, and COCO
// files, turned into the tool's own dialect, page-content, VOC or YOLO
// files or one COCO file, for batches, with no display and no window, by
// several workers.
#ifndef VELD_COMMANDS_CONVERT_COMMAND_H_
#define VELD_COMMANDS_CONVERT_COMMAND_H_

#include <cstdio>
#include <string>
#include <vector>

namespace veld {

// Runs `veld convert --to veld|page|voc|coco|yolo --output OUT FILE...` with
// `args` (what follows "convert"). veld, page and voc: OUT is a folder (made
// when missing), with one file per input of the input's file name; page
// keeps the document of a page-content input, made valid 2019. yolo: OUT is
// a folder of a label file per image, named by its stem and written in
// input order, and classes.txt, written last. coco and yolo give every kind
// a category (CategorySet::OfKinds, the kinds beyond the fixed ones
// numbered as the pages are taken in input order), or those of
// `--types doclaynet` or `--classes FILE`, leaving out and counting by kind
// the regions of kinds without one. coco: OUT
// is the one file for all inputs, written as a stream (CocoStream): memory
// does not grow with the number of inputs. A COCO input gives a page per
// image (ReadCocoFile), so that COCO files merge into one; to a folder, each
// image's file is named after its image (AnnotationFileNameFor), and one
// that would have the file name of an input is refused.
//
// The batch options (TakeBatchOption): --jobs N workers read and convert
// the files (1: this thread alone), and their outcomes are taken in input
// order (RunInInputOrder), so that the output, the messages and the COCO
// ids are the same bytes whatever N is; --shard K/N and --from-list choose
// the inputs (BatchInputs). A part of a sharded batch writes its COCO file
// even when none of its inputs was converted (a set of no image), so that
// the parts always merge into the whole. Each file that cannot be read, converted
// or written gets a line on `err` ("veld convert: FILE: reason") and the
// batch goes on; an input read only in part counts as failed, and so does,
// for coco, one whose image name is not UTF-8. Progress goes to `err` when
// it is a terminal; a summary line to `out` at the end, with the regions
// left out and, for coco, those clipped to their image or left out as
// wholly outside it (CocoSet::Add).
//
// No output replaces an input: an output that is the same file as an input
// (by device and inode, so also through a link or another spelling) is
// refused before it is written - for coco the whole run, before anything is
// read. A symbolic link where an output goes is replaced by the output
// itself; what it points to is never written.
// Returns 0 when every file was converted, 1 when any failed, 2 for a
// command line that is wrong (with its usage on `err`).
// `--help` (or -h) anywhere prints the usage and the options to `out` and
// returns 0, converting nothing.
int RunConvert(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
// The same, with `in` in place of the standard input for "--from-list -".
int RunConvert(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
               std::FILE* in);

// The closing lines of every --help: where to report bugs, and the licence.
std::string AboutLines();

}  // namespace veld

#endif  // VELD_COMMANDS_CONVERT_COMMAND_H_
