// Cache of spectral multipliers; see step_cache.h.
#include "step_cache.h"

#include <utility>

namespace qxb {

// Doubles are compared without tolerance, so a table is reused only when all eight values are
// exactly equal.
bool SplitKey::operator<(const SplitKey& o) const {
  if (kind != o.kind) return kind < o.kind;
  if (pol != o.pol) return pol < o.pol;
  for (int k = 0; k < 8; ++k)
    if (v[k] != o.v[k]) return v[k] < o.v[k];
  return false;
}

const SplitTable* SpectralCache::find(const SplitKey& key) const {
  const auto it = map_.find(key);
  return it == map_.end() ? nullptr : &it->second;
}

const SplitTable& SpectralCache::put(const SplitKey& key, SplitTable&& table) {
  const std::size_t b = table.bytes();
  // Clearing destroys all tables, so pointers from earlier find or put calls dangle. A single
  // table above BUDGET is still stored.
  if (bytes_ + b > BUDGET) {
    map_.clear();
    bytes_ = 0;
  }
  bytes_ += b;
  return map_.insert_or_assign(key, std::move(table)).first->second;
}

}  // namespace qxb
