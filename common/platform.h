// Operating-system services of the three programs.
//
//   - floating point: subnormal results and inputs flushed to zero (FTZ and
//     DAZ in the MXCSR of each thread that runs the arithmetic);
//   - elapsed wall-clock seconds since the first query;
//   - the command-line words as 10-character blank-padded texts;
//   - the memory a run may still take (availableMemory);
//   - file deletion by name, ignoring a missing file;
//   - the output-file opens: status "replace" (create or truncate) and
//     status "old" with position "append" (the file must exist).
// A failed file operation that the programs do not test ends the run: it
// throws RunTimeError, which each program's main catches, prints and turns
// into a non-zero exit status.  Files opened here are close-on-exec, so a
// started viewer does not inherit them.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A failed operation that ends the run (an untested file open or write).
class RunTimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace platform {

// Flush subnormals to zero in the calling thread (no-op off x86).
void setFlushToZero();
// The same in the calling thread and in every thread of an OpenMP team
// (one parallel region, each thread sets its own MXCSR).  Call at program
// start; the programs call setFlushToZero() again inside their first
// parallel region so that threads created later are covered too.
void setFlushToZeroAllThreads();
// True when FTZ and DAZ are both set in the calling thread (false off x86).
bool flushToZeroActive();

// Wall-clock seconds since the first call; the first call returns 0.
double elapsedSeconds();

// Number of command-line words (argv[1..argc-1]).
int commandCount(int argc);
// Word n (1-based) as exactly 10 characters: blank-padded on the right,
// cut to 10; ten blanks when the command line has no word n.
std::string commandWord(int argc, char** argv, int n);
// The command-line words argv[1..argc-1] (a null word reads as empty), for
// a program that keeps its command line in its run state.
std::vector<std::string> commandWords(int argc, char** argv);
// Word n (1-based) of such a list, as commandWord gives it.
std::string commandWord(const std::vector<std::string>& words, int n);

// Bytes the process may still allocate: the smallest of the system's
// available memory (MemAvailable of /proc/meminfo), the room left under the
// memory limit of its control group (memory.max less memory.current) and,
// when an address-space limit is set, that limit less the address space the
// process already holds.  A source that cannot be read does not count; 0
// when none can be read (the memory is then unknown).
double availableMemory();
// The smallest of the three sources above, from their texts: meminfo (the
// text of /proc/meminfo, "" when unread), cgroup_max and cgroup_current
// (the texts of memory.max and memory.current, "" when unread; "max" means
// no limit), as_limit and as_used (bytes; as_limit < 0 for no limit).
double availableMemoryFrom(const std::string& meminfo, const std::string& cgroup_max,
                           const std::string& cgroup_current, double as_limit, double as_used);

// Delete a file by name; a missing file is not an error.
void deleteFile(const std::string& name);
// True when the name refers to an existing file.
bool fileExists(const std::string& name);

// Open for writing, creating or truncating (status "replace").  Throws
// RunTimeError naming the file when the open fails.
std::FILE* openReplace(const std::string& name);
// Same, but returns nullptr on failure (for the opens a program tests).
std::FILE* tryOpenReplace(const std::string& name);
// Open an existing file for writing at its end (status "old", position
// "append").  A missing file throws RunTimeError naming the file.
std::FILE* openOldAppend(const std::string& name);
// Write text and '\n'; throws RunTimeError naming the file on failure.
void writeLine(std::FILE* f, std::string_view text, const std::string& name);
// The same without the newline.
void writeText(std::FILE* f, std::string_view text, const std::string& name);
// Close a file opened above; nullptr is ignored.  Throws RunTimeError
// naming the file when buffered data cannot be written.
void closeFile(std::FILE* f, const std::string& name);

// Whole-record helpers built on the opens above.  text is written as it
// stands followed by '\n' (records separated by '\n' inside it).
void emptyFile(const std::string& name);                           // replace, nothing written
void replaceWith(const std::string& name, std::string_view text);  // replace, write, close
void appendTo(const std::string& name, std::string_view text);     // old+append, write, close

}  // namespace platform
}  // namespace qx
