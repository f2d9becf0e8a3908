/*
 * Reads the shared options and works out which inputs a run handles. TakeBatchOption examines one
 * argument at a time and fills BatchOptions; JobsOf and BatchInputs then work from the result.
 * BatchInputs joins the named inputs with the listed ones, and only for a sharded run sorts them
 * and cuts out one part with ShardOf, which relies on the 1 <= K <= N that the parsing has
 * checked.
 */
#include "commands/batch_options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "commands/ordered_workers.h"
#include "model/natural_order.h"

namespace veld {

const char kBatchOptionsHelp[] =
    "  --jobs N       N workers at once (default: the machine's cores);\n"
    "                 1 works in one thread; the output is the same for any N\n"
    "  --shard K/N    only the K-th of N parts of the inputs in natural order\n"
    "                 (1 <= K <= N), for N machines or the jobs of a cluster array\n"
    "  --from-list F  also the paths in the file F, one a line (- for stdin)\n";

namespace {

// A whole number of ASCII digits, at least 1 and at most INT_MAX; no sign,
// no blank.
bool ParsePositive(const std::string& text, int* value) {
  // Ten digits keep `number` within 9999999999, so the long long cannot overflow; 2147483648
  // passes here and is left to the INT_MAX test.
  if (text.empty() || text.size() > 10) return false;
  long long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > INT_MAX) return false;
  *value = static_cast<int>(number);
  return true;
}

Status Wrong(const std::string& option, const std::string& value, const char* form) {
  return Status::Refused(option + " " + value + ": the form is " + form);
}

}  // namespace

Status TakeBatchOption(const std::vector<std::string>& args, std::size_t* i,
                       BatchOptions* options, bool* taken) {
  *taken = false;
  std::string name = args[*i];
  std::string value;
  bool inline_value = false;
  // Only the first '=' splits: "--from-list=a=b" gives the value "a=b".
  const std::size_t equals = name.find('=');
  if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
    value = name.substr(equals + 1);
    name = name.substr(0, equals);
    inline_value = true;
  }
  const char* form = nullptr;
  if (name == "--jobs") {
    form = "--jobs N, N a whole number from 1 on";
  } else if (name == "--shard") {
    form = "--shard K/N, whole numbers with 1 <= K <= N";
  } else if (name == "--from-list") {
    form = "--from-list FILE, or - for standard input";
  } else {
    // Returns before a value is looked for, so an argument of another kind is not refused for
    // lacking one.
    return Status::Ok();
  }
  if (!inline_value) {
    if (*i + 1 >= args.size()) return Status::Refused(name + " needs a value: the form is " + form);
    value = args[*i + 1];
  }
  if (name == "--jobs") {
    if (!ParsePositive(value, &options->jobs)) return Wrong(name, value, form);
  } else if (name == "--shard") {
    const std::size_t slash = value.find('/');
    // Parsed into a local, so that a refused value such as 3/2, whose numbers are both valid
    // alone, leaves options->shard as it was.
    Shard shard;
    if (slash == std::string::npos || !ParsePositive(value.substr(0, slash), &shard.index) ||
        !ParsePositive(value.substr(slash + 1), &shard.count) || shard.index > shard.count) {
      return Wrong(name, value, form);
    }
    options->shard = shard;
    options->sharded = true;
  } else {
    if (value.empty()) return Wrong(name, "\"\"", form);
    options->fromList = value;
  }
  // Leaves *i on the value itself, not on the argument after it.
  if (!inline_value) ++*i;
  *taken = true;
  return Status::Ok();
}

int JobsOf(const BatchOptions& options) {
  return options.jobs > 0 ? options.jobs : DefaultJobs();
}

std::vector<std::string> ShardOf(const std::vector<std::string>& sorted, const Shard& shard) {
  const std::size_t total = sorted.size();
  const std::size_t count = static_cast<std::size_t>(shard.count);
  const std::size_t k = static_cast<std::size_t>(shard.index) - 1;
  const std::size_t base = total / count, extra = total % count;
  // Ten inputs in 3 parts give base 3 and extra 1: part 1 begins at 0 with 4 inputs, part 2 at 4
  // with 3, part 3 at 7 with 3. With fewer inputs than parts, the later parts are empty.
  const std::size_t begin = k * base + std::min(k, extra);
  const std::size_t size = base + (k < extra ? 1 : 0);
  return std::vector<std::string>(sorted.begin() + begin, sorted.begin() + begin + size);
}

Status BatchInputs(const std::vector<std::string>& named, const BatchOptions& options,
                   std::FILE* in, std::vector<std::string>* inputs) {
  std::vector<std::string> all = named;
  if (!options.fromList.empty()) {
    const bool standardInput = options.fromList == "-";
    std::FILE* list = standardInput ? in : std::fopen(options.fromList.c_str(), "rb");
    const std::string listName = standardInput ? "the standard input" : options.fromList;
    if (list == nullptr) {
      return Status::Unreadable("cannot read the list " + listName + ": " + std::strerror(errno));
    }
    std::string line;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    const auto endLine = [&] {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) all.push_back(line);
      line.clear();
    };
    while ((c = std::fgetc(list)) != EOF) {
      if (c == '\n') {
        endLine();
      } else {
        line += static_cast<char>(c);
      }
    }
    // Takes a last line that has no newline; after a final newline it adds nothing.
    endLine();
    // fgetc returns EOF for an error too, and the flag that tells them apart must be read before
    // the list is closed.
    const bool failed = std::ferror(list) != 0;
    if (!standardInput) std::fclose(list);
    if (failed) return Status::Unreadable("cannot read the list " + listName);
  }
  if (options.sharded) {
    std::sort(all.begin(), all.end(),
              [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    all = ShardOf(all, options.shard);
  }
  *inputs = std::move(all);
  return Status::Ok();
}

}  // namespace veld
