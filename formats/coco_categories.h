// The categories that COCO and YOLO files give regions: which there are, in
// what order, with what ids, and which one each kind of region falls in.
#ifndef VELD_FORMATS_COCO_CATEGORIES_H_
#define VELD_FORMATS_COCO_CATEGORIES_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/status.h"

namespace veld {

struct CocoCategory {
  int id;                     // from 1, in the set's order
  std::string name;           // well-formed UTF-8
  std::string supercategory;  // the region class, or the set's name
};

class CategorySet {
 public:
  // One category per kind, numbered the same way for every corpus: the
  // seventeen types, ids 1-17 in table order; the kinds files bring beside
  // them, 18-23 in their table's order (separator, noise, advert, map,
  // custom, unknown); then each other kind of `typeNames` in the order it
  // first comes there, from 24. A region without a type is of "unknown".
  // The first 23 are always there, used or not, so that a type keeps its id
  // whatever the inputs; a name that is not well-formed UTF-8 gets none.
  // The set stays open: Take adds the kinds met later.
  static CategorySet OfKinds(const std::vector<std::string>& typeNames);
  // DocLayNet's eleven classes, ids 1-11 in its order, each kind in the
  // class DocLayNetClassOf gives it; kinds without one have no category.
  static CategorySet DocLayNet();
  // The class list `text` (one name a line, as a classes.txt holds them;
  // CR LF and blanks around a name are taken), ids from 1 in its order; a
  // region is of the category of exactly its type name. Fails, naming the
  // line, on a name given twice or not UTF-8, and on a list of no name.
  static Status FromClassList(const std::string& text, CategorySet* set);

  // The id of the category of regions of `typeName`; 0 for none.
  int IdOf(const std::string& typeName) const;
  // IdOf, but an open set (OfKinds) first gives a kind it has no category
  // for the next id, when its name is well-formed UTF-8. Whoever calls it
  // in input order numbers the kinds in their order of first appearance.
  int Take(const std::string& typeName);
  const std::vector<CocoCategory>& categories() const { return categories_; }

 private:
  std::vector<CocoCategory> categories_;
  std::map<std::string, int> ids_;  // type name -> id, of every kind with one
  bool docLayNet_ = false;
  bool open_ = false;  // OfKinds: Take adds the kinds it meets
};

// "3 separator, 1 noise": counts of the kinds left out, most first, then by
// name; "" for none.
std::string DescribeKindsLeftOut(const std::map<std::string, int>& kinds);

}  // namespace veld

#endif  // VELD_FORMATS_COCO_CATEGORIES_H_
