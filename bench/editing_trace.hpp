#pragma once
// The text of a shared editing trace (data/editing-traces/<name>.json.gz).
#include <zlib.h>

#include <stdexcept>
#include <string>

namespace velmora_bench {

inline std::string read_editing_trace(const std::string& name) {
  const std::string path = std::string(VELMORA_SHARED_DIR) + "/data/editing-traces/" + name + ".json.gz";
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::string out;
  char buf[1 << 16];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

}  // namespace velmora_bench
