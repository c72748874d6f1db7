// Fuzz target: the whole input reader of qxr on arbitrary input.
//
// The input is cut at the bytes 0x1E into up to three files of a private
// temporary folder: "qxr.dat", "nk.dat" and "sub.dat" (a missing part gives
// an empty file).  READ_INPUT then reads them all: the header, the
// structure, the outlines, the materials with their table lookups, the run
// sizes and their checks, and the allocation of the run arrays under a
// memory limit of 512 MB.  Refusals (InputError, RunTimeError) are the
// expected outcome of bad input; anything else that goes wrong aborts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "input_error.h"
#include "phases.h"
#include "report.h"

namespace {

std::string g_dir;

void removeDir() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

const std::string& workDir() {
  if (g_dir.empty()) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "qx_fuzz_qxr_input_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    g_dir = tmpl;
    std::atexit(removeDir);
  }
  return g_dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = workDir();
  const char* names[3] = {"qxr.dat", "nk.dat", "sub.dat"};
  size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    size_t end = start;
    while (end < size && data[end] != 0x1E) ++end;
    if (part == 2) end = size;
    writeFile(dir + "/" + names[part], data + start, start < size ? end - start : 0);
    start = end < size ? end + 1 : size;
  }

  qxr::QxrState s;
  s.run.dir = dir;
  s.run.report = std::make_shared<qx::Report>(nullptr);
  s.run.MEM_LIMIT = 512.0 * 1024 * 1024;
  try {
    qxr::READ_INPUT(s);
  } catch (const qx::InputError&) {
  } catch (const qx::RunTimeError&) {
  }
  return 0;
}
