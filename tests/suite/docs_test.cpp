// The user's reference under docs/ against the bundled examples.
//
// Every input line the reference shows (the lines of a fenced block tagged
// input-qxr, input-qxb or input-qxf, the column ruler "....+....1..." of
// the block excepted) must be a line of a bundled example of that program,
// character for character, so that the reference cannot drift from the
// files that run.  Every output file it names (a table row whose first
// cell is a file name in backquotes, such as | `qxr.out` |, on the page of
// one program) must be written by some bundled example of that program:
// the test runs each example in a temporary copy of its folder and
// collects the files the run leaves there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string DOCS = std::string(QX_EXAMPLES) + "/../docs";
const std::vector<std::string> PROGRAMS = {"qxr", "qxb", "qxf"};

std::string exeOf(const std::string& program) {
  if (program == "qxr") return QXR_EXE;
  if (program == "qxb") return QXB_EXE;
#ifdef QXF_EXE
  if (program == "qxf") return QXF_EXE;
#endif
  return "";
}

// The example folders that hold an input file of the program.
std::vector<fs::path> examplesOf(const std::string& program) {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(QX_EXAMPLES))
    if (fs::exists(e.path() / (program + ".dat"))) v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

std::set<std::string> exampleLines(const std::string& program) {
  std::set<std::string> lines;
  for (const fs::path& d : examplesOf(program))
    for (const std::string& l : qxtest::readLines((d / (program + ".dat")).string()))
      lines.insert(l);
  return lines;
}

std::vector<fs::path> pages() {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(DOCS))
    if (e.path().extension() == ".md") v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

struct Shown {
  std::string page, program, line;
  int number;
};

// The lines of the input blocks of every page.
std::vector<Shown> shownInputLines() {
  std::vector<Shown> v;
  for (const fs::path& p : pages()) {
    const auto lines = qxtest::readLines(p.string());
    std::string program;  // inside an input block of this program
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (program.empty()) {
        if (l.rfind("```input-", 0) == 0) program = l.substr(9);
        continue;
      }
      if (l.rfind("```", 0) == 0) {
        program.clear();
        continue;
      }
      if (l.rfind("....+....1", 0) == 0) continue;  // the column ruler
      v.push_back({p.filename().string(), program, l, static_cast<int>(i + 1)});
    }
  }
  return v;
}

// Output file names of a program's page: the names in backquotes in the
// first cell of a table row, such as | `i_yz.out`, `a_yz.out` |.
std::set<std::string> namedOutputs(const std::string& program) {
  std::set<std::string> names;
  for (const std::string& l : qxtest::readLines(DOCS + "/" + program + ".md")) {
    if (l.rfind("| `", 0) != 0) continue;
    const std::string cell = l.substr(1, l.find('|', 1) - 1);
    for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a)) {
      const size_t b = cell.find('`', a + 1);
      if (b == std::string::npos) break;
      const std::string name = cell.substr(a + 1, b - a - 1);
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".out") == 0) names.insert(name);
      a = b + 1;
    }
  }
  return names;
}

// Files (non-empty) that the program's bundled examples write.
std::set<std::string> writtenFiles(const std::string& program) {
  std::set<std::string> files;
  for (const fs::path& ex : examplesOf(program)) {
    qxtest::TempDir d("qx_docs");
    for (const auto& e : fs::directory_iterator(ex))
      fs::copy(e.path(), d.file(e.path().filename().string()));
    const std::string cmd = "cd '" + d.path() + "' && '" + exeOf(program) + "' >console.txt 2>&1";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
        << program << " on " << ex.filename() << ":\n"
        << qxtest::readFile(d.file("console.txt"));
    for (const auto& e : fs::directory_iterator(d.path()))
      if (e.is_regular_file() && fs::file_size(e.path()) > 0)
        files.insert(e.path().filename().string());
  }
  return files;
}

TEST(Docs, EveryPageOfTheReferenceExistsAndShowsInput) {
  for (const char* page : {"README.md", "structure.md", "qxr.md", "qxb.md", "qxf.md"})
    EXPECT_TRUE(fs::exists(DOCS + "/" + page)) << page;
  std::map<std::string, int> blocks;
  for (const Shown& s : shownInputLines()) ++blocks[s.page];
  for (const char* page : {"structure.md", "qxr.md", "qxb.md", "qxf.md"})
    EXPECT_GT(blocks[page], 0) << page << " shows no input line";
}

TEST(Docs, EveryInputLineShownIsALineOfABundledExample) {
  std::map<std::string, std::set<std::string>> lines;
  for (const std::string& p : PROGRAMS) lines[p] = exampleLines(p);
  const auto shown = shownInputLines();
  ASSERT_FALSE(shown.empty());
  for (const Shown& s : shown) {
    ASSERT_TRUE(lines.count(s.program))
        << s.page << ":" << s.number << ": block tagged input-" << s.program;
    EXPECT_TRUE(lines[s.program].count(s.line))
        << s.page << ":" << s.number << " is no line of a bundled " << s.program << " example:\n["
        << s.line << "]";
  }
}

TEST(Docs, EveryOutputFileNamedIsWrittenByABundledExample) {
  for (const std::string& program : PROGRAMS) {
    const auto named = namedOutputs(program);
    EXPECT_FALSE(named.empty()) << program << ".md names no output file";
    if (exeOf(program).empty()) {
      ADD_FAILURE() << program << " is not built";
      continue;
    }
    const auto written = writtenFiles(program);
    for (const std::string& name : named)
      EXPECT_TRUE(written.count(name)) << program << ".md names \"" << name
                                       << "\", which no bundled " << program << " example writes";
  }
}

}  // namespace
