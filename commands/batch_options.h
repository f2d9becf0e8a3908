// The options every batch command shares (`veld convert`, `veld draft`,
// `veld compare`): how many workers, which part of the inputs, and a list of
// inputs read from a file. Parsed in one place so that the commands spell
// and refuse them alike.
#ifndef VELD_COMMANDS_BATCH_OPTIONS_H_
#define VELD_COMMANDS_BATCH_OPTIONS_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "model/status.h"

namespace veld {

// The K-th of N parts of a batch's inputs (1 <= K <= N); 1/1 is all of them.
struct Shard {
  int index = 1;  // K
  int count = 1;  // N
};

struct BatchOptions {
  int jobs = 0;             // workers asked for; 0: none asked (DefaultJobs)
  bool sharded = false;     // whether --shard was given
  Shard shard;              // what --shard asked for
  std::string fromList;     // the file --from-list names; "-" for standard input; "" for none
};

// The lines of --help that describe these options, for a command's usage.
extern const char kBatchOptionsHelp[];

// If args[*i] is one of the batch options (--jobs N, --shard K/N,
// --from-list FILE, or the "--jobs=N" spelling of each), takes it and its
// value into *options, advances *i past the value and sets *taken; otherwise
// leaves all as they are and clears *taken. Fails, naming the option and the
// form it needs, on a value that is missing or wrong ("--jobs 0", "--shard
// 0/3", "--shard 3/2", "--shard a/b"): a usage error.
Status TakeBatchOption(const std::vector<std::string>& args, std::size_t* i,
                       BatchOptions* options, bool* taken);

// The workers to use: those asked for, else the machine's cores.
int JobsOf(const BatchOptions& options);

// The inputs of the batch: `named` (those on the command line) followed by
// the paths of --from-list, one a line (a CR before the line end and empty
// lines are dropped), read from `in` for "-". With --shard, only the K-th of
// N contiguous parts of all of them in natural order (NaturalLess): the
// first (total % N) parts hold one input more than the others, so the parts
// in order are the sorted whole, and each machine given the same list takes
// the same part. Fails, naming the list, when it cannot be read.
Status BatchInputs(const std::vector<std::string>& named, const BatchOptions& options,
                   std::FILE* in, std::vector<std::string>* inputs);

// The part `shard` of `sorted`, as BatchInputs takes it.
std::vector<std::string> ShardOf(const std::vector<std::string>& sorted, const Shard& shard);

}  // namespace veld

#endif  // VELD_COMMANDS_BATCH_OPTIONS_H_
